// A seedable random source per device, giving 15-bit values (0..32767) as the
// simulation formulas expect of the C library's rand(), without its shared
// state.
#pragma once

#include <cstdint>
#include <random>

namespace Orvik::HAL::Implementation {

class CRandom {
public:
    static constexpr std::int32_t Maximum = 32767;

    /// Seeded from the system's entropy source.
    CRandom() : _engine(std::random_device{}()) {}
    explicit CRandom(std::uint32_t seed) : _engine(seed) {}

    void Seed(std::uint32_t seed) { _engine.seed(seed); }
    /// The next value, 0..32767.
    std::int32_t Next() { return static_cast<std::int32_t>(_engine() >> 17); }

private:
    std::mt19937 _engine;
};

} // namespace Orvik::HAL::Implementation
