// Binary stream primitives of every stored record: each value is written as
// its little-endian image with no padding; a text or byte block is a u32
// length followed by the bytes. Every helper returns the bytes it moved, so a
// record's Write and Read can return the exact length of their stored form.
//
// The primitives do not look at the stream state: callers that must notice a
// short read make the stream throw (see CExceptionGuard). Lengths read from a
// stream are checked against the bytes left before anything is allocated.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::Stream {

namespace Detail {

template <class T>
inline constexpr bool IsFixedWidth = (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, double> ||
                                      std::is_same_v<T, float>)&&(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 ||
                                                                  sizeof(T) == 8);

template <std::size_t N> struct UnsignedOf;
template <> struct UnsignedOf<1> {
    using type = std::uint8_t;
};
template <> struct UnsignedOf<2> {
    using type = std::uint16_t;
};
template <> struct UnsignedOf<4> {
    using type = std::uint32_t;
};
template <> struct UnsignedOf<8> {
    using type = std::uint64_t;
};

// Reading a text or block of unknown remaining size grows it by this much at a
// time, so a damaged length cannot allocate more than the stream holds.
inline constexpr std::size_t ChunkSize = 64 * 1024;

template <class Bytes> unsigned BytesWrite(const Bytes& bytes, std::ostream& stream)
{
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw xstl::io_error("Stream: text or block longer than 4 GiB");
    const auto length = static_cast<std::uint32_t>(bytes.size());
    unsigned moved = 0;
    for (int i = 0; i < 4; ++i)
        stream.put(static_cast<char>((length >> (8 * i)) & 0xFFu));
    moved += 4;
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return moved + length;
}

template <class Bytes> unsigned BytesRead(Bytes& bytes, std::istream& stream)
{
    unsigned char raw[4] = {};
    stream.read(reinterpret_cast<char*>(raw), 4);
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(raw[i]) << (8 * i);
    if (!stream) return 4; // short read: the caller's exception mask decides

    const std::uint64_t left = BytesLeft(stream);
    if (left != UnknownSize) {
        if (length > left) throw xstl::io_error("Stream: length beyond the end of the data");
        bytes.resize(length);
        stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        return 4 + length;
    }
    // A stream that cannot tell its size: grow only as far as data arrives.
    Bytes result;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t step = std::min<std::size_t>(ChunkSize, length - done);
        result.resize(done + step);
        stream.read(reinterpret_cast<char*>(result.data()) + done, static_cast<std::streamsize>(step));
        if (static_cast<std::size_t>(stream.gcount()) != step)
            throw xstl::io_error("Stream: length beyond the end of the data");
        done += step;
    }
    bytes.swap(result);
    return 4 + length;
}

} // namespace Detail

/// Writes the little-endian image of a fixed-width value; returns its size.
template <class T> unsigned WriteBinary(std::ostream& stream, const T& value)
{
    static_assert(Detail::IsFixedWidth<T>, "only fixed-width values have a stored form");
    using U = typename Detail::UnsignedOf<sizeof(T)>::type;
    U bits;
    if constexpr (std::is_same_v<T, bool>)
        bits = value ? 1 : 0;
    else if constexpr (std::is_enum_v<T>)
        bits = static_cast<U>(static_cast<std::underlying_type_t<T>>(value));
    else
        bits = std::bit_cast<U>(value);
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    stream.write(bytes, sizeof(T));
    return sizeof(T);
}

/// Reads a value written by WriteBinary; returns its size. A short read leaves
/// the value unchanged. A stored bool is true for any non-zero byte.
template <class T> unsigned ReadBinary(std::istream& stream, T& value)
{
    static_assert(Detail::IsFixedWidth<T>, "only fixed-width values have a stored form");
    using U = typename Detail::UnsignedOf<sizeof(T)>::type;
    unsigned char bytes[sizeof(T)] = {};
    stream.read(reinterpret_cast<char*>(bytes), sizeof(T));
    if (static_cast<std::size_t>(stream.gcount()) != sizeof(T)) return sizeof(T);
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | (static_cast<U>(bytes[i]) << (8 * i)));
    if constexpr (std::is_same_v<T, bool>)
        value = bits != 0;
    else if constexpr (std::is_enum_v<T>)
        value = static_cast<T>(static_cast<std::underlying_type_t<T>>(bits));
    else
        value = std::bit_cast<T>(bits);
    return sizeof(T);
}

/// Writes a text as u32 length and bytes; returns 4 + length.
inline unsigned WriteString(const std::string& text, std::ostream& stream)
{
    return Detail::BytesWrite(text, stream);
}

/// Reads a text written by WriteString; returns 4 + length. A length beyond the
/// bytes left is an io_error.
inline unsigned ReadString(std::string& text, std::istream& stream)
{
    return Detail::BytesRead(text, stream);
}

/// Writes a byte block as u32 length and bytes; returns 4 + length.
inline unsigned WriteBlock(const std::vector<char>& block, std::ostream& stream)
{
    return Detail::BytesWrite(block, stream);
}

/// Reads a byte block written by WriteBlock; returns 4 + length.
inline unsigned ReadBlock(std::vector<char>& block, std::istream& stream)
{
    return Detail::BytesRead(block, stream);
}

} // namespace Orvik::Stream
