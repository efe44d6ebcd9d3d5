/*
 * Listens for TCP connections on every local IPv4 interface and returns each accepted one as a new
 * connection object. Open prepares the record's address, type and protocol before the base class
 * creates the socket from them.
 */
#include "Plintho/Network/CServer.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <sys/socket.h>

#include "Network/AddressScope.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "Plintho/Network/CInternetAddress.h"
#include "xstl/exceptions.h"

namespace Plintho::Network::TCP {

CServer::CServer(Mode::Type mode, const std::string& alias) : AServer(mode, alias) {}

CServer::CServer(std::uint16_t port, std::int32_t backlog, Mode::Type mode, const std::string& alias)
    : AServer(mode, alias)
{
    Open(port, backlog);
}

void CServer::Open(std::uint32_t port, std::int32_t backlog)
{
    xstl::ThrowInvalidArgumentUnless(port < 65535, std::invalid_argument("Port"));
    Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!record) throw xstl::bad_object();

    Win32::CInternetAddress address(in_addr{htonl(INADDR_ANY)}, static_cast<std::uint16_t>(port));
    // The address is lent only until this method ends; being declared later, the scope clears the
    // record's pointer before the address goes.
    Win32::AddressScope scope(*record, address);
    record->TypeSet(SOCK_STREAM);
    record->ProtocolSet(0);
    AServer::Open(backlog);
}

// Asks the socket instead of remembering Open's argument, so after opening with port 0 it gives
// the port the system chose. 0 means not open or not known.
std::uint16_t CServer::PortGet() const
{
    const Win32::CConnectionInfo* record = ConnectionInfoGet();
    if (!OpenState() || !record || record->SocketGet() == Win32::CConnectionInfo::NoSocket) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(record->SocketGet(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

xstl::handle<CConnection> CServer::Get()
{
    xstl::handle<CConnection> connection(new CConnection(Mode::Blocking, ""));
    Win32::CConnectionInfo* target = ConnectionInfoOf(*connection);
    if (!target) throw xstl::bad_object();
    Win32::CInternetAddress peer;
    // Gives accept4() a place to write the peer's address, which is dropped on return. If a
    // non-blocking server had nothing waiting, the connection comes back without a socket.
    Win32::AddressScope scope(*target, peer);
    AServer::Get(*connection);
    return connection;
}

} // namespace Plintho::Network::TCP
