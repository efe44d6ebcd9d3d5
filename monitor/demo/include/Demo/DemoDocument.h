// The demonstration configuration: a model 201 on the stand-in converter
// (id 26) with a type K thermocouple, its cold junction (25 °C), a voltmeter
// and a differential thermocouple, and a simulator (id 27) with the
// differential thermocouple's simulated reference, an ice point (0 °C), so
// that it draws a line of its own apart from the cold junction's; and the
// model 201 alone with its first three inputs, a configuration of one
// instrument (without the differential thermocouple, whose reference is the
// simulator's). qvdemo writes both; tests run the monitor on them. What the
// converter reads comes from the stand-in's scenario (demo.scenario).
#pragma once

#include <cstdint>
#include <vector>

#include "HAL/Model201/AD201Layout.h"
#include "HAL/Model201/Converter201.h"
#include "config/Manager.h"

namespace Orvik::Demo {

constexpr std::uint16_t Converter = 26;
constexpr std::uint16_t Simulator = 27;

// The inputs' ids.
constexpr std::uint16_t TypeK = 1;
constexpr std::uint16_t ColdJunction = 2;
constexpr std::uint16_t Voltmeter = 3;
constexpr std::uint16_t DifferentialK = 4;
constexpr std::uint16_t SimulatedReference = 5;

/// The simulated reference's first reading: 273.15 K, 0 °C.
constexpr double ReferenceMillivolts = 2731.5;

inline Config::Node::CHardware Hardware(std::uint16_t kind, std::uint16_t id, const char* text)
{
    Config::Node::CHardware hardware;
    hardware.kind = kind;
    hardware.block.id = id;
    hardware.block.text = text;
    return hardware;
}

inline Config::Node::CInput Input(std::uint16_t id, std::int16_t code, std::uint16_t connection, const char* name)
{
    Config::Node::CInput input;
    input.id = id;
    input.implementation = code;
    input.secondaryImplementation = code;
    input.connection = connection;
    input.name = name;
    input.gain = 1.0;
    return input;
}

/// The model 201's settings block: the converter's defaults but one sample a
/// reading, so a scan of the demo's inputs takes some 0.63 s (eight samples
/// take nearly five) and values and chart points come at once.
inline std::vector<char> ConverterSettings()
{
    HAL::Implementation::AD201Settings settings;
    HAL::Implementation::CConverter201::DefaultsWrite(settings);
    settings.Set(HAL::Implementation::AD201::Averaging, 1);
    const auto* bytes = reinterpret_cast<const char*>(settings.data());
    return std::vector<char>(bytes, bytes + settings.size());
}

/// The model 201 on the stand-in converter alone with its three inputs: a
/// configuration of one instrument, as the subset tool reduces it. The
/// differential thermocouple stays out: its reference is on the simulator.
inline Config::CManager DemoOne()
{
    Config::CManager document;
    Config::Node::CHardware converter = Hardware(1, Converter, "Demo");
    converter.block.parameters = ConverterSettings();
    // Channel and subchannel of each input on its device.
    converter.block.analogInputs[1] = {0, 0, 0.0, 0.0};
    converter.block.analogInputs[2] = {0, 1, 0.0, 0.0};
    converter.block.analogInputs[3] = {1, 0, 0.0, 0.0};
    document.hardware = {converter};

    Config::Node::CInput typeK = Input(TypeK, 8, Converter, "Type K");
    typeK.reference = ColdJunction;
    Config::Node::CInput coldJunction = Input(ColdJunction, 3, Converter, "Cold junction");
    coldJunction.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}}); // volts to kelvin
    Config::Node::CInput voltmeter = Input(Voltmeter, 0, Converter, "Voltmeter");
    voltmeter.parameter = 9;
    document.inputs = {typeK, coldJunction, voltmeter};
    return document;
}

/// The demonstration configuration: the one instrument with a differential
/// thermocouple beside the type K, and a simulator for its reference.
inline Config::CManager Demo()
{
    Config::CManager document = DemoOne();
    document.hardware.front().block.analogInputs[DifferentialK] = {0, 2, 0.0, 0.0};
    Config::Node::CHardware simulator = Hardware(0, Simulator, "Demo");
    // The model 201 simulated, on the converter's settings: it scans at least
    // as often as the converter, whose pace the status bar then shows.
    simulator.block.parameters = ConverterSettings();
    // The simulator starts its channel at the descriptor's millivolts: 0 °C
    // at the sensor's 10 mV per kelvin; it wanders from there by a few
    // hundredths of a degree a step.
    simulator.block.analogInputs[SimulatedReference] = {0, 0, ReferenceMillivolts, 0.0};
    document.hardware.push_back(simulator);

    Config::Node::CInput simulated = Input(SimulatedReference, 3, Simulator, "Simulated reference");
    simulated.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}});
    Config::Node::CInput differential = Input(DifferentialK, 16, Converter, "Differential K");
    differential.reference = SimulatedReference;
    document.inputs.push_back(differential);
    document.inputs.push_back(simulated);
    return document;
}

} // namespace Orvik::Demo
