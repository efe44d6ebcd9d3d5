// An iostream over a network stream buffer that it owns.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "tessel/Network/Protocol.h"
#include "tessel/Network/basic_networkbuf.h"
#include "tessel/Network/wide_traits.h"

namespace tessel::Network {

template <class charT, class traits = std::char_traits<charT>>
class basic_networkstream : public std::basic_iostream<charT, traits> {
public:
    using buffer_type = basic_networkbuf<charT, traits>;

    /// Owns a new, closed buffer.
    basic_networkstream() : std::basic_iostream<charT, traits>(nullptr), _buffer(new buffer_type)
    {
        this->init(_buffer.get());
    }
    /// Owns a new buffer set up as open() does.
    basic_networkstream(const charT* host, Protocol::Type protocol, std::int32_t timeout, std::uint16_t port)
        : basic_networkstream()
    {
        open(host, protocol, timeout, port);
    }
    /// Owns a new buffer that uses the given buffer's connection.
    explicit basic_networkstream(const buffer_type& buffer)
        : std::basic_iostream<charT, traits>(nullptr), _buffer(new buffer_type(buffer))
    {
        this->init(_buffer.get());
    }
    basic_networkstream(const basic_networkstream&) = delete;
    basic_networkstream& operator=(const basic_networkstream&) = delete;
    ~basic_networkstream() override = default;

    /// The buffer's open(host, port, protocol, timeout).
    void open(const charT* host, Protocol::Type protocol, std::int32_t timeout, std::uint16_t port)
    {
        _buffer->open(host, port, protocol, timeout);
    }
    /// The buffer's close().
    void close() { _buffer->close(); }
    bool is_open() const { return _buffer->is_open(); }
    buffer_type* rdbuf() const { return _buffer.get(); }

private:
    std::unique_ptr<buffer_type> _buffer;
};

using networkstream = basic_networkstream<char>;
using wnetworkstream = basic_networkstream<wide_char, wide_traits>;

extern template class basic_networkstream<char>;
extern template class basic_networkstream<wide_char, wide_traits>;

} // namespace tessel::Network
