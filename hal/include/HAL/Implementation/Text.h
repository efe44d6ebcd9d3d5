// Debug and status texts of the converter classes, written in the C locale
// whatever the user's locale is.
#pragma once

#include <locale>
#include <sstream>
#include <string>

#include "Plintho/Debug.h"

namespace Orvik::HAL::Implementation {

/// The parts as a default-formatted stream writes them, in the C locale.
template <class... T> std::string Text(const T&... parts)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    (text << ... << parts);
    return text.str();
}

/// A debug line of the parts, formatted only when the debug output is heard:
/// the converters trace every scan.
template <class... T> void DebugText(const T&... parts)
{
    if (Plintho::Debug::Heard()) Plintho::Debug::Output(Text(parts...));
}

/// Lower-case hexadecimal without prefix.
inline std::string Hex(unsigned value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::hex << value;
    return text.str();
}

} // namespace Orvik::HAL::Implementation
