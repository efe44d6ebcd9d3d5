// How many bytes a stream still holds, so that a count or length read from a
// damaged record is refused before it sizes an allocation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>

#include "xstl/exceptions.h"

namespace Orvik::Stream {

/// BytesLeft's answer for a stream that cannot seek (a pipe, a socket).
inline constexpr std::uint64_t UnknownSize = std::numeric_limits<std::uint64_t>::max();

/// The bytes between the read position and the end of the stream; UnknownSize
/// when the stream cannot tell, 0 when it can deliver nothing more. Works on
/// the buffer directly, so the stream's state and exception mask are untouched.
inline std::uint64_t BytesLeft(std::istream& stream)
{
    if (!stream.good()) return 0;
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) return 0;
    const std::streampos failed(std::streamoff(-1));
    const std::streampos current = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (current == failed) return UnknownSize;
    const std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    if (end == failed) return UnknownSize;
    buffer->pubseekpos(current, std::ios_base::in);
    return end > current ? static_cast<std::uint64_t>(end - current) : 0;
}

/// Throws io_error when `count` items of at least `smallest` bytes each cannot
/// fit in what the stream holds. A stream of unknown size passes: its readers
/// grow only as data arrives.
inline void RequireBytes(std::istream& stream, std::uint64_t count, std::uint64_t smallest)
{
    const std::uint64_t left = BytesLeft(stream);
    if (left == UnknownSize || count == 0) return;
    if (smallest != 0 && count > left / smallest) throw xstl::io_error("Stream: count beyond the end of the data");
}

/// The reserve for `count` items read one by one: never more than could fit in
/// what the stream holds.
inline std::uint64_t ReserveFor(std::istream& stream, std::uint64_t count, std::uint64_t smallest)
{
    const std::uint64_t left = BytesLeft(stream);
    if (left == UnknownSize) return 0;
    return smallest == 0 ? 0 : std::min<std::uint64_t>(count, left / smallest);
}

} // namespace Orvik::Stream
