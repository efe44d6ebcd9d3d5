// Fixed-width little-endian values appended to a byte string, for the binary
// formats the export writes.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace Orvik::Quorvane::Database {

inline void U8(std::string& out, std::uint8_t value)
{
    out += static_cast<char>(value);
}
inline void U16(std::string& out, std::uint16_t value)
{
    U8(out, value & 0xFF);
    U8(out, value >> 8);
}
inline void U32(std::string& out, std::uint32_t value)
{
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
}
inline void U64(std::string& out, std::uint64_t value)
{
    U32(out, static_cast<std::uint32_t>(value));
    U32(out, static_cast<std::uint32_t>(value >> 32));
}
inline void F64(std::string& out, double value)
{
    U64(out, std::bit_cast<std::uint64_t>(value));
}

} // namespace Orvik::Quorvane::Database
