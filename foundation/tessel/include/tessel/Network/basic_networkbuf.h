// A stream buffer over a TCP connection. Input is read in whatever pieces
// the connection delivers (at most 65534 bytes at a time) into the get area;
// output is not buffered and goes to the connection at once. Wide characters
// travel as two bytes each, least significant byte first.
//
// open() creates the connection object (blocking, with the time-out) but does
// not connect it: host and port are not used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "Plintho/Network/CConnection.h"
#include "tessel/Network/Protocol.h"
#include "tessel/Network/wide_traits.h"
#include "xstl/exceptions.h"
#include "xstl/handle.h"

namespace tessel::Network {

template <class charT, class traits = std::char_traits<charT>>
class basic_networkbuf : public std::basic_streambuf<charT, traits> {
public:
    using char_type = charT;
    using traits_type = traits;
    using int_type = typename traits::int_type;
    using pos_type = typename traits::pos_type;
    using off_type = typename traits::off_type;
    using connection_type = Plintho::Network::TCP::CConnection;

    /// No connection, empty get area.
    basic_networkbuf() = default;
    /// Uses the other buffer's connection; the last user releases it.
    basic_networkbuf(const basic_networkbuf& other)
        : std::basic_streambuf<charT, traits>(), _connection(other._connection)
    {
    }
    basic_networkbuf& operator=(const basic_networkbuf&) = delete;
    /// Closes an open connection of which it is the last user (exceptions
    /// swallowed) and releases the connection in any case.
    ~basic_networkbuf() override;

    /// Creates a blocking connection object with the time-out; host and port
    /// are not used. Throws xstl::already_init when the buffer has a
    /// connection, invalid_argument "timeout" for a time-out other than 0 or
    /// more and -1, invalid_argument "Protocol" for a protocol other than TCP.
    basic_networkbuf* open(const charT* host, std::uint16_t port, Protocol::Type protocol, std::int32_t timeout);
    /// There is a connection and it is open.
    bool is_open() const { return _connection.get() && _connection->OpenState(); }
    /// Closes the connection and lets it go, also when Close throws (which
    /// passes on). Throws xstl::uninitialized without connection.
    basic_networkbuf* close();

protected:
    std::streamsize xsgetn(charT* text, std::streamsize count) override;
    int_type underflow() override;
    std::streamsize xsputn(const charT* text, std::streamsize count) override;
    /// Writes one character; end-of-file is passed back without writing.
    int_type overflow(int_type value) override;

    /// The connection (null while the buffer has none).
    connection_type* ConnectionGet() const { return _connection.get(); }

private:
    // Characters per send: a send moves at most 65535 bytes.
    static constexpr std::size_t SendLimit = 65535 / sizeof(charT);

    connection_type& Connection() const;
    /// Fills the get area with at least one character; false at the peer's end.
    bool Fill();

