/*
 * Opens TCP connections to a host given by name or dotted IPv4 address. Open checks its arguments,
 * resolves the host, lends the address to the socket record and leaves the connecting to the base
 * class, which finds address, type and protocol in that record.
 */
#include "Plintho/Network/CConnection.h"

#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "Network/AddressScope.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "Plintho/Network/CInternetAddress.h"
#include "xstl/exceptions.h"

namespace Plintho::Network::TCP {

namespace {

// The host's IPv4 address: looked up by name (first result), else read as a
// dotted address; invalid_argument "Address" when neither works.
in_addr Resolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
        // Copied out because the result list is freed before the return.
        const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
        return address;
    }
    if (found) ::freeaddrinfo(found);
    in_addr address{};
    xstl::ThrowInvalidArgumentUnless(::inet_aton(host.c_str(), &address) != 0, std::invalid_argument("Address"));
    return address;
}

} // namespace

CConnection::CConnection(Mode::Type mode, const std::string& alias) : AConnection(mode, alias) {}

CConnection::CConnection(const std::string& host, std::uint16_t port, Mode::Type mode, const std::string& alias)
    : AConnection(mode, alias)
{
    Open(host, port);
}

void CConnection::Open(const std::string& host, std::uint32_t port)
{
    xstl::ThrowInvalidArgumentUnless(!host.empty(), std::invalid_argument("Path"));
    // Checked while still 32 bits wide: 70000 would otherwise be narrowed to 4464 and accepted.
    xstl::ThrowInvalidArgumentUnless(port < 65535, std::invalid_argument("Port"));
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw xstl::bad_object();

    Win32::CInternetAddress address(Resolve(host), static_cast<std::uint16_t>(port));
    // Declared after the address, so it is destroyed first and the record never points at a dead
    // local, even when the open throws.
    Win32::AddressScope scope(*record, address);
    record->TypeSet(SOCK_STREAM);
    record->ProtocolSet(0);
    AConnection::Open();
    PathSet(host);
}

} // namespace Plintho::Network::TCP
