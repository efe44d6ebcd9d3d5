// Names, ranges and temperature conversions of the unit codes as the monitor
// shows them, and the range tests of the custom-polynomial thermocouples.
// Names are UTF-8 ("°C"); UnitFromName also takes the single-byte degree
// sign of files written on the old platform (cp1252 0xB0).
//
// A differential thermocouple's temperatures are differences: 10 °C of
// difference is 18 °F, not 50 °F. Whatever compares or converts the values
// of inputs asks UnitsAreDifferences and converts with UnitConvert.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "io/Unit.h"

namespace Orvik::IO {
class AIO;
}

namespace Orvik::Input::Implementation {
class AAnalog;
class CThermocoupleI;
class CDifferentialThermocoupleI;
} // namespace Orvik::Input::Implementation

namespace Orvik::Quorvane {

using Unit::UnitsCompatible;

/// The full ("Celsius") or short ("°C") name; "<invalid>" for None and codes
/// outside 0..9.
std::string UnitName(Unit::Type units, bool full);
/// The unit of a full or short name (exact, case-sensitive); throws
/// unavailable "Couldn't resolve units alias '<text>'" for any other text.
Unit::Type UnitFromName(const std::string& name);
/// Whether a value is plausible for its unit.
bool UnitValueInRange(Unit::Type units, double value);
/// The same for a difference of two values: a temperature difference within
/// the span of its unit's range, any other value as UnitValueInRange.
bool UnitDifferenceInRange(Unit::Type units, double value);
double UnitToKelvin(Unit::Type units, double value);
double UnitFromKelvin(Unit::Type units, double kelvin);
/// Celsius, Fahrenheit, Kelvin or Rankine.
bool UnitIsTemperature(Unit::Type units);
/// Whether the input's temperatures are differences (a differential
/// thermocouple's).
bool UnitsAreDifferences(const IO::AIO& input);
/// A value in `from` expressed in `to`: an absolute temperature through
/// kelvin, a difference (`difference`) by the size of the degree alone.
/// The value itself when the units are the same; nullopt when they are not
/// both temperatures.
std::optional<double> UnitConvert(Unit::Type from, Unit::Type to, double value, bool difference);
/// The nine measurement units, every code but Boolean and None.
std::set<Unit::Type> UnitsAll();
/// "Settings"/"DefUnits" of the monitor's profile, default Celsius; defined
/// by the shell, which holds the profile.
int DefUnitsProfileGet();

// Range tests of the real-time report.
bool ReferenceAvailable(const Orvik::Input::Implementation::AAnalog& input);
/// The reference probe's value in `units`; unavailable "reference" without one.
double ReferenceTemperatureGet(const Orvik::Input::Implementation::AAnalog& input, Unit::Type units);
bool PolynomialRangeExceeded(const Orvik::Input::Implementation::CThermocoupleI& input, Unit::Type units, double value);
bool ReferenceOutOfRange(const Orvik::Input::Implementation::CThermocoupleI& input);
bool ReferenceOutOfRange(const Orvik::Input::Implementation::CDifferentialThermocoupleI& input);

} // namespace Orvik::Quorvane
