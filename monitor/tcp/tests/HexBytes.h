// Bytes written as hex digits in the tests, and back.
#pragma once

#include <string>

namespace qvtcptest {

/// Bytes from hex digits; spaces are ignored.
inline std::string Bytes(const std::string& hex)
{
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

/// Upper-case hex digits of the bytes.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace qvtcptest
