#include "Plintho/Network/ANetworkObject.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Network/AAddress.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "Network/PollEvents.h"
#include "xstl/exceptions.h"

namespace Plintho::Network {

namespace {

using Clock = std::chrono::steady_clock;

// Pause between two polls that keep reporting a condition nobody waits for.
constexpr int PauseMilliseconds = 10;

using Detail::EventsFor;

// One poll() on the socket until `deadline` (none for -1). Returns the events
// that came, 0 when the time ran out.
short WaitFor(int socket, short events, std::int32_t milliseconds, Clock::time_point deadline)
{
    for (;;) {
        int wait = -1;
        if (milliseconds >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd entry{socket, events, 0};
        const int result = ::poll(&entry, 1, wait);
        if (result > 0) return entry.revents;
        if (result == 0) return 0;
        if (errno != EINTR) throw Win32::network_error(errno);
    }
}

// Narrows the states listened to for the length of one wait and restores the
// record's event mask afterwards.
class SelectScope {
public:
    SelectScope(Win32::CConnectionInfo& record, State::Type states) : _record(record) { _record.SelectedSet(states); }
    ~SelectScope() { _record.SelectedSet(_record.EventMaskGet()); }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;

private:
    Win32::CConnectionInfo& _record;
};

// Closes the socket of a connect that failed, so the object can be opened
// again, and reports the cause.
[[noreturn]] void FailConnect(Win32::CConnectionInfo& record, int error)
{
    record.SocketClose();
    throw Win32::network_error(error);
}

} // namespace

ANetworkObject::ANetworkObject(Mode::Type mode, const std::string& alias)
    : AWaitable(alias, nullptr), _mode(mode), _info(std::make_unique<Win32::CConnectionInfo>())
{
    // Sockets need no per-process start on this platform.
}

ANetworkObject::ANetworkObject(ANetworkObject& other)
    : AWaitable(other), _mode(other._mode), _timeout(other._timeout), _open(other._open), _info(std::move(other._info))
{
}

ANetworkObject& ANetworkObject::operator=(ANetworkObject& other)
{
    if (this == &other) return *this;
    AWaitable::operator=(other);
    _mode = other._mode;
    _timeout = other._timeout;
    _open = other._open;
    _info = std::move(other._info); // the record held before goes, with its socket
    return *this;
}

ANetworkObject::~ANetworkObject()
{
    // The record closes its socket and never throws.
    HintSet(nullptr);
}

Win32::CConnectionInfo* ANetworkObject::ConnectionInfoGet() const
{
    return static_cast<Win32::CConnectionInfo*>(_info.get());
}

void ANetworkObject::TimeoutSet(std::int32_t milliseconds)
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("Milliseconds"));
    _timeout = milliseconds;
}

bool ANetworkObject::Poll(std::int32_t milliseconds) const
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("milliseconds"));
    const Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record || record->SocketGet() == Win32::CConnectionInfo::NoSocket) throw xstl::uninitialized();
    if (record->ConnectingGet() && record->ConnectErrorGet() != 0) return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    return WaitFor(record->SocketGet(), EventsFor(*record, record->EventMaskGet()), milliseconds, deadline) != 0;
}

State::Type ANetworkObject::Poll(State::Type states, std::int32_t milliseconds) const
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("Milliseconds"));
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record || record->SocketGet() == Win32::CConnectionInfo::NoSocket) throw Win32::network_error(EBADF);

    SelectScope scope(*record, states);
    const bool blocking = _mode == Mode::Blocking;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        // A connect that failed at once has nothing left to wait for.
        const bool failed = record->ConnectingGet() && record->ConnectErrorGet() != 0;
        const bool connecting = record->ConnectingGet();
        const bool came = failed || WaitFor(record->SocketGet(), EventsFor(*record, states), milliseconds, deadline);
        if (came || !blocking) {
            const State::Type toggled = ToggledStatesEnumerate();
            if (toggled != 0 || !blocking) return toggled;
            // poll() woke for something not asked for: a connect that completed
            // during another wait (wait on at once), or a lasting hang-up or
            // error while only a connect is awaited that will never come
            // (wait on without spinning).
            if (connecting == record->ConnectingGet()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(PauseMilliseconds));
            }
        }
        if (milliseconds >= 0 && Clock::now() >= deadline) throw xstl::timeout("connection poll");
    }
}

State::Type ANetworkObject::ToggledStatesEnumerate() const
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record || record->SocketGet() == Win32::CConnectionInfo::NoSocket) throw Win32::network_error(EBADF);
    const int socket = record->SocketGet();
    const State::Type selected = record->SelectedGet();

    if (record->ConnectingGet() && record->ConnectErrorGet() != 0) FailConnect(*record, record->ConnectErrorGet());

    pollfd entry{socket, EventsFor(*record, selected), 0};
    int result;
    while ((result = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) {
    }
    if (result < 0) throw Win32::network_error(errno);
    const short revents = result > 0 ? entry.revents : 0;
    if (revents & POLLNVAL) throw Win32::network_error(EBADF);

    State::Type toggled = 0;
    if (record->ConnectingGet()) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return 0;
        // The connect is over: its outcome is the socket's pending error.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == 0) {
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof peer;
            if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) error = errno;
        }
        if (error != 0) FailConnect(*record, error);
        record->ConnectingSet(false);
        _open = true;
        toggled |= State::Connect;
    }
    // An error is reported as readable and writable, so that the operation
    // waiting for either meets it.
    if (revents & (POLLIN | POLLERR)) toggled |= State::Read | State::Accept;
    if (revents & (POLLOUT | POLLERR)) toggled |= State::Write;
    if (revents & (POLLRDHUP | POLLHUP)) toggled |= State::Close;
    return toggled & selected;
}

State::Type ANetworkObject::Block(State::Type states) const
{
    return Block(states, _timeout);
}

State::Type ANetworkObject::Block(State::Type states, std::int32_t milliseconds) const
{
    if (_mode != Mode::Blocking) return 0;
    return Poll(states, milliseconds);
}

void ANetworkObject::Open()
{
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw Win32::network_error(EBADF);
    if (!record->AddressGet()) throw Win32::network_error(EDESTADDRREQ);
    if (record->SocketGet() != Win32::CConnectionInfo::NoSocket || _open) throw Win32::network_error(EISCONN);

    const int socket = ::socket(record->AddressGet()->SocketAddressGet()->sa_family,
                                record->TypeGet() | SOCK_NONBLOCK | SOCK_CLOEXEC, record->ProtocolGet());
    if (socket < 0) throw Win32::network_error(errno);
    record->SocketSet(socket);
    record->SelectedSet(record->EventMaskGet());
    record->ConnectingSet(false);
    record->ConnectErrorSet(0);
}

int ANetworkObject::OpenSocketGet() const
{
    const Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw Win32::network_error(EBADF);
    if (record->SocketGet() == Win32::CConnectionInfo::NoSocket || !_open) throw Win32::network_error(ENOTCONN);
    return record->SocketGet();
}

void ANetworkObject::Close()
{
    OpenSocketGet();
    const int error = ConnectionInfoGet()->SocketClose();
    _open = false;
    // EINTR still released the descriptor: nothing is left to report.
    if (error != 0 && error != EINTR) throw Win32::network_error(error);
}

} // namespace Plintho::Network
