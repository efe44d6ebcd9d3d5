// A TCP client connection to a host and port (IPv4).
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/Network/AConnection.h"

namespace Plintho::Network::TCP {

class CConnection : public AConnection {
public:
    /// Not connected.
    explicit CConnection(Mode::Type mode = Mode::Blocking, const std::string& alias = "");
    /// Connected at once with Open; a failure leaves no object.
    CConnection(const std::string& host, std::uint16_t port, Mode::Type mode = Mode::Blocking,
                const std::string& alias = "");
    CConnection(CConnection& other) = default;
    CConnection& operator=(CConnection& other) = default;

    /// Connects to `host` (a name, looked up for IPv4, else a dotted address).
    /// Throws invalid_argument "Path" for an empty host, "Port" for 65535 or
    /// more, "Address" for a host that is neither; xstl::bad_object without
    /// record; Win32::network_error when the connect fails.
    void Open(const std::string& host, std::uint32_t port);

private:
    // The socket of the record's address, for Open above alone.
    using AConnection::Open;
};

} // namespace Plintho::Network::TCP
