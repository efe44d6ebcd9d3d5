/*
 * Puts a socket into listening and hands its incoming connections to connection objects. Open must
 * succeed first: it creates the socket through the base class, binds it and marks the server open,
 * which Get demands before it accepts. Get stores each accepted descriptor in the target's own
 * record, so the target owns it from then on. A spare descriptor kept in the server's record lets
 * one more connection in when descriptors run out.
 */
#include "Plintho/Network/AServer.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Network/AAddress.h"
#include "Plintho/Network/AConnection.h"
#include "Plintho/Network/CConnectionInfo.h"

namespace Plintho::Network {

AServer::AServer(Mode::Type mode, const std::string& alias) : ANetworkObject(mode, alias)
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw Win32::network_error(EBADF);
    record->EventMaskSet(State::Accept | State::Close);
    record->SelectedSet(record->EventMaskGet());
}

Win32::CConnectionInfo* AServer::ConnectionInfoOf(ANetworkObject& object)
{
    return object.ConnectionInfoGet();
}

void AServer::Open(std::int32_t backlog)
{
    ANetworkObject::Open();
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    const int socket = record->SocketGet();
    const Win32::AAddress* address = record->AddressGet();
    const int reuse = 1;
    // The calls run in this order and stop at the first failure, so errno belongs to the one that
    // failed. SO_REUSEADDR only helps when set before bind().
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(socket, address->SocketAddressGet(), address->LengthGet()) != 0 || ::listen(socket, backlog) != 0) {
        // Closed again, so that the server can be opened once the port is free.
        const int error = errno;
        // The error was saved first because closing the socket may change errno.
        record->SocketClose();
        throw Win32::network_error(error);
    }
    OpenStateSet(true);
}

// Opens /dev/null merely to occupy a descriptor that Get can give up later. Calling it again while
// one is held changes nothing; after Get has spent it, a new call is needed to restock it.
bool AServer::ReserveKeep()
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) return false;
    if (record->ReserveGet() != Win32::CConnectionInfo::NoSocket) return true;
    record->ReserveSet(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return record->ReserveGet() != Win32::CConnectionInfo::NoSocket;
}

bool AServer::ReserveHeld() const
{
    const Win32::CConnectionInfo* record = ConnectionInfoGet();
    return record && record->ReserveGet() != Win32::CConnectionInfo::NoSocket;
}

void AServer::Get(AConnection& connection)
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    Win32::CConnectionInfo* target = ConnectionInfoOf(connection);
    if (!record || !target || record->SocketGet() == Win32::CConnectionInfo::NoSocket)
        throw Win32::network_error(EBADF);
    if (!OpenState()) throw Win32::network_error(EINVAL); // not listening
    // Accepting into a connection that has a socket would leak that socket.
    if (target->SocketGet() != Win32::CConnectionInfo::NoSocket) throw Win32::network_error(EISCONN);

    Win32::AAddress* peer = target->AddressGet();
    int socket;
    for (;;) {
        Block(State::Accept);
        // accept4() overwrites the length, so it is set afresh on every try. Without a lent
        // address the peer is not asked for.
        socklen_t length = peer ? peer->LengthGet() : 0;
        socket = ::accept4(record->SocketGet(), peer ? peer->SocketAddressGet() : nullptr, peer ? &length : nullptr,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket >= 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        // Out of descriptors: the reserve's is given up for this connection.
        if ((error == EMFILE || error == ENFILE) && record->ReserveGet() != Win32::CConnectionInfo::NoSocket) {
            // The connection is still queued, so the next try can take the descriptor just freed.
            // If that fails as well, the reserve is gone and the error is thrown.
            record->ReserveClose();
            continue;
        }
        // The waiting connection may have gone again (ECONNABORTED): the
        // next one is awaited as if none had been there.
        if (error != EAGAIN && error != EWOULDBLOCK && error != ECONNABORTED) throw Win32::network_error(error);
        // A non-blocking server returns normally with nothing accepted; the target then still has
        // no socket.
        if (ModeGet() != Mode::Blocking) return;
    }
    target->SocketSet(socket);
    target->ConnectingSet(false);
    target->ConnectErrorSet(0);
    target->SelectedSet(target->EventMaskGet());
    static_cast<ANetworkObject&>(connection).OpenStateSet(true);
    connection._writeReady = false;
}

} // namespace Plintho::Network
