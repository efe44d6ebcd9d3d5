// The viewer's names for the unit codes a log stores: list names, column
// symbols and axis titles, the pairs that share an axis and the conversions
// between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Orvik::Quorvane::Viewer {

enum Unit : std::int32_t {
    Boolean = 0,
    Celsius = 1,
    Fahrenheit = 2,
    Kelvin = 3,
    MilliAmps = 4,
    MilliVolts = 5,
    Ohms = 6,
    Percent = 7,
    Rankine = 8,
    Volts = 9,
    NoUnit = 10,
};
inline constexpr std::int32_t UnitCount = 11;

/// The value that marks a missing cell in the loaded values.
inline constexpr float MissingValue = 3.4028235e38f;

bool UnitValid(std::int32_t unit);
bool IsTemperature(std::int32_t unit);
/// "Boolean" … "None"; empty outside the table.
std::string UnitName(std::int32_t unit);
/// The code of a list text; any text not in the table is Rankine.
std::int32_t UnitFromName(const std::string& name);
/// "Bool", "°C" … "None"; empty outside the table.
std::string UnitSymbol(std::int32_t unit);
/// "Temperature (°C)" …; the None axis has an empty title.
std::string AxisTitle(std::int32_t unit);

/// Choices of the time axis, in list order.
inline constexpr std::array<const char*, 7> XAxisNames = {
    "Elapsed Seconds", "Elapsed Minutes", "Elapsed Hours", "Elapsed Days", "Date & Time", "Date", "Time"};
enum XChoice : std::int32_t { Seconds = 0, Minutes = 1, Hours = 2, Days = 3, DateTime = 4, DateOnly = 5, TimeOnly = 6 };
bool XIsElapsed(std::int32_t choice);
std::string XAxisTitle(std::int32_t choice);
/// Factor from minutes to the elapsed unit of a choice (1 for the date choices).
double XFactor(std::int32_t choice);

/// Whether two units share an axis: the temperatures, MilliVolts with
/// Volts, any other unit with itself; None with nothing.
bool UnitsCompatible(std::int32_t a, std::int32_t b);

/// x in unit `from` expressed in unit `to`; unchanged when no conversion
/// applies.
double UnitConvert(double x, std::int32_t from, std::int32_t to);

} // namespace Orvik::Quorvane::Viewer
