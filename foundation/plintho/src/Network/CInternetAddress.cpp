/*
 * Holds an IPv4 socket address in the form the socket calls take, with the port in network byte
 * order inside and host order outside.
 */
#include "Plintho/Network/CInternetAddress.h"

#include <cstring>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace Plintho::Network::Win32 {

CInternetAddress::CInternetAddress()
{
    // Clearing everything also leaves port 0, with which bind() lets the system choose a free
    // port.
    std::memset(&_address, 0, sizeof _address);
    _address.sin_family = AF_INET;
    _address.sin_addr.s_addr = htonl(INADDR_ANY);
}

CInternetAddress::CInternetAddress(in_addr address, std::uint16_t port) : CInternetAddress()
{
    _address.sin_addr = address;
    _address.sin_port = htons(port);
}

sockaddr* CInternetAddress::SocketAddressGet()
{
    return reinterpret_cast<sockaddr*>(&_address);
}

const sockaddr* CInternetAddress::SocketAddressGet() const
{
    return reinterpret_cast<const sockaddr*>(&_address);
}

std::uint16_t CInternetAddress::PortGet() const
{
    return ntohs(_address.sin_port);
}

} // namespace Plintho::Network::Win32
