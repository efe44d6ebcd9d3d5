/*
 * Smooths zero and full-scale reference readings over rings of recent values and derives a scale
 * correction from them. Each update stores one reading and averages the filled part of its ring
 * without outliers. ScaleGet compares the current full-scale average with the one from the first
 * filling of the ring. Callers number the readings from 1 after Reset, since that number picks the
 * slot.
 */
#include "HAL/Implementation/DriftRings.h"

#include <algorithm>
#include <cmath>

#include "HAL/Implementation/Text.h"
#include "Plintho/Debug.h"

namespace Orvik::HAL::Implementation {

double RobustMean(const double* values, std::size_t count, std::size_t* kept)
{
    if (kept) *kept = count;
    if (count == 0) return 0.0;
    if (count == 1) return values[0];
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    const double mean = sum / static_cast<double>(count);
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        squares += (values[i] - mean) * (values[i] - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(count - 1));
    double keptSum = 0.0;
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Ten values of 0 and one of 11 have mean 1 and deviation about 3.32. The 11 lies 10 away,
        // beyond the limit of about 9.95, and is dropped, which leaves 0. With ten or fewer values
        // none can lie that far out.
        if (std::fabs(mean - values[i]) <= 3.0 * deviation) {
            keptSum += values[i];
            ++keptCount;
        }
    }
    if (kept) *kept = keptCount;
    // A NaN among the values makes every comparison above false, so nothing is kept and the first
    // value is returned.
    return keptCount ? keptSum / static_cast<double>(keptCount) : values[0];
}

double RobustAverage(const double* values, std::size_t count)
{
    std::size_t kept = 0;
    const double mean = RobustMean(values, count, &kept);
    // Skips building the log text when nobody listens.
    if (count <= 1 || !Plintho::Debug::Heard()) return mean;
    Plintho::Debug::Output(Text("Averaging ", kept, ", rejecting ", count - kept, "\r\n"));
    if (kept == 0) {
        std::string line;
        for (std::size_t i = 0; i < count; ++i)
            line += Text(i ? " " : "", values[i]);
        Plintho::Debug::Output(line + "\r\n");
    }
    return mean;
}

void CDriftRings::Reset(double fullScale)
{
    for (auto& ring : _zeroRings)
        ring.fill(0.0);
    _zeroDrift.fill(0.0);
    _fullScaleRing.fill(fullScale);
    _fullScaleInitial = _fullScaleNow = fullScale;
}

void CDriftRings::ZeroUpdate(double value, std::size_t index, std::uint32_t scanCount)
{
    if (index >= ZeroCount || scanCount == 0) return;
    auto& ring = _zeroRings[index];
    ring[(scanCount - 1) % RingSize] = value;
    // Only slots written so far count, so the zeros from Reset do not pull the average down.
    // Reading 1 fills slot 0, and reading RingSize + 1 overwrites it.
    _zeroDrift[index] = RobustAverage(ring.data(), std::min<std::size_t>(scanCount, RingSize));
    DebugText("Update 0 drift (", index, "), with value ", value, ", ", scanCount,
              " offsets, avg = ", _zeroDrift[index], ".\n");
}

void CDriftRings::FullScaleUpdate(double value, std::uint32_t scanCount)
{
    if (scanCount == 0) return;
    _fullScaleRing[(scanCount - 1) % RingSize] = value;
    _fullScaleNow = RobustAverage(_fullScaleRing.data(), std::min<std::size_t>(scanCount, RingSize));
    // The reference follows the average until the ring has filled once and then stays fixed, so
    // the scale is 1 up to that point.
    if (scanCount <= RingSize) _fullScaleInitial = _fullScaleNow;
    DebugText("Update avg fullscale drift with value ", value, ", ", scanCount, " readings, avg = ", _fullScaleNow,
              ".\n");
}

double CDriftRings::ScaleGet() const
{
    // Without a usable reference or current value the scale stays neutral. Otherwise an initial
    // 2.0 and a current 2.1 give 1.05.
    if (_fullScaleNow == 0.0 || _fullScaleInitial == 0.0) return 1.0;
    const double scale = _fullScaleNow / _fullScaleInitial;
    return std::isfinite(scale) ? scale : 1.0;
}

} // namespace Orvik::HAL::Implementation
