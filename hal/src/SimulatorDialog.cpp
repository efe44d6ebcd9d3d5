/*
 * Turns simulator settings into text fields for editing and parses edited fields back, committing
 * them only after every check has passed, so a rejected field leaves the stored settings as they
 * were.
 */
#include "HAL/Implementation/SimulatorDialog.h"

#include <charconv>

#include "HAL/Implementation/FieldText.h"

namespace Orvik::HAL::Implementation {

namespace {

std::string RealFormat(double value)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // which fits in 32 characters.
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
    if (!FieldParse(fields.low, settings.low) || settings.low < 0.0 || settings.low > RangeMaximum)
        return Failure{Low, realRange};

    // The wider signed type lets 5000000000 reach the range test instead of wrapping in the 32-bit
    // field.
    std::int64_t period = 0;
    if (!FieldParse(fields.period, period) || period < 0 || period > PeriodMaximum)
        return Failure{Period, "Please enter an integer between 0 and 4000000."};
    settings.period = static_cast<std::uint32_t>(period);

    if (!FieldParse(fields.high, settings.high) || settings.high < 0.0 || settings.high > RangeMaximum)
        return Failure{High, realRange};

    _settings = settings;
    return std::nullopt;
}

} // namespace Orvik::HAL::Implementation
