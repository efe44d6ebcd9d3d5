/*
 * Supplies the names and channel counts of hardware, input and output codes, and writes
 * polynomials as text. Hardware codes outside the table throw, while an unknown output code gets a
 * placeholder name.
 */
#include "Admin/Names.h"

#include <array>
#include <charconv>
#include <stdexcept>

#include "config/InputTypes.h"

namespace Orvik::Quorvane {

namespace {

// Analog inputs, analog outputs, digital inputs, digital outputs per type code.
const std::array<HAL::IID::CSpecifications, HardwareTypeCount> Channels = {{
    {4, 4, 4, 4},
    {6, 0, 0, 0},
    {0, 0, 4, 8},
    {2, 0, 0, 0},
    {2, 0, 0, 0},
    {1, 0, 0, 0},
    {1, 0, 0, 0},
}};

// Writes up to six significant digits with a decimal point whatever the locale; 32 characters are
// ample for that.
std::string Shown(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

} // namespace

std::string HardwareTypeName(int code)
{
    if (code < 0 || code >= HardwareTypeCount) throw std::invalid_argument("implementation");
    return Config::HardwareTypeName(code);
}

std::string InputImplementationName(int code)
{
    return Config::InputTypeName(code);
}

std::string OutputImplementationName(int code)
{
    switch (code) {
    case 0:
        return "Percent";
    case 1:
        return "Negative Logic";
    default:
        return "<unknown>";
    }
}

HAL::IID::CSpecifications SpecificationsGet(int code)
{
    if (code < 0 || code >= HardwareTypeCount) throw std::invalid_argument("implementation");
    return Channels[static_cast<std::size_t>(code)];
}

// Coefficients run from the constant upwards and are written from the top down: {1, 2, 3} with x
// gives "3x^2 + 2x^1 + 1". A single coefficient skips the loop and stands alone.
std::string PolynomialText(const std::vector<double>& coefficients, const std::string& variable)
{
    if (coefficients.empty()) return "<empty>";
    std::string text = Shown(coefficients.back());
    for (std::size_t k = coefficients.size() - 1; k >= 1; --k)
        text += variable + "^" + std::to_string(k) + " + " + Shown(coefficients[k - 1]);
    return text;
}

} // namespace Orvik::Quorvane
