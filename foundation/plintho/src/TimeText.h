// Text and byte helpers shared by CTime and CRelativeTime: both write
// "hh:mm:ss" the same way and store their fields as 32-bit little-endian words.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Plintho::System::Time::Detail {

/// Appends `value` in the C locale, zero-filled on the left to `width` digits.
template <class Integer> void AppendNumber(std::string& out, Integer value, std::size_t width)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < width) out.append(width - length, '0');
    out.append(digits, end);
}

/// Appends hours, minutes and seconds as stored, two digits each, separated by ':'.
template <class Integer> void AppendClock(std::string& out, Integer hours, Integer minutes, Integer seconds)
{
    AppendNumber(out, hours, 2);
    out += ':';
    AppendNumber(out, minutes, 2);
    out += ':';
    AppendNumber(out, seconds, 2);
}

inline std::uint32_t LoadU32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace Plintho::System::Time::Detail
