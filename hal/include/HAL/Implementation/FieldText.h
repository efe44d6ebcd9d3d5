// The texts of dialog fields: numbers parsed and shown in the C locale, as
// the platform's data exchange does for the edit controls of a dialog.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace Orvik::HAL::Implementation {

/// The number a field holds: blanks around it and a leading '+' allowed,
/// nothing else; floating-point values must be finite.
template <class T> bool FieldParse(std::string_view text, T& value)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
    return true;
}

/// A number as the field shows it; a double with `precision` significant
/// digits (15 by default, as the platform writes one).
inline std::string FieldShown(double value, int precision = 15)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return std::string(text, result.ptr);
}

} // namespace Orvik::HAL::Implementation
