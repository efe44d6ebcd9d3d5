// Numbers of the axis dialogs' edits: written as a default C++ stream writes
// them (six significant digits), read whole, both in the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orvik::Quorvane::Input {

std::string FloatText(double value);
/// The whole text (blanks around allowed) as a finite number.
std::optional<double> FloatParse(std::string_view text);
/// The whole text as an integer within [least, most].
std::optional<std::int32_t> IntegerParse(std::string_view text, std::int32_t least, std::int32_t most);
/// "Please enter an integer between <least> and <most>."
std::string IntegerRangeText(std::int32_t least, std::int32_t most);

} // namespace Orvik::Quorvane::Input
