// Device type codes and the channel counts of a device type.
#pragma once

#include <cstdint>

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
