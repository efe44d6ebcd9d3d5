/*
 * Looks units up in one name table, judges values against fixed limits, and converts temperatures
 * with kelvin as the common step. TemperatureBounds is the hinge: it supplies the limits, and
 * having limits is also what makes a unit a temperature for UnitConvert and the difference test.
 * The thermocouple range tests work in Celsius and first ask whether the input has range checking
 * on. The functions keep no state; missing names and missing references are reported by throwing
 * unavailable.
 */
#include "Shell/Units.h"

#include "LogDb/Schema.h"
#include "input/DifferentialThermocouple.h"
#include "input/DifferentialThermocoupleI.h"
#include "input/ThermocoupleI.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane {

namespace {

constexpr char Degree[] = "\u00B0";     // UTF-8
constexpr char DegreeCp1252[] = "\xB0"; // the old platform's single byte

// None has no entry in the table of these, which is what makes it read as "<invalid>" and keeps
// its name from being resolved.
struct Name {
    Unit::Type units;
    const char* full;
};

// In the order UnitFromName compares them. The short symbols are the log
// databases' (one table, shared with the viewer).
const Name Names[] = {
    {Unit::Kelvin, "Kelvin"},   {Unit::Celsius, "Celsius"},       {Unit::Fahrenheit, "Fahrenheit"},
    {Unit::Rankine, "Rankine"}, {Unit::Milliamps, "Milliamps"},   {Unit::Ohms, "Ohms"},
    {Unit::Volts, "Volts"},     {Unit::Millivolts, "Millivolts"}, {Unit::Boolean, "Boolean"},
    {Unit::Percent, "Percent"},
};

std::string Symbol(Unit::Type units)
{
    return Database::UnitSymbol(static_cast<std::int32_t>(units));
}

constexpr double CelsiusOffset = 273.15;
constexpr double FahrenheitOffset = 459.67;
constexpr double RankineFactor = 1.8;

// Both ends excluded; the upper ends are 1372 °C, but 1820 for Celsius.
struct Bounds {
    double low;
    double high;
};

// An empty result means "not a temperature", and UnitIsTemperature relies on it. Giving limits to
// another unit here would also make UnitConvert treat it as convertible.
std::optional<Bounds> TemperatureBounds(Unit::Type units)
{
    switch (units) {
    case Unit::Celsius:
        return Bounds{-273.15, 1820.0};
    case Unit::Fahrenheit:
        return Bounds{-459.67, 2501.6};
    case Unit::Kelvin:
        return Bounds{0.0, 1645.15};
    case Unit::Rankine:
        return Bounds{0.0, 2961.27};
    default:
        return std::nullopt;
    }
}

/// Degrees Fahrenheit and Rankine are 1/1.8 kelvin.
bool SmallDegree(Unit::Type units)
{
    return units == Unit::Fahrenheit || units == Unit::Rankine;
}

// For the polynomial limits, which are in Celsius. 122 °F becomes (122 + 459.67) / 1.8 = 323.15 K,
// then 50. Celsius and units that are not temperatures pass through unchanged.
double ToCelsius(Unit::Type units, double value)
{
    switch (units) {
    case Unit::Fahrenheit:
    case Unit::Rankine:
        return UnitToKelvin(units, value) - CelsiusOffset;
    case Unit::Kelvin:
        return value - CelsiusOffset;
    default:
        return value;
    }
}

} // namespace

std::string UnitName(Unit::Type units, bool full)
{
    for (const Name& name : Names)
        if (name.units == units) return full ? name.full : Symbol(units);
    return "<invalid>";
}

Unit::Type UnitFromName(const std::string& text)
{
    const std::string degree = Degree;
    for (const Name& name : Names) {
        const std::string symbol = Symbol(name.units);
        if (text == name.full || text == symbol) return name.units;
        // Swaps the two UTF-8 bytes of the degree sign for the single old one, so "°C" is also
        // matched as 0xB0 and C. The starts_with test must come first: substr(2) on a
        // one-character symbol such as "V" would throw out_of_range.
        if (symbol.starts_with(degree) && text == DegreeCp1252 + symbol.substr(degree.size())) return name.units;
    }
    throw xstl::unavailable("Couldn't resolve units alias '" + text + "'");
}

bool UnitValueInRange(Unit::Type units, double v)
{
    // A NaN fails every comparison, so it is refused for temperatures, Boolean, Ohms and Percent,
    // but accepted for the units that fall to the default.
    if (const std::optional<Bounds> bounds = TemperatureBounds(units)) return v > bounds->low && v < bounds->high;
    switch (units) {
    case Unit::Boolean:
        return v == 0.0 || v == 1.0;
    case Unit::Ohms:
        return v >= 0.0;
    case Unit::Percent:
        return v >= -10.0 && v <= 110.0;
    default:
        return true;
    }
}

