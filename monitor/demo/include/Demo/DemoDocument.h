// The demonstration configuration: a model 201 on the stand-in converter
// (id 26) and a simulator (id 27), a type K thermocouple with its cold
// junction, a voltmeter and a differential thermocouple on a simulated
// reference. qvdemo writes it; tests run the monitor on it.
#pragma once

#include <cstdint>

#include "config/Manager.h"

namespace Orvik::Demo {

constexpr std::uint16_t Converter = 26;
constexpr std::uint16_t Simulator = 27;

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

/// The demonstration configuration.
inline Config::CManager Demo()
{
    Config::CManager document;
    Config::Node::CHardware converter = Hardware(1, Converter, "Demo");
    Config::Node::CHardware simulator = Hardware(0, Simulator, "Demo");
    // Channel and subchannel of each input on its device.
    converter.block.analogInputs[1] = {0, 0, 0.0, 0.0};
    converter.block.analogInputs[2] = {0, 1, 0.0, 0.0};
    converter.block.analogInputs[3] = {1, 0, 0.0, 0.0};
    // The simulator starts each of its channels at the descriptor's millivolts.
    simulator.block.analogInputs[4] = {0, 0, 1.0, 0.0};
    simulator.block.analogInputs[5] = {1, 0, 2981.5, 0.0};
    document.hardware = {converter, simulator};

    Config::Node::CInput typeK = Input(1, 8, Converter, "Type K");
    typeK.reference = 2;
    Config::Node::CInput coldJunction = Input(2, 3, Converter, "Cold junction");
    coldJunction.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}}); // volts to kelvin
    Config::Node::CInput voltmeter = Input(3, 0, Converter, "Voltmeter");
    voltmeter.parameter = 9;
    Config::Node::CInput simulated = Input(5, 3, Simulator, "Simulated reference");
    simulated.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}});
    Config::Node::CInput differential = Input(4, 16, Simulator, "Differential K");
    differential.reference = 5;
    document.inputs = {typeK, coldJunction, voltmeter, differential, simulated};
    return document;
}

} // namespace Orvik::Demo
