#include "Plintho/Network/AConnection.h"

#include <algorithm>
#include <cerrno>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Network/AAddress.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "xstl/exceptions.h"

namespace Plintho::Network {

namespace {

bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

AConnection::AConnection(Mode::Type mode, const std::string& alias) : ANetworkObject(mode, alias)
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw Win32::network_error(EBADF);
    record->EventMaskSet(State::Read | State::Write | State::Connect | State::Close);
    record->SelectedSet(record->EventMaskGet());
}

void AConnection::Open()
{
    ANetworkObject::Open();
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    _writeReady = false;
    record->ConnectingSet(true);

    const Win32::AAddress* address = record->AddressGet();
    if (::connect(record->SocketGet(), address->SocketAddressGet(), address->LengthGet()) != 0) {
        const int error = errno;
        // EINTR: the connect goes on in the background, as EINPROGRESS says.
        // Any other failure is reported where the connect event would be.
        if (error != EINPROGRESS && error != EINTR) record->ConnectErrorSet(error);
    }
    if (ModeGet() != Mode::Blocking) return;
    try {
        Block(State::Connect);
    } catch (const xstl::timeout&) {
        record->SocketClose();
        throw Win32::network_error(ETIMEDOUT);
    } catch (...) {
        // A failed connect has closed its socket already; anything else must not leak it.
        record->SocketClose();
        throw;
    }
}

std::uint16_t AConnection::Read(void* buffer, std::uint16_t size) const
{
    const int socket = OpenSocketGet();
    Block(State::Read);
    const std::size_t wanted = std::min(size, ReadLimit);
    for (;;) {
        const ssize_t received = ::recv(socket, buffer, wanted, 0);
        if (received >= 0) return static_cast<std::uint16_t>(received);
        if (errno == EINTR) continue;
        if (IsWouldBlock(errno)) return WouldBlock;
        throw Win32::network_error(errno);
    }
}

std::uint16_t AConnection::Write(const void* data, std::uint16_t size) const
{
    const int socket = OpenSocketGet();
    if (!_writeReady) {
        Block(State::Write);
        _writeReady = true;
    }
    for (;;) {
        // MSG_NOSIGNAL: a closed peer is reported as an error, never as SIGPIPE.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<std::uint16_t>(sent);
        if (errno == EINTR) continue;
        if (!IsWouldBlock(errno)) throw Win32::network_error(errno);
        _writeReady = false;
        if (ModeGet() != Mode::Blocking) return 0;
        Block(State::Write);
        _writeReady = true;
    }
}

std::uint16_t AConnection::ReadSize() const
{
    const int socket = OpenSocketGet();
    Block(State::Read);
    for (;;) {
        int waiting = 0;
        if (::ioctl(socket, FIONREAD, &waiting) != 0) throw Win32::network_error(errno);
        if (waiting > 0) return static_cast<std::uint16_t>(std::min(waiting, static_cast<int>(ReadLimit)));
        // Nothing queued: either the peer has closed or nothing has come yet.
        char probe;
        const ssize_t peeked = ::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0) return 0;
        if (peeked > 0) continue; // arrived just now
        if (errno == EINTR) continue;
        if (IsWouldBlock(errno)) return WouldBlock;
        throw Win32::network_error(errno);
    }
}

void AConnection::Close()
{
    const int socket = OpenSocketGet();
    // ENOTCONN: the peer has reset the connection, there is nothing left to
    // shut down; the socket must still be closed.
    if (::shutdown(socket, SHUT_RDWR) != 0 && errno != ENOTCONN) throw Win32::network_error(errno);
    if (ModeGet() == Mode::Blocking) {
        try {
            Block(State::Close);
        } catch (...) {
            ANetworkObject::Close();
            throw;
        }
    }
    ANetworkObject::Close();
}

} // namespace Plintho::Network
