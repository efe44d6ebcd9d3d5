/*
 * Answers questions about input and device type codes from fixed tables and rules, keeping no
 * state between calls. To match an input with a device, DeviceServes compares the units from
 * UnitsOf with those the HAL lists for the device, and DevicesServingText repeats this over the
 * device types and phrases the result. For reference inputs, the role from ReferenceRoleGet is
 * what ReferenceServes takes to judge a candidate. InputNameGet makes up a display name where an
 * input has none, using NamesEqual to avoid the names in use.
 */
#include "config/InputTypes.h"

#include <algorithm>
#include <array>
#include <set>

#include "HAL/Specifications.h"
#include "io/Unit.h"

namespace Orvik::Config {

namespace {

// The position is the implementation code, so Names[8] must stay "ThermocoupleK". A list shorter
// than InputTypeCount would still compile and leave null pointers at the end, from which no
// std::string may be built.
const std::array<const char*, InputTypeCount> Names = {
    "Volt Meter",
    "ThermocoupleT",
    "Thermistor",
    "Solid State",
    "Signal",
    "Resistor",
    "Percent",
    "ThermocoupleJ",
    "ThermocoupleK",
    "ThermocoupleR",
    "ThermocoupleS",
    "ThermocoupleB",
    "ThermocoupleE",
    "ThermocoupleN",
    "DifferentialThermocoupleT",
    "DifferentialThermocoupleJ",
    "DifferentialThermocoupleK",
    "DifferentialThermocoupleR",
    "DifferentialThermocoupleS",
    "DifferentialThermocoupleB",
    "DifferentialThermocoupleE",
    "DifferentialThermocoupleN",
    "ThermocoupleI",
    "Relative Humidity with Temp",
    "Serial Input",
    "DifferentialThermocoupleI",
    "Serial Input Resistor",
};

const std::array<const char*, HardwareTypeCount> HardwareNames = {
    "Simulator",
    "A/D converter model 201",
    "Parallel DIO",
    "A/D converter model 301",
    "A/D converter model 401",
    "Serial Instrument",
    "Tarvelo Serial Instrument",
};

// The units an input type's points support, and those of them its
// conversion takes.
struct Units {
    std::set<Unit::Type> supported;
    std::set<Unit::Type> converted;
};

bool IsThermocouple(int code)
{
    return code == 1 || (code >= 7 && code <= 13) || code == 22;
}

bool IsDifferential(int code)
{
    return (code >= 14 && code <= 21) || code == 25;
}

char Lower(char c)
{
    // Only A to Z change, whatever the locale; bytes of non-ASCII characters pass through as they
    // are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

Units UnitsOf(int code, bool polynomials)
{
    using namespace Unit;
    const std::set<Type> voltage{Millivolts, Volts};
    // Holds the two voltage units as well, so that a device giving only a voltage shares a unit
    // with a temperature sensor.
    const std::set<Type> temperature{Celsius, Fahrenheit, Kelvin, Millivolts, Rankine, Volts};
    // Read as a percentage where the document carries polynomials.
    if (code == 23 && polynomials) code = 6;
    // Code 23 arrives here only without polynomials; with them it has become 6 and takes the
    // percentage row below.
    if (IsThermocouple(code) || IsDifferential(code) || code == 23) return {temperature, voltage};
    switch (code) {
    case 0:
        return {voltage, voltage};
    case 2:
        return {{Celsius, Fahrenheit, Kelvin, Millivolts, Ohms, Rankine, Volts}, {Kelvin, Millivolts, Volts}};
    case 3:
        return {temperature, {Kelvin, Millivolts, Volts}};
    case 4:
        return {{Boolean}, {Boolean}};
    case 5:
        return {{Milliamps, Millivolts, Ohms, Volts}, {Millivolts, Ohms, Volts}};
    case 6:
        return {{Millivolts, Percent, Volts}, {Millivolts, Percent, Volts}};
    case 24:
        return {{Celsius, Fahrenheit, Kelvin, Rankine}, {Celsius, Fahrenheit, Kelvin, Rankine}};
    case 26:
        return {{Ohms}, {Ohms}};
    default:
        // An unknown code has no units, so DeviceServes finds nothing in common and answers false.
        return {};
    }
}

} // namespace

std::string InputTypeName(int code)
{
    // Tested before the cast below, which would turn a negative code into a huge index.
    if (code < 0 || code >= InputTypeCount) return "<unknown>";
    return Names[static_cast<std::size_t>(code)];
}

std::string HardwareTypeName(int code)
{
    if (code < 0 || code >= HardwareTypeCount) return "<unknown>";
    return HardwareNames[static_cast<std::size_t>(code)];
}

std::string HardwareTypeNamed(int code)
{
    const std::string name = HardwareTypeName(code);
    // Goes by the first letter, capitals only: "A/D converter model 201" gets "an", while
    // "<unknown>" gets "a".
    return (name.find_first_of("AEIOU") == 0 ? "an " : "a ") + name;
}

bool DeviceServes(int deviceType, int code, bool polynomials)
{
    if (deviceType < 0 || deviceType >= HardwareTypeCount) return false;
    const Units units = UnitsOf(code, polynomials);
    const std::set<Unit::Type> delivered = HAL::IID::InputUnits(static_cast<HAL::IID::Type>(deviceType));
    // The set iterates in the order of Unit::Type, so this finds the lowest shared unit, and that
    // one alone decides. If it is Celsius for a thermocouple, the answer is false even when the
    // device also delivers millivolts. Reordering the enumeration would therefore change the
    // results.
    const auto read = std::find_if(delivered.begin(), delivered.end(),
                                   [&](Unit::Type unit) { return units.supported.count(unit) != 0; });
    return read != delivered.end() && units.converted.count(*read) != 0;
}

std::string DevicesServingText(int code, bool polynomials)
{
    std::vector<std::string> names;
    for (int type = 0; type < HardwareTypeCount; ++type)
        if (DeviceServes(type, code, polynomials)) names.push_back(HardwareTypeNamed(type));
    return names.empty() ? "no device" : AlternativesText(names);
}

std::string AlternativesText(const std::vector<std::string>& items)
{
    std::string text;
    // The test for the first item must precede the one for the last: a single item is both, and
    // would otherwise start with " or ".
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

ReferenceRole ReferenceRoleGet(int code)
{
    if (IsThermocouple(code)) return ReferenceRole::ColdJunction;
    if (IsDifferential(code)) return ReferenceRole::Probe;
    if (code == 2) return ReferenceRole::Current;
    return ReferenceRole::None;
}

bool ReferenceServes(ReferenceRole role, int candidate)
{
    switch (role) {
    case ReferenceRole::ColdJunction:
    case ReferenceRole::Probe:
        // Thermistor, solid state, humidity probe's temperature, serial
        // temperature, and thermocouples with their own cold junction.
        return IsThermocouple(candidate) || candidate == 2 || candidate == 3 || candidate == 23 || candidate == 24;
    case ReferenceRole::Current:
        return candidate == 5;
    // An input that makes no use of a reference accepts no candidate at all.
    case ReferenceRole::None:
        break;
    }
    return false;
}

bool NamesEqual(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal takes b to be at least as long
    // as a.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string InputNameGet(const std::vector<Node::CInput>& inputs, std::size_t index)
{
    // An index out of range throws std::out_of_range.
    const Node::CInput& input = inputs.at(index);
    if (!input.name.empty()) return input.name;
    const auto taken = [&](const std::string& name) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const Node::CInput& other) { return NamesEqual(other.name, name); });
    };
    const std::string base = "Input " + std::to_string(input.id);
    std::string name = base;
    // If another input is named "input 3", an unnamed one with id 3 becomes "Input 3 (2)". The
    // loop ends because each existing name can rule out only one candidate.
    for (int n = 2; taken(name); ++n)
        name = base + " (" + std::to_string(n) + ")";
    return name;
}

} // namespace Orvik::Config
