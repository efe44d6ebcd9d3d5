// The TCP data server's side of the monitor's tests: a port nothing listens
// on, and the server's messages read as a client reads them.
#pragma once

#include <cstdint>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Plintho/Network/CConnection.h"
#include "Tcp/CMessage.h"
#include "Tcp/CMessageDecoder.h"

namespace qvtest {

/// A loopback port nothing listens on just now.
inline std::uint16_t FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

/// The next whole message from the server; throws when the server closes.
inline QuorvaneTCPDataServer::CMessage NextMessage(Plintho::Network::TCP::CConnection& connection,
                                                   QuorvaneTCPDataServer::CMessageDecoder& decoder)
{
    QuorvaneTCPDataServer::CMessage message;
    while (decoder.Next(message) != QuorvaneTCPDataServer::CMessageDecoder::Result::Message) {
        char buffer[4096];
        const std::uint16_t received = connection.Read(buffer, sizeof buffer);
        if (received == 0) throw std::runtime_error("closed by the server");
        decoder.Feed(buffer, received);
    }
    return message;
}

} // namespace qvtest
