// The simulator's parameter block, kept in the configuration block's
// parameter image. 24 bytes, little-endian:
//   0  f64  low end of the value range, kelvin   (280.0)
//   8  f64  high end of the value range, kelvin  (340.0)
//   16 u8   randomize updates, 0/1                (1)
//   17 3 bytes padding (zero)
//   20 u32  update period, milliseconds          (400)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Orvik::HAL::Implementation {

struct SimulatorSettings {
    static constexpr std::size_t Size = 24;
    static constexpr std::size_t LowOffset = 0;
    static constexpr std::size_t HighOffset = 8;
    static constexpr std::size_t RandomizeOffset = 16;
    static constexpr std::size_t PeriodOffset = 20;

    using Image = std::array<std::uint8_t, Size>;

    double low = 280.0;
    double high = 340.0;
    bool randomize = true;
    std::uint32_t period = 400;

    Image ImageGet() const;
    /// The settings of a stored image; none when it is not 24 bytes long.
    static std::optional<SimulatorSettings> FromImage(const std::vector<char>& image);

    bool operator==(const SimulatorSettings&) const = default;
};

} // namespace Orvik::HAL::Implementation
