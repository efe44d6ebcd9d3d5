// A server object meant to hand accepted connections to network stream
// buffers. open() creates the server object (blocking, with the time-out)
// but does not listen: host and connection count are not used and no port
// is given, and getconnection() checks its arguments and does nothing more.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "Plintho/Network/CServer.h"
#include "tessel/Network/Protocol.h"
#include "tessel/Network/basic_networkbuf.h"
#include "tessel/Network/wide_traits.h"
#include "xstl/exceptions.h"
#include "xstl/handle.h"

namespace tessel::Network {

template <class charT, class traits = std::char_traits<charT>> class basic_networkserver {
public:
    using buffer_type = basic_networkbuf<charT, traits>;
    using server_type = Plintho::Network::TCP::CServer;

    /// No server.
    basic_networkserver() = default;
    /// No server, then open() with the same arguments.
    basic_networkserver(const charT* host, Protocol::Type protocol, std::int32_t connections, std::int32_t timeout)
    {
        open(host, protocol, connections, timeout);
    }
    /// A copy or an assigned object uses the same server; the last user releases it.
    basic_networkserver(const basic_networkserver&) = default;
    basic_networkserver& operator=(const basic_networkserver&) = default;
    /// Closes an open server of which it is the last user (exceptions swallowed).
    ~basic_networkserver()
    {
        try {
            if (_server.use_count() == 1 && is_open()) _server->Close();
        } catch (...) {
        }
    }

    /// Throws invalid_argument "connections" or "timeout" for a count or a
    /// time-out other than 0 or more and -1, xstl::already_init when there is
    /// a server, invalid_argument "Protocol" for a protocol other than TCP
    /// (which is stored all the same).
    basic_networkserver& open(const charT*, Protocol::Type protocol, std::int32_t connections, std::int32_t timeout)
    {
        xstl::ThrowInvalidArgumentUnless(connections >= -1, std::invalid_argument("connections"));
        xstl::ThrowInvalidArgumentUnless(timeout >= -1, std::invalid_argument("timeout"));
        if (_server.get()) throw xstl::already_init();
        _protocol = protocol;
        xstl::ThrowInvalidArgumentUnless(protocol == Protocol::TCP, std::invalid_argument("Protocol"));
        xstl::handle<server_type> server(new server_type(Plintho::Network::Mode::Blocking, ""));
        server->TimeoutSet(timeout);
        _server = server;
        return *this;
    }
    /// The server's Close, then the server is let go (also when Close throws,
    /// which passes on). Throws xstl::uninitialized without server.
    void close()
    {
        if (!_server.get()) throw xstl::uninitialized();
        xstl::handle<server_type> server = _server;
        _server = xstl::handle<server_type>();
        server->Close();
    }
    /// Throws invalid_argument "client" for a null buffer, xstl::uninitialized
    /// without server; otherwise does nothing.
    void getconnection(buffer_type* client)
    {
        xstl::ThrowInvalidArgumentUnless(client != nullptr, std::invalid_argument("client"));
        Server();
    }
    std::int32_t gettimeout() const { return Server().TimeoutGet(); }
    /// As TimeoutSet: invalid_argument "Milliseconds".
    void settimeout(std::int32_t timeout) { Server().TimeoutSet(timeout); }
    bool is_open() const { return _server.get() && _server->OpenState(); }

private:
    server_type& Server() const
    {
        if (!_server.get()) throw xstl::uninitialized();
        return *_server;
    }

    xstl::handle<server_type> _server;
    Protocol::Type _protocol = Protocol::TCP;
};

using networkserver = basic_networkserver<char>;
using wnetworkserver = basic_networkserver<wide_char, wide_traits>;

extern template class basic_networkserver<char>;
extern template class basic_networkserver<wide_char, wide_traits>;

} // namespace tessel::Network
