/*
 * Holds what the viewer knows about units: their names, symbols and axis titles, which of them may
 * share an axis, and how values convert between them. Units and time axis choices are plain
 * numbers that index the tables, so the lookups check the range first and answer an unknown number
 * with an empty text. The functions keep no state.
 */
#include "Viewer/Units.h"

namespace Orvik::Quorvane::Viewer {

namespace {

// Divisions by 1.8, written as the multiplications the viewer always used.
constexpr double FiveNinths = 0.5555555555555556;

// The position in this table is the unit number, and so it is in Symbols and Titles. A new unit
// needs its entry at the same place in all three.
constexpr std::array<const char*, UnitCount> Names = {"Boolean",   "Celsius",    "Fahrenheit", "Kelvin",
                                                      "MilliAmps", "MilliVolts", "Ohms",       "Percent",
                                                      "Rankine",   "Volts",      "None"};
constexpr std::array<const char*, UnitCount> Symbols = {"Bool", "°C", "°F", "°K", "mA",  "mV",
                                                        "Ohms", "%",  "°R", "V",  "None"};
constexpr std::array<const char*, UnitCount> Titles = {"Boolean",
                                                       "Temperature (°C)",
                                                       "Temperature (°F)",
                                                       "Temperature (°K)",
                                                       "Current (mA)",
                                                       "MilliVolts (mV)",
                                                       "Resistance (Ohms)",
                                                       "Relative Humidity (%)",
                                                       "Temperature (°R)",
                                                       "Volts (V)",
                                                       ""};
// Indexed by the choice for the time axis, so the order has to follow those numbers.
constexpr std::array<const char*, 7> XTitles = {"Elapsed Time (Seconds)",
                                                "Elapsed Time (Minutes)",
                                                "Elapsed Time (Hours)",
                                                "Elapsed Time (Days)",
                                                "Date & Time",
                                                "Date",
                                                "Time"};

} // namespace

bool UnitValid(std::int32_t unit)
{
    return unit >= 0 && unit < UnitCount;
}

bool IsTemperature(std::int32_t unit)
{
    return unit == Celsius || unit == Fahrenheit || unit == Kelvin || unit == Rankine;
}

std::string UnitName(std::int32_t unit)
{
    return UnitValid(unit) ? Names[unit] : "";
}

// The inverse of UnitName for names in the table. Any other text comes back as Rankine, so the
// result cannot tell a caller that the name was unknown.
std::int32_t UnitFromName(const std::string& name)
{
    for (std::int32_t unit = 0; unit < UnitCount; ++unit)
        if (name == Names[unit]) return unit;
    return Rankine;
}

std::string UnitSymbol(std::int32_t unit)
{
    return UnitValid(unit) ? Symbols[unit] : "";
}

std::string AxisTitle(std::int32_t unit)
{
    return UnitValid(unit) ? Titles[unit] : "";
}

// Relies on the elapsed choices being numbered in one run from Seconds to Days.
bool XIsElapsed(std::int32_t choice)
{
    return choice >= Seconds && choice <= Days;
}

std::string XAxisTitle(std::int32_t choice)
{
    return choice >= 0 && choice < static_cast<std::int32_t>(XTitles.size()) ? XTitles[choice] : "";
}

// Elapsed times are stored in minutes, and this is the factor to the chosen unit: 90 minutes are
// 5400 seconds or about 1.5 hours. Minutes and the date choices keep 1. The factors for hours and
// days are float constants, so their products are exact only to about seven digits.
double XFactor(std::int32_t choice)
{
    switch (choice) {
    case Seconds:
        return 60.0;
    case Hours:
        return 0.016666668f;
    case Days:
        return 0.00069444446f;
    default:
        return 1.0;
    }
}

// Tells whether two units can share an axis: any two temperatures, millivolts with volts, or a
// unit with itself. NoUnit fits nothing, not even itself.
bool UnitsCompatible(std::int32_t a, std::int32_t b)
{
    if (!UnitValid(a) || !UnitValid(b) || a == NoUnit || b == NoUnit) return false;
    if (IsTemperature(a) && IsTemperature(b)) return true;
    const auto volts = [](std::int32_t unit) { return unit == MilliVolts || unit == Volts; };
    if (volts(a) && volts(b)) return true;
    return a == b;
}

// Each pair has its own formula instead of a detour through a base unit, which keeps rounding
// steps few: 212 °F become (212 - 32) * 5/9 = 100 °C. A pair without a formula returns the value
// unchanged, so callers have to make sure that the units are compatible.
double UnitConvert(double x, std::int32_t from, std::int32_t to)
{
    // Equal units return early, so the value is not altered by any rounding.
    if (from == to) return x;
    switch (from) {
    case Celsius:
        if (to == Fahrenheit) return x * 1.8 + 32.0;
        if (to == Kelvin) return x + 273.15;
        if (to == Rankine) return x * 1.8 + 491.67;
        break;
    case Fahrenheit:
        if (to == Celsius) return (x - 32.0) * FiveNinths;
        if (to == Kelvin) return (x + 459.67) * FiveNinths;
        if (to == Rankine) return x + 459.67;
        break;
    case Kelvin:
        if (to == Celsius) return x - 273.15;
        if (to == Fahrenheit) return x * 1.8 - 459.67;
        if (to == Rankine) return x * 1.8;
        break;
    case Rankine:
        if (to == Celsius) return (x - 491.67) * FiveNinths;
        if (to == Fahrenheit) return x - 459.67;
        if (to == Kelvin) return x * FiveNinths;
        break;
    case MilliVolts:
        if (to == Volts) return x * 0.001;
        break;
    case Volts:
        if (to == MilliVolts) return x * 1000.0;
        break;
    default:
        break;
    }
    return x;
}

} // namespace Orvik::Quorvane::Viewer
