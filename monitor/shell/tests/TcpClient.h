// Reads the TCP data server's messages as a client does.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "Plintho/Network/CConnection.h"
#include "Tcp/CMessage.h"
#include "Tcp/CMessageDecoder.h"

namespace shelltest {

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

} // namespace shelltest
