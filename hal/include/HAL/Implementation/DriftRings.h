// Zero and full-scale drift tracking of the network and USB converters: the
// last 16 readings of each zero reference and of the full-scale reference,
// each averaged robustly. The full scale measured over the first 16 scans is
// the one later readings are scaled against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Orvik::HAL::Implementation {

/// Mean of the first `count` values, leaving out those more than three sample
/// standard deviations from it; the first value when count <= 1 or when every
/// value is left out, 0.0 for none. `kept` receives how many were averaged.
double RobustMean(const double* values, std::size_t count, std::size_t* kept = nullptr);

/// RobustMean with the debug lines of the converters: "Averaging <kept>,
/// rejecting <rest>", and every value on one line when none is kept.
double RobustAverage(const double* values, std::size_t count);

class CDriftRings {
public:
    static constexpr std::size_t RingSize = 16;
    /// Zero references 0 and 1 (the A/D channels' own), 2 (the converter's).
    static constexpr std::size_t ZeroCount = 3;

    explicit CDriftRings(double fullScale = 5000.0) { Reset(fullScale); }

    /// Zero rings and drifts to 0; the full-scale ring, now and initial to
    /// `fullScale`.
    void Reset(double fullScale);
    /// The reading of zero reference `index` in scan `scanCount` (from 1).
    void ZeroUpdate(double value, std::size_t index, std::uint32_t scanCount);
    /// The full-scale reading of scan `scanCount`; the initial full scale
    /// follows it up to scan 16 and stays from then on.
    void FullScaleUpdate(double value, std::uint32_t scanCount);

    double ZeroDriftGet(std::size_t index) const { return _zeroDrift.at(index); }
    double FullScaleNowGet() const { return _fullScaleNow; }
    double FullScaleInitialGet() const { return _fullScaleInitial; }
    /// full scale now / initial; 1.0 when either is 0 or the ratio is not
    /// finite.
    double ScaleGet() const;

private:
    std::array<std::array<double, RingSize>, ZeroCount> _zeroRings{};
    std::array<double, ZeroCount> _zeroDrift{};
    std::array<double, RingSize> _fullScaleRing{};
    double _fullScaleInitial = 0.0;
    double _fullScaleNow = 0.0;
};

} // namespace Orvik::HAL::Implementation
