// Numbers as a user types them into the programs' dialogs, and as the
// dialogs show them for typing. A typed number takes the decimal separator
// of the user's locale or a point, and never a grouping separator: in a
// German locale "25.125" and "25,125" are both 25.125, in an English one
// "25,125" is no number (not 25125). Numbers in files, SQL and on wires are
// C-locale and never pass through here.
//
// The user's locale is the C library's numeric locale, which the Qt programs
// take from the environment when their application object starts; header
// only, so the programs that link no library of ours read numbers alike.
#pragma once

#include <charconv>
#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace Orvik::Text {

/// The decimal separator of the user's locale ("." in the C locale).
inline std::string DecimalSeparator()
{
    const std::lconv* conventions = std::localeconv();
    const char* separator = conventions != nullptr ? conventions->decimal_point : nullptr;
    return separator != nullptr && *separator != '\0' ? separator : ".";
}

/// The number a typed text holds, with `decimal` as the decimal separator
/// besides the point: blanks around it and a leading '+' allowed; an integer
/// in digits only, a floating-point number finite. nullopt for anything else
/// (grouping separators, a second separator, trailing text, out of range).
template <class T> std::optional<T> TypedNumberRead(std::string_view text, std::string_view decimal)
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::string number(text);
    if constexpr (std::is_floating_point_v<T>) {
        // The locale's separator becomes the point from_chars reads; a text
        // holding both, or either twice, then fails to parse to its end.
        if (!decimal.empty() && decimal != ".") {
            const std::size_t at = number.find(decimal);
            if (at != std::string::npos) {
                number[at] = '.';
                number.erase(at + 1, decimal.size() - 1);
            }
        }
    }
    T value{};
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

/// The same with the user's decimal separator.
template <class T> std::optional<T> TypedNumberRead(std::string_view text)
{
    return TypedNumberRead<T>(text, DecimalSeparator());
}

/// A number as a dialog shows it for typing: general format with
/// `precision` significant digits, `decimal` as the decimal separator.
inline std::string TypedNumberText(double value, int precision, std::string_view decimal)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);
    if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, decimal);
    return text;
}

/// The same with the user's decimal separator.
inline std::string TypedNumberText(double value, int precision)
{
    return TypedNumberText(value, precision, DecimalSeparator());
}

} // namespace Orvik::Text
