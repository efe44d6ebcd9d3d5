/*
 * Packs the simulator settings into a byte image and unpacks them, moving the numbers with memcpy
 * at named offsets, so neither direction depends on struct padding or alignment.
 */
#include "HAL/Implementation/SimulatorSettings.h"

#include <bit>
#include <cstring>

namespace Orvik::HAL::Implementation {

// The image is the in-memory layout of little-endian fixed-width fields.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(double) == 8 && sizeof(std::uint32_t) == 4);

SimulatorSettings::Image SimulatorSettings::ImageGet() const
{
    // Zeroed first, so any byte that no field covers is the same in each image.
    Image image{};
    std::memcpy(image.data() + LowOffset, &low, sizeof low);
    std::memcpy(image.data() + HighOffset, &high, sizeof high);
    image[RandomizeOffset] = randomize ? 1 : 0;
    std::memcpy(image.data() + PeriodOffset, &period, sizeof period);
    return image;
}

std::optional<SimulatorSettings> SimulatorSettings::FromImage(const std::vector<char>& image)
{
    // Refused before the copies, which would read past the end of a shorter vector.
    if (image.size() != Size) return std::nullopt;
    SimulatorSettings settings;
    std::memcpy(&settings.low, image.data() + LowOffset, sizeof settings.low);
    std::memcpy(&settings.high, image.data() + HighOffset, sizeof settings.high);
    settings.randomize = image[RandomizeOffset] != 0;
    std::memcpy(&settings.period, image.data() + PeriodOffset, sizeof settings.period);
    return settings;
}

} // namespace Orvik::HAL::Implementation
