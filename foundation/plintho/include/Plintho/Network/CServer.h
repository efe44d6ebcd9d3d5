// A TCP server listening on a port of all local interfaces (IPv4).
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/Network/AServer.h"
#include "Plintho/Network/CConnection.h"
#include "xstl/handle.h"

namespace Plintho::Network::TCP {

class CServer : public AServer {
public:
    /// Not listening.
    explicit CServer(Mode::Type mode = Mode::Blocking, const std::string& alias = "");
    /// Listening at once with Open.
    CServer(std::uint16_t port, std::int32_t backlog, Mode::Type mode = Mode::Blocking, const std::string& alias = "");
    CServer(CServer& other) = default;
    CServer& operator=(CServer& other) = default;

    /// Listens on `port` (0: one the system picks) of all local interfaces.
    /// Throws invalid_argument "Port" for 65535 or more, xstl::bad_object
    /// without record, Win32::network_error when binding or listening fails.
    void Open(std::uint32_t port, std::int32_t backlog);

    /// Accepts a connection into a new blocking CConnection. In non-blocking
    /// mode, with nothing waiting, the connection returned is not open.
    xstl::handle<CConnection> Get();

    /// The port the server listens on (the one the system picked for port 0);
    /// 0 when it does not listen.
    std::uint16_t PortGet() const;
};

} // namespace Plintho::Network::TCP
