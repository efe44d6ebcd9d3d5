#include "Input/DialogText.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace Orvik::Quorvane::Input {

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    text = text.substr(first, last - first + 1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

} // namespace

std::string FloatText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::optional<double> FloatParse(std::string_view text)
{
    text = Trimmed(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> IntegerParse(std::string_view text, std::int32_t least, std::int32_t most)
{
    text = Trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string IntegerRangeText(std::int32_t least, std::int32_t most)
{
    return "Please enter an integer between " + std::to_string(least) + " and " + std::to_string(most) + ".";
}

} // namespace Orvik::Quorvane::Input
