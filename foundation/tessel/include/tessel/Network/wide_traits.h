// Character traits of the 16-bit wide network streams. The character is an
// unsigned 16-bit unit; int_type is wider, so the unit 0xFFFF is a character
// like any other and never taken for end-of-file.
//
// The standard library has no formatting facets for this character type:
// wide network streams offer unformatted transfer (read, write, get, put)
// only. Formatted insertion or extraction fails with badbit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <ios>

namespace tessel::Network {

/// The character type of the wide network streams.
using wide_char = std::uint16_t;

struct wide_traits {
    using char_type = wide_char;
    using int_type = std::int32_t;
    using off_type = std::streamoff;
    using pos_type = std::streampos;
    using state_type = std::mbstate_t;

    static constexpr void assign(char_type& to, const char_type& from) noexcept { to = from; }
    static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
    static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }

    static constexpr int compare(const char_type* a, const char_type* b, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (lt(a[i], b[i])) return -1;
            if (lt(b[i], a[i])) return 1;
        }
        return 0;
    }
    static constexpr std::size_t length(const char_type* text) noexcept
    {
        std::size_t count = 0;
        while (!eq(text[count], char_type()))
            ++count;
        return count;
    }
    static constexpr const char_type* find(const char_type* text, std::size_t count, const char_type& unit) noexcept
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (eq(text[i], unit)) return text + i;
        }
        return nullptr;
    }
    static char_type* move(char_type* to, const char_type* from, std::size_t count) noexcept
    {
        if (count != 0) std::memmove(to, from, count * sizeof(char_type));
        return to;
    }
    static char_type* copy(char_type* to, const char_type* from, std::size_t count) noexcept
    {
        if (count != 0) std::memcpy(to, from, count * sizeof(char_type));
        return to;
    }
    static char_type* assign(char_type* to, std::size_t count, char_type unit) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            to[i] = unit;
        return to;
    }

    static constexpr char_type to_char_type(int_type value) noexcept { return static_cast<char_type>(value); }
    static constexpr int_type to_int_type(char_type unit) noexcept { return static_cast<int_type>(unit); }
    static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
    static constexpr int_type eof() noexcept { return -1; }
    static constexpr int_type not_eof(int_type value) noexcept { return value == eof() ? 0 : value; }
};

} // namespace tessel::Network
