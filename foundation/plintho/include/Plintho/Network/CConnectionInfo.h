// The socket record of a network object: the descriptor and its settings.
//
// The descriptor is always non-blocking; blocking mode waits with poll()
// before each operation. poll() is level-triggered and knows no connect,
// close or accept events, so the record keeps what it needs to derive them:
// the states currently listened to and whether a connect is still pending
// (its completion is reported once).
#pragma once

#include <cstdint>

#include "Plintho/Network/IConnectionInfo.h"
#include "Plintho/Network/State.h"

namespace Plintho::Network::Win32 {

class AAddress;

class CConnectionInfo : public IConnectionInfo {
public:
    /// The descriptor value of "no socket" (0 is a valid descriptor here).
    static constexpr int NoSocket = -1;

    CConnectionInfo() = default;
    /// Closes the socket and the reserve if they are still held.
    ~CConnectionInfo() override;
    CConnectionInfo(const CConnectionInfo&) = delete;
    CConnectionInfo& operator=(const CConnectionInfo&) = delete;

    int SocketGet() const { return _socket; }
    void SocketSet(int socket) { _socket = socket; }
    /// Closes the socket and forgets it; returns 0 or the error of close().
    /// The descriptor is gone afterwards whatever close() reported.
    int SocketClose();

    /// Socket type: 1 stream, 0 until an open sets it.
    int TypeGet() const { return _type; }
    void TypeSet(int type) { _type = type; }
    /// Protocol: 0 is the type's default.
    int ProtocolGet() const { return _protocol; }
    void ProtocolSet(int protocol) { _protocol = protocol; }

    /// Set only while an open or accept runs; not owned.
    AAddress* AddressGet() const { return _address; }
    void AddressSet(AAddress* address) { _address = address; }

    /// The states the object listens to when no wait is running.
    State::Type EventMaskGet() const { return _eventMask; }
    void EventMaskSet(State::Type mask) { _eventMask = mask; }
    /// The states listened to now: a wait narrows them to what it asks for.
    State::Type SelectedGet() const { return _selected; }
    void SelectedSet(State::Type states) { _selected = states; }

    /// A connect was started and its outcome not reported yet.
    bool ConnectingGet() const { return _connecting; }
    void ConnectingSet(bool connecting) { _connecting = connecting; }
    /// A connect that failed at once; reported where the connect event is.
    int ConnectErrorGet() const { return _connectError; }
    void ConnectErrorSet(int error) { _connectError = error; }

    /// A descriptor a listener keeps in reserve (NoSocket: none); closed
    /// with the record.
    int ReserveGet() const { return _reserve; }
    void ReserveSet(int descriptor) { _reserve = descriptor; }
    /// Closes the reserve, so that its descriptor is free again.
    void ReserveClose();

private:
    int _socket = NoSocket;
    int _type = 0;
    int _protocol = 0;
    AAddress* _address = nullptr;
    State::Type _eventMask = 0;
    State::Type _selected = 0;
    bool _connecting = false;
    int _connectError = 0;
    int _reserve = NoSocket;
};

} // namespace Plintho::Network::Win32
