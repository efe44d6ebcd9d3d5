// Numbers as the programs show and export them, in the C locale whatever the
// user's: with a fixed count of decimals (the real-time report, the charts'
// labels) and at the precision a double holds (the export files). Neither
// puts a minus before a number that reads as zero: a value that rounds to
// zero is "0.000", not "-0.000".
//
// Header only, so the programs that link no library of ours (the viewer,
// the export dialog) show numbers alike.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace Orvik::Text {

/// The significant digits a double holds whatever its value: every decimal
/// of 15 digits reads back from the double it is stored as.
inline constexpr int DoubleDigits = 15;

/// The most decimals FixedText writes.
inline constexpr int FixedDecimalsMost = 30;

namespace Detail {

/// A text that reads as zero loses its minus: "-0.000" is "0.000".
inline std::string MinusZeroDropped(std::string text)
{
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

} // namespace Detail

/// `value` with `decimals` digits after the point (0 to FixedDecimalsMost,
/// a count outside taken as the nearer end); empty for a value that is no
/// finite number.
inline std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value)) return {};
    // The largest double has 309 digits before the point.
    char text[320 + FixedDecimalsMost];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, FixedDecimalsMost));
    return Detail::MinusZeroDropped(std::string(text, result.ptr));
}

/// `value` with at most DoubleDigits significant digits, as "%.15g" writes it
/// in the C locale: no trailing zeros, no point in a whole number, plain from
/// 1e-4 up to below 1e15 and with an exponent beyond ("1e-07",
/// "1.23456789012346e+17"). What arithmetic leaves beyond those digits is
/// gone: 0.08489999999999999 is "0.0849". Zero is "0" whatever its sign;
/// "inf", "-inf" and "nan" for what is no finite number.
inline std::string DoubleText(double value)
{
    if (value == 0.0) return "0";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, DoubleDigits);
    return std::string(text, result.ptr);
}

} // namespace Orvik::Text
