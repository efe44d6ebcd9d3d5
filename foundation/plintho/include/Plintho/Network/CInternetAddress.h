// An IPv4 socket address: family, port and address in network byte order.
#pragma once

#include <cstdint>

#include <netinet/in.h>

#include "Plintho/Network/AAddress.h"

namespace Plintho::Network::Win32 {

class CInternetAddress : public AAddress {
public:
    /// The unspecified address (all local interfaces), port 0; accept fills it.
    CInternetAddress();
    /// `address` in network byte order, `port` in host order.
    CInternetAddress(in_addr address, std::uint16_t port);

    std::uint32_t LengthGet() const override { return sizeof _address; } // 16
    sockaddr* SocketAddressGet() override;
    const sockaddr* SocketAddressGet() const override;

    /// The port in host order.
    std::uint16_t PortGet() const;
    in_addr AddressGet() const { return _address.sin_addr; }

private:
    sockaddr_in _address;
};

static_assert(sizeof(sockaddr_in) == 16, "an IPv4 socket address is 16 bytes");

} // namespace Plintho::Network::Win32
