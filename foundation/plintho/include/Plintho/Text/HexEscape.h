// Escaping of a text's bytes for a name that takes only some of them: a byte
// the name does not take is written as a mark and the byte's two lower-case
// hexadecimal digits ("%2f" in a URI, "_2e" in a bus name). Which bytes a
// name takes, and its mark, are the name's own rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Plintho::Text {

/// `text` with every byte for which `kept(byte, position)` is false written
/// as `mark` and the byte's two lower-case hexadecimal digits.
template <class Kept> std::string HexEscape(std::string_view text, char mark, Kept kept)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (kept(byte, at)) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += mark;
            escaped += Digits[byte >> 4];
            escaped += Digits[byte & 0x0F];
        }
    }
    return escaped;
}

} // namespace Plintho::Text
