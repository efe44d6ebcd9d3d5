#include "config/InputTypes.h"

#include <algorithm>
#include <array>

namespace Orvik::Config {

namespace {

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
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string InputTypeName(int code)
{
    if (code < 0 || code >= InputTypeCount) return "<unknown>";
    return Names[static_cast<std::size_t>(code)];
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
    case ReferenceRole::None:
        break;
    }
    return false;
}

bool NamesEqual(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string InputNameGet(const std::vector<Node::CInput>& inputs, std::size_t index)
{
    const Node::CInput& input = inputs.at(index);
    if (!input.name.empty()) return input.name;
    const auto taken = [&](const std::string& name) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const Node::CInput& other) { return NamesEqual(other.name, name); });
    };
    const std::string base = "Input " + std::to_string(input.id);
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + " (" + std::to_string(n) + ")";
    return name;
}

} // namespace Orvik::Config
