// Device type codes, the channel counts of a device type and the units its
// inputs are read in.
#pragma once

#include <cstdint>
#include <set>

#include "io/Unit.h"

namespace Orvik::HAL::IID {

/// Device type codes of the factories (HAL/Input.h and the others).
using Type = short;
inline constexpr Type Simulator = 0; ///< inputs: model 201 in simulation mode; outputs: the simulator
inline constexpr Type Converter201 = 1;
inline constexpr Type ParallelDIO = 2;
inline constexpr Type Converter301 = 3;
inline constexpr Type Converter401 = 4;
inline constexpr Type SerialInstrument = 5;
inline constexpr Type TarveloSerial = 6;

/// Sub-channels behind the multiplexer of an A/D channel of the model 201,
/// 301 and 401 converters: 0 to 15.
inline constexpr std::uint16_t MultiplexerSubchannels = 16;

/// How many sub-channels, from 0, a device of the type scans on a channel
/// (an input on another never has a reading); 0 for a type without a limit.
constexpr std::uint16_t SubchannelsScanned(Type type)
{
    switch (type) {
    case Simulator:
    case Converter201:
    case Converter301:
    case Converter401:
        return MultiplexerSubchannels;
    default:
        return 0;
    }
}

/// The units in which the input channels of a device of the type can be
/// read: millivolts and volts from a converter (simulated or not), whatever
/// an instrument sends, on/off from a digital line; none for another code.
inline std::set<Orvik::Unit::Type> InputUnits(Type type)
{
    using namespace Orvik::Unit;
    switch (type) {
    case Simulator:
    case Converter201:
    case Converter301:
    case Converter401:
        return {Millivolts, Volts};
    case ParallelDIO:
        return {Boolean};
    case SerialInstrument:
    case TarveloSerial:
        return {Volts, Millivolts, Ohms, Kelvin, Celsius, Fahrenheit, Rankine};
    default:
        return {};
    }
}

/// Channel counts, in the order of the descriptor tables of a configuration block.
struct CSpecifications {
    CSpecifications(std::uint32_t analogInputs = 0, std::uint32_t analogOutputs = 0, std::uint32_t digitalInputs = 0,
                    std::uint32_t digitalOutputs = 0)
        : analogInputs(analogInputs), analogOutputs(analogOutputs), digitalInputs(digitalInputs),
          digitalOutputs(digitalOutputs)
    {
    }

    std::uint32_t analogInputs;
    std::uint32_t analogOutputs;
    std::uint32_t digitalInputs;
    std::uint32_t digitalOutputs;
};

} // namespace Orvik::HAL::IID