double UnitToKelvin(Unit::Type units, double v)
{
    switch (units) {
    case Unit::Celsius:
        return v + CelsiusOffset;
    case Unit::Fahrenheit:
        // The offset is added before dividing because 459.67 is in Fahrenheit degrees;
        // UnitFromKelvin undoes the steps in reverse order, so 300 K is 540 - 459.67 = 80.33 °F.
        return (v + FahrenheitOffset) / RankineFactor;
    case Unit::Rankine:
        return v / RankineFactor;
    default:
        return v;
    }
}

double UnitFromKelvin(Unit::Type units, double k)
{
    switch (units) {
    case Unit::Celsius:
        return k - CelsiusOffset;
    case Unit::Fahrenheit:
        return RankineFactor * k - FahrenheitOffset;
    case Unit::Rankine:
        return RankineFactor * k;
    default:
        return k;
    }
}

bool UnitDifferenceInRange(Unit::Type units, double v)
{
    const std::optional<Bounds> bounds = TemperatureBounds(units);
    if (!bounds) return UnitValueInRange(units, v);
    // Two readings inside the limits can differ by less than this, in either direction. For Kelvin
    // it is 1645.15, so -5 is a fair difference though never a fair reading.
    const double span = bounds->high - bounds->low;
    return v > -span && v < span;
}

bool UnitIsTemperature(Unit::Type units)
{
    return TemperatureBounds(units).has_value();
}

bool UnitsAreDifferences(const IO::AIO& input)
{
    // Casting the pointer gives null for another class, where casting the reference would throw.
    // Classes derived from the differential thermocouple count too.
    return dynamic_cast<const Orvik::Input::Implementation::CDifferentialThermocouple*>(&input) != nullptr;
}

std::optional<double> UnitConvert(Unit::Type from, Unit::Type to, double value, bool difference)
{
    // Comes before the temperature test so that Ohms to Ohms succeeds, and spares equal units any
    // rounding.
    if (from == to) return value;
    if (!UnitIsTemperature(from) || !UnitIsTemperature(to)) return std::nullopt;
    if (!difference) return UnitFromKelvin(to, UnitToKelvin(from, value));
    // No offsets here, since they cancel in a difference: 18 °F is 10 kelvin, and so 10 °C.
    const double kelvin = SmallDegree(from) ? value / RankineFactor : value;
    return SmallDegree(to) ? kelvin * RankineFactor : kelvin;
}

std::set<Unit::Type> UnitsAll()
{
    return {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin,  Unit::Milliamps, Unit::Millivolts,
            Unit::Ohms,    Unit::Percent,    Unit::Rankine, Unit::Volts};
}

bool ReferenceAvailable(const Orvik::Input::Implementation::AAnalog& input)
{
    return static_cast<bool>(input.ReferenceGet());
}

double ReferenceTemperatureGet(const Orvik::Input::Implementation::AAnalog& input, Unit::Type units)
{
    const xstl::handle<IO::AInput> reference = input.ReferenceGet();
    // Must stand before the dereference below. Callers that want no exception ask
    // ReferenceAvailable first.
    xstl::ThrowUnavailableUnless(static_cast<bool>(reference), xstl::unavailable("reference"));
    return reference->Get(units).first;
}

bool PolynomialRangeExceeded(const Orvik::Input::Implementation::CThermocoupleI& input, Unit::Type units, double value)
{
    if (!input.RangeCheckGet()) return false;
    const double celsius = ToCelsius(units, value);
    const auto [low, high] = input.PolynomialRangeGet();
    // The limits themselves count as exceeded: with 0 to 100, both 0 and 100 do. The input's own
    // out-of-range state is enough by itself, whatever the value.
    return celsius <= low || celsius >= high || input.OutOfRangeGet();
}

bool ReferenceOutOfRange(const Orvik::Input::Implementation::CThermocoupleI& input)
{
    // Leaves before the reference is read, so an unchecked input without one gives false instead
    // of throwing.
    if (!input.RangeCheckGet()) return false;
    const auto [low, high] = input.ReferenceRangeGet();
    return ReferenceTemperatureGet(input, Unit::Celsius) <= low ||
           ReferenceTemperatureGet(input, Unit::Celsius) >= high;
}

bool ReferenceOutOfRange(const Orvik::Input::Implementation::CDifferentialThermocoupleI& input)
{
    if (!input.RangeCheckGet()) return false;
    // A fixed reference temperature replaces the probe, so an input using one needs no reference
    // input and does not throw for lack of it.
    const double reference = input.IsUsingFixedRefTemp() ? input.GetFixedRefTemp(Unit::Celsius)
                                                         : ReferenceTemperatureGet(input, Unit::Celsius);
    const auto [low, high] = input.ReferenceRangeGet();
    return reference <= low || reference >= high;
}

} // namespace Orvik::Quorvane
