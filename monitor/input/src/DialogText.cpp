/*
 * Converts numbers to and from dialog text, reporting unusable input as an empty optional rather
 * than an exception of its own.
 */
#include "Input/DialogText.h"

#include "HAL/Implementation/FieldText.h"

namespace Orvik::Quorvane::Input {

using HAL::Implementation::FieldParse;

std::string FloatText(double value)
{
    // Six significant digits, as a default C++ stream writes a number.
    return HAL::Implementation::FieldShown(value, 6);
}

std::optional<double> FloatParse(std::string_view text)
{
    double value = 0.0;
    if (!FieldParse(text, value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> IntegerParse(std::string_view text, std::int32_t least, std::int32_t most)
{
    // Parsed in 64 bits so that an entry such as 3000000000 meets the range test before narrowing.
    // Both limits are themselves accepted.
    std::int64_t value = 0;
    if (!FieldParse(text, value) || value < least || value > most) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string IntegerRangeText(std::int32_t least, std::int32_t most)
{
    return "Please enter an integer between " + std::to_string(least) + " and " + std::to_string(most) + ".";
}

} // namespace Orvik::Quorvane::Input
