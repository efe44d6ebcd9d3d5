#include "HAL/Implementation/SimulatorDialog.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace Orvik::HAL::Implementation {

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Whole text an integer; C locale.
bool IntegerParse(std::string_view text, std::int64_t& value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Whole text a finite number; C locale.
bool RealParse(std::string_view text, double& value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string RealFormat(double value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

} // namespace

CSimulatorDialog::Fields CSimulatorDialog::FieldsGet() const
{
    return {std::to_string(_settings.period), _settings.randomize, RealFormat(_settings.low),
            RealFormat(_settings.high)};
}

std::optional<CSimulatorDialog::Failure> CSimulatorDialog::FieldsSet(const Fields& fields)
{
    SimulatorSettings settings = _settings;
    settings.randomize = fields.randomize;

    const std::string realRange = "Please enter a number between 0 and 400.";
    if (!RealParse(fields.low, settings.low) || settings.low < 0.0 || settings.low > RangeMaximum)
        return Failure{Low, realRange};

    std::int64_t period = 0;
    if (!IntegerParse(fields.period, period) || period < 0 || period > PeriodMaximum)
        return Failure{Period, "Please enter an integer between 0 and 4000000."};
    settings.period = static_cast<std::uint32_t>(period);

    if (!RealParse(fields.high, settings.high) || settings.high < 0.0 || settings.high > RangeMaximum)
        return Failure{High, realRange};

    _settings = settings;
    return std::nullopt;
}

} // namespace Orvik::HAL::Implementation