    xstl::handle<connection_type> _connection;
    std::vector<charT> _input;
    // Bytes as received; a character split between two receives waits here.
    std::vector<unsigned char> _bytes;
    std::size_t _partial = 0;
};

using networkbuf = basic_networkbuf<char>;
using wnetworkbuf = basic_networkbuf<wide_char, wide_traits>;

template <class charT, class traits> basic_networkbuf<charT, traits>::~basic_networkbuf()
{
    try {
        if (_connection.use_count() == 1 && is_open()) _connection->Close();
    } catch (...) {
    }
}

template <class charT, class traits>
basic_networkbuf<charT, traits>* basic_networkbuf<charT, traits>::open(const charT*, std::uint16_t,
                                                                       Protocol::Type protocol, std::int32_t timeout)
{
    if (_connection.get()) throw xstl::already_init();
    xstl::ThrowInvalidArgumentUnless(timeout >= -1, std::invalid_argument("timeout"));
    xstl::ThrowInvalidArgumentUnless(protocol == Protocol::TCP, std::invalid_argument("Protocol"));
    xstl::handle<connection_type> connection(new connection_type(Plintho::Network::Mode::Blocking, ""));
    connection->TimeoutSet(timeout);
    _connection = connection;
    return this;
}

template <class charT, class traits> basic_networkbuf<charT, traits>* basic_networkbuf<charT, traits>::close()
{
    if (!_connection.get()) throw xstl::uninitialized();
    xstl::handle<connection_type> connection = _connection;
    _connection = xstl::handle<connection_type>();
    this->setg(nullptr, nullptr, nullptr);
    _partial = 0;
    connection->Close();
    return this;
}

template <class charT, class traits>
typename basic_networkbuf<charT, traits>::connection_type& basic_networkbuf<charT, traits>::Connection() const
{
    if (!_connection.get()) throw xstl::uninitialized();
    return *_connection;
}

template <class charT, class traits> bool basic_networkbuf<charT, traits>::Fill()
{
    connection_type& connection = Connection();
    for (;;) {
        const std::uint16_t waiting = connection.ReadSize();
        // 0: the peer has closed (a dangling half character is dropped).
        if (waiting == 0 || waiting == connection_type::WouldBlock) return false;
        _bytes.resize(_partial + waiting);
        const std::uint16_t received = connection.Read(_bytes.data() + _partial, waiting);
        if (received == 0 || received == connection_type::WouldBlock) return false;
        const std::size_t total = _partial + received;
        const std::size_t count = total / sizeof(charT);
        _partial = total % sizeof(charT);
        if (count == 0) continue;
        _input.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t unit = 0;
            for (std::size_t b = 0; b < sizeof(charT); ++b) {
                unit |= static_cast<std::uint32_t>(_bytes[i * sizeof(charT) + b]) << (8 * b);
            }
            _input[i] = static_cast<charT>(unit);
        }
        std::copy(_bytes.begin() + static_cast<std::ptrdiff_t>(count * sizeof(charT)),
                  _bytes.begin() + static_cast<std::ptrdiff_t>(total), _bytes.begin());
        this->setg(_input.data(), _input.data(), _input.data() + count);
        return true;
    }
}

template <class charT, class traits>
typename basic_networkbuf<charT, traits>::int_type basic_networkbuf<charT, traits>::underflow()
{
    Connection();
    if (this->gptr() < this->egptr()) return traits::to_int_type(*this->gptr());
    if (!Fill()) return traits::eof();
    return traits::to_int_type(*this->gptr());
}

template <class charT, class traits>
std::streamsize basic_networkbuf<charT, traits>::xsgetn(charT* text, std::streamsize count)
{
    Connection();
    std::streamsize done = 0;
    while (done < count) {
        if (this->gptr() == this->egptr() && !Fill()) break;
        const std::streamsize chunk = std::min<std::streamsize>(count - done, this->egptr() - this->gptr());
        traits::copy(text + done, this->gptr(), static_cast<std::size_t>(chunk));
        this->gbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

template <class charT, class traits>
std::streamsize basic_networkbuf<charT, traits>::xsputn(const charT* text, std::streamsize count)
{
    connection_type& connection = Connection();
    std::vector<unsigned char> bytes;
    std::streamsize done = 0;
    while (done < count) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::streamsize>(count - done, SendLimit));
        bytes.resize(chunk * sizeof(charT));
        for (std::size_t i = 0; i < chunk; ++i) {
            const auto unit = static_cast<std::uint32_t>(traits::to_int_type(text[done + i]));
            for (std::size_t b = 0; b < sizeof(charT); ++b) {
                bytes[i * sizeof(charT) + b] = static_cast<unsigned char>(unit >> (8 * b));
            }
        }
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const std::uint16_t written =
                connection.Write(bytes.data() + sent, static_cast<std::uint16_t>(bytes.size() - sent));
            // 0: the send would block (a connection in non-blocking mode).
            if (written == 0) return done + static_cast<std::streamsize>(sent / sizeof(charT));
            sent += written;
        }
        done += static_cast<std::streamsize>(chunk);
    }
    return done;
}

template <class charT, class traits>
typename basic_networkbuf<charT, traits>::int_type basic_networkbuf<charT, traits>::overflow(int_type value)
{
    Connection();
    if (traits::eq_int_type(value, traits::eof())) return value;
    const charT unit = traits::to_char_type(value);
    return xsputn(&unit, 1) == 1 ? value : traits::eof();
}

extern template class basic_networkbuf<char>;
extern template class basic_networkbuf<wide_char, wide_traits>;

} // namespace tessel::Network
