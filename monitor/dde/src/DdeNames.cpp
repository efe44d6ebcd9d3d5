/*
 * Turns free text into elements of bus names and paths, and takes the service name from a file's
 * first line, with a default when that cannot be read.
 */
#include "Dde/DdeNames.h"

#include <fstream>
#include <iterator>

#include "Plintho/Text/HexEscape.h"

namespace Orvik::Quorvane::Dde {

std::string NameEscape(const std::string& text)
{
    if (text.empty()) return "_";
    return Plintho::Text::HexEscape(text, '_', [](unsigned char byte, std::size_t at) {
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        const bool digit = byte >= '0' && byte <= '9';
        // A leading digit is escaped too: 1a9 becomes _31a9.
        return letter || (digit && at > 0);
    });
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
    // An empty file gives an empty name, not DefaultService, and a CR before the line feed stays
    // in it.
    return line;
}

} // namespace Orvik::Quorvane::Dde
