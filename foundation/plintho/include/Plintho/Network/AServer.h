// A listening stream socket that accepts connections into AConnections.
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/Network/ANetworkObject.h"

namespace Plintho::Network {

class AConnection;

class AServer : public ANetworkObject {
public:
    AServer(AServer& other) = default;
    AServer& operator=(AServer& other) = default;

    /// Keeps a descriptor in reserve from now on, unless one is kept: when
    /// accepting finds no descriptor left (EMFILE, ENFILE), Get gives the
    /// reserve up for the waiting connection, so that it need not wait and
    /// the listener does not stay ready for nothing. False when no
    /// descriptor can be had for it.
    bool ReserveKeep();
    /// Whether a descriptor is kept in reserve (Get may have given it up).
    bool ReserveHeld() const;

protected:
    AServer(Mode::Type mode, const std::string& alias);

    /// Creates the socket, binds it to the record's address (SO_REUSEADDR)
    /// and listens. A failure closes the socket again, so Open can be retried.
    void Open(std::int32_t backlog);
    // The socket alone: Open above binds and listens too.
    using ANetworkObject::Open;
    /// Accepts the waiting connection into `connection`, which must have no
    /// socket yet; fills the address its record holds with the peer's and
    /// marks it open. Blocking mode waits for the accept state first; in
    /// non-blocking mode a connection that is not there leaves it unopened.
    /// Out of descriptors the reserve, when one is kept, is given up for
    /// the connection (ReserveHeld is false afterwards).
    void Get(AConnection& connection);

    /// The record of another network object.
    static Win32::CConnectionInfo* ConnectionInfoOf(ANetworkObject& object);
};

} // namespace Plintho::Network
