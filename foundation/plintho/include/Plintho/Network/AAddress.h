// A socket address handed to connect, bind and accept.
#pragma once

#include <cstdint>

struct sockaddr;

namespace Plintho::Network::Win32 {

class AAddress {
public:
    virtual ~AAddress() = default;

    /// Length of the socket address in bytes.
    virtual std::uint32_t LengthGet() const = 0;
    virtual sockaddr* SocketAddressGet() = 0;
    virtual const sockaddr* SocketAddressGet() const = 0;
};

} // namespace Plintho::Network::Win32
