// Turns the bytes of one connection into messages as they come, in any split.
//
// The bytes are outside input: a message longer than the limit, a negative
// count or one that cannot fit in the limit, a type above 11 or a length that
// reaches past the limit make the stream malformed, and the claim is refused
// before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Tcp/CMessage.h"

namespace QuorvaneTCPDataServer {

class CMessageDecoder {
public:
    /// The longest request a client may send.
    static constexpr std::size_t RequestLimit = 64 * 1024;

    enum class Result { NeedMore, Message, Malformed };

    explicit CMessageDecoder(std::size_t limit = RequestLimit) : _limit(limit) {}

    /// Appends bytes received.
    void Feed(const char* data, std::size_t size)
    {
        _pending.erase(0, _start); // the messages taken since the last feed
        _start = 0;
        _pending.append(data, size);
    }
    /// Takes the next complete message into `message`. Malformed stays so.
    Result Next(CMessage& message);
    /// True while part of a message has come but not all of it.
    bool InsideMessage() const { return !_malformed && _pending.size() > _start; }

private:
    // Parses one more piece of the current message; false when its bytes have
    // not all come.
    bool Step();

    std::size_t _limit;
    std::string _pending; // bytes received and not yet dropped
    std::size_t _start = 0;  // where the current message begins in them
    std::size_t _offset = 0; // how far into it parsing has come
    bool _header = false;
    std::int32_t _count = 0;
    CMessage _message;
    bool _malformed = false;
};

} // namespace QuorvaneTCPDataServer
