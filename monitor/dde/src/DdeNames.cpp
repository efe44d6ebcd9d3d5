#include "Dde/DdeNames.h"

#include <fstream>
#include <iterator>

namespace Orvik::Quorvane::Dde {

std::string NameEscape(const std::string& text)
{
    if (text.empty()) return "_";
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        const bool digit = byte >= '0' && byte <= '9';
        if (letter || (digit && i > 0)) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += '_';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 15];
        }
    }
    return escaped;
}

std::string ServiceNameRead(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return DefaultService;
    std::string line;
    for (char c; in.get(c) && c != '\n';)
        line += c;
    // A folder opens but cannot be read.
    if (in.bad()) return DefaultService;
    return line;
}

} // namespace Orvik::Quorvane::Dde
