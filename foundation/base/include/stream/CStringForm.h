// The counted text form of the input monitor's documents and the data
// server's wire: a length prefix, then the bytes.
//
//   length < 255             1 byte length
//   length < 0xFFFE          0xFF, then a 16-bit length
//   else                     0xFF, 0xFFFF, then a 32-bit length
//
// All lengths little-endian.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "stream/Binary.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::Stream {

/// Writes the length prefix and the bytes; returns the bytes written.
inline unsigned WriteCString(const std::string& text, std::ostream& stream)
{
    if (text.size() > 0xFFFFFFFFu) throw xstl::io_error("Stream: text longer than 4 GiB");
    unsigned moved = 0;
    if (text.size() < 0xFF) {
        moved += WriteBinary(stream, static_cast<std::uint8_t>(text.size()));
    } else {
        moved += WriteBinary(stream, std::uint8_t{0xFF});
        if (text.size() < 0xFFFE) {
            moved += WriteBinary(stream, static_cast<std::uint16_t>(text.size()));
        } else {
            moved += WriteBinary(stream, std::uint16_t{0xFFFF});
            moved += WriteBinary(stream, static_cast<std::uint32_t>(text.size()));
        }
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return moved + static_cast<unsigned>(text.size());
}

/// Reads the length prefix only; returns the bytes it took (1, 3 or 7). A
/// short read leaves the stream failed and `length` unchanged.
inline unsigned ReadCStringLength(std::istream& stream, std::uint32_t& length)
{
    std::uint8_t first = 0;
    ReadBinary(stream, first);
    if (!stream) return 1;
    if (first != 0xFF) {
        length = first;
        return 1;
    }
    std::uint16_t middle = 0;
    ReadBinary(stream, middle);
    if (!stream) return 3;
    if (middle != 0xFFFF) {
        length = middle;
        return 3;
    }
    std::uint32_t wide = 0;
    ReadBinary(stream, wide);
    if (!stream) return 7;
    length = wide;
    return 7;
}

/// Reads a text written by WriteCString; returns the bytes it took. A length
/// beyond the bytes left is an io_error, raised before anything is allocated.
inline unsigned ReadCString(std::string& text, std::istream& stream)
{
    std::uint32_t length = 0;
    const unsigned prefix = ReadCStringLength(stream, length);
    if (!stream) return prefix;
    const std::uint64_t left = BytesLeft(stream);
    if (left != UnknownSize && length > left) throw xstl::io_error("Stream: length beyond the end of the data");
    std::string result;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t step = std::min<std::size_t>(Detail::ChunkSize, length - done);
        result.resize(done + step);
        stream.read(result.data() + done, static_cast<std::streamsize>(step));
        if (static_cast<std::size_t>(stream.gcount()) != step)
            throw xstl::io_error("Stream: length beyond the end of the data");
        done += step;
    }
    text.swap(result);
    return prefix + length;
}

} // namespace Orvik::Stream
