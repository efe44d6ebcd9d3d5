// Base of the TCP connections and servers: one non-blocking socket, a mode
// (blocking or not), a time-out and the open flag.
//
// Network objects wait with poll() on their own socket, not through the wait
// engine of Plintho::Sync: they have no native wait object, so they cannot
// join AWaitable::PollObjects. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Plintho/Network/IConnectionInfo.h"
#include "Plintho/Network/Mode.h"
#include "Plintho/Network/State.h"
#include "Plintho/Sync/AWaitable.h"

namespace Plintho::Network {

namespace Win32 {
class CConnectionInfo;
}

class AConnection;
class AServer;
class CPollSet;

class ANetworkObject : public Sync::AWaitable {
public:
    /// Closes the socket if one is held (also one whose connect is pending).
    ~ANetworkObject() override;

    /// True when one of the states of the object's event mask is ready within
    /// the time-out. poll() is level-triggered: an open connection that can
    /// send is always ready. Throws invalid_argument "milliseconds" for a
    /// time-out below -1, xstl::uninitialized without a socket.
    bool Poll(std::int32_t milliseconds) const override;

    /// Closes the socket. Requires a socket and the object open.
    virtual void Close();
    /// The states that are ready now, among those listened to. A completed
    /// connect is reported once and marks the object open; a failed one
    /// closes the socket and throws Win32::network_error with its cause.
    virtual State::Type ToggledStatesEnumerate() const;
    /// Waits at most `milliseconds` for one of `states` and returns those
    /// that came true. In blocking mode a time-out that runs out throws
    /// xstl::timeout "connection poll"; in non-blocking mode the (possibly
    /// empty) result is returned.
    virtual State::Type Poll(State::Type states, std::int32_t milliseconds) const;

    bool OpenState() const { return _open; }
    Mode::Type ModeGet() const { return _mode; }
    void ModeSet(Mode::Type mode) { _mode = mode; }
    std::int32_t TimeoutGet() const { return _timeout; }
    /// 0 or more, or -1 (without limit); else invalid_argument "Milliseconds".
    void TimeoutSet(std::int32_t milliseconds);

protected:
    ANetworkObject(Mode::Type mode, const std::string& alias);
    /// Copying takes the socket record over: the source is left without one,
    /// and every operation on it throws.
    ANetworkObject(ANetworkObject& other);
    ANetworkObject& operator=(ANetworkObject& other);

    void OpenStateSet(bool open) { _open = open; }
    /// The record; null after a copy took it over.
    Win32::CConnectionInfo* ConnectionInfoGet() const;

    /// In blocking mode Poll(states) with the object's time-out (or the one
    /// given); in non-blocking mode nothing (returns 0).
    State::Type Block(State::Type states) const;
    State::Type Block(State::Type states, std::int32_t milliseconds) const;

    /// Creates the socket for the record's address, type and protocol.
    /// Requires an address, no socket yet and the object not open.
    virtual void Open();

    /// The descriptor of an open object; throws Win32::network_error
    /// (EBADF without record, ENOTCONN without socket or not open).
    int OpenSocketGet() const;

private:
    friend class AServer;
    friend class CPollSet;

    Mode::Type _mode;
    std::int32_t _timeout = -1;
    // Set by ToggledStatesEnumerate, which is constant, when a connect completes.
    mutable bool _open = false;
    std::unique_ptr<IConnectionInfo> _info;
};

} // namespace Plintho::Network
