// The texts of dialog fields: numbers read as the user typed them (the
// locale's decimal separator or a point, text/TypedNumber.h) and shown in the
// C locale, which they read back from in any locale.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "text/TypedNumber.h"

namespace Orvik::HAL::Implementation {

/// The number a field holds (Text::TypedNumberRead); false, and `value`
/// unchanged, when it holds none.
template <class T> bool FieldParse(std::string_view text, T& value)
{
    const std::optional<T> number = Text::TypedNumberRead<T>(text);
    if (number) value = *number;
    return number.has_value();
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
