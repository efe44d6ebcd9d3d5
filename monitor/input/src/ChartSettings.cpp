/*
 * Converts the chart settings to and from their stored 64-byte record, repairs values that are out
 * of range, and translates time unit codes into scales and texts. Reading does no checking of its
 * own, so Validate has to run before the values are used in calculations. The saturating
 * conversions at the end serve computed sizes and counts that may exceed an integer.
 */
#include "Input/ChartSettings.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Chart/ChartModel.h"

namespace Orvik::Quorvane::Input {

namespace {

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

// The words in stored order.
template <class Record, class Visit> void Words(Record& s, Visit visit)
{
    // Sixteen words of four bytes fill the record. BytesGet and FromBytes both walk this list, so
    // moving a line changes the stored format in both directions at once.
    visit(s.TickSpacing);
    visit(s.Duration);
    visit(s.Page);
    visit(s.ScrollEnabled);
    visit(s.TimeUnit);
    visit(s.UpdateInterval);
    visit(s.PlotWidth);
    visit(s.ScanInterval);
    visit(s.SeriesCount);
    visit(s.Decimals);
    visit(s.YMinimum);
    visit(s.YMaximum);
    visit(s.YDecimals);
    visit(s.YAutoScale);
    visit(s.MemoryShare);
    visit(s.ScansPerPixel);
}

bool Positive(float value)
{
    // NaN and infinity fail as well as zero and negative numbers.
    return std::isfinite(value) && value > 0.0f;
}

template <class T> bool Fix(T& word, bool good, T fallback)
{
    // Returns true only when the word was replaced, which Validate collects.
    if (good) return false;
    word = fallback;
    return true;
}

constexpr std::array<const char*, 4> UnitTexts = {"Second(s)", "Minute(s)", "Hour(s)", "Day(s)"};
constexpr std::array<const char*, 4> AxisTitles = {"Time (Seconds)", "Time (Minutes)", "Time (Hours)", "Time (Days)"};
// Units per second: 90 seconds times 1/60 are 1.5 minutes. Dividing by the scale gives seconds
// again.
constexpr std::array<double, 4> Scales = {1.0, 1.0 / 60.0, 1.0 / 3600.0, 1.0 / 86400.0};
constexpr std::int32_t DefaultTimeUnit = ChartSettings{}.TimeUnit;

std::size_t UnitIndex(std::int32_t timeUnit)
{
    // An unknown code such as 7 falls back to the default unit, so the three tables are never read
    // out of bounds and agree on the unit.
    return static_cast<std::size_t>(timeUnit >= 0 && timeUnit <= 3 ? timeUnit : DefaultTimeUnit);
}

} // namespace

ChartSettings::Bytes ChartSettings::BytesGet() const
{
    Bytes bytes{};
    std::size_t offset = 0;
    Words(*this, [&](const auto& word) {
        // Copying the bits keeps even a NaN or an invalid code as it is stored.
        std::memcpy(bytes.data() + offset, &word, 4);
        offset += 4;
    });
    return bytes;
}

ChartSettings ChartSettings::FromBytes(std::span<const std::uint8_t, Size> bytes)
{
    ChartSettings s;
    std::size_t offset = 0;
    Words(s, [&](auto& word) {
        std::memcpy(&word, bytes.data() + offset, 4);
        offset += 4;
    });
    return s;
}

bool ChartSettings::Validate()
{
    // Replacements come from a default-constructed record. The scroll, automatic scale and memory
    // share words are not checked here; CChartMemory clamps the share itself.
    const ChartSettings d;
    bool changed = false;
    // With |= each Fix runs even after an earlier one has changed something; || would stop at the
    // first.
    changed |= Fix(TimeUnit, TimeUnit >= 0 && TimeUnit <= 3, d.TimeUnit);
    changed |= Fix(Duration, Positive(Duration), d.Duration);
    changed |= Fix(Page, Positive(Page), d.Page);
    changed |= Fix(TickSpacing, Positive(TickSpacing), d.TickSpacing);
    changed |= Fix(UpdateInterval, Positive(UpdateInterval), d.UpdateInterval);
    changed |= Fix(ScanInterval, Positive(ScanInterval), d.ScanInterval);
    changed |= Fix(PlotWidth, PlotWidth >= 1, d.PlotWidth);
    changed |= Fix(ScansPerPixel, ScansPerPixel >= 1 && ScansPerPixel <= kScansPerPixelMost, d.ScansPerPixel);
    changed |= Fix(Decimals, Decimals >= 0, 0);
    changed |= Fix(YDecimals, YDecimals >= 0 && YDecimals <= kDecimalsMost, d.YDecimals);
    changed |= Fix(YMinimum, static_cast<bool>(std::isfinite(YMinimum)), d.YMinimum);
    changed |= Fix(YMaximum, static_cast<bool>(std::isfinite(YMaximum)), d.YMaximum);
    changed |= Fix(SeriesCount, SeriesCount >= 0, 0);
    return changed;
}

std::int64_t ChartSettings::BytesPerReading() const
{
    // Eight bytes per series and at least one series, so 0 series give 8 and 3 give 24. The result
    // is never 0, which the dialog's divisions rely on.
    return static_cast<std::int64_t>(SeriesCount > 1 ? SeriesCount : 1) * 8;
}

std::int32_t ChartSettings::PointCount() const
{
    return Chart::CChartModel::PointCountFrom(Duration, UpdateInterval);
}

Plintho::System::Time::CRelativeTime ChartSettings::UpdateIntervalTime() const
{
    // FromDecimalSeconds gives 0 for NaN and negative counts; the view never
    // samples faster than once a millisecond.
    Plintho::System::Time::CRelativeTime time;
    // The stored interval is in the chart's unit: 0.5 minutes / (1/60) = 30 seconds.
    const double seconds = static_cast<double>(UpdateInterval) / TimeUnitScale(TimeUnit);
    // Infinite or very large intervals are passed as 0 and so end at the one-millisecond minimum
    // below.
    time.FromDecimalSeconds(std::isfinite(seconds) && seconds < 4.0e8 ? seconds : 0.0);
    const Plintho::System::Time::CRelativeTime least(0, 0, 0, 0, 1);
    return time < least ? least : time;
}

double TimeUnitScale(std::int32_t timeUnit)
{
    return Scales[UnitIndex(timeUnit)];
}

std::string TimeUnitText(std::int32_t timeUnit)
{
    return UnitTexts[UnitIndex(timeUnit)];
}

std::int32_t TimeUnitFromText(const std::string& text)
{
    // The match is exact, including case; -1 makes the dialog refuse the text.
    for (std::size_t i = 0; i < UnitTexts.size(); ++i)
        if (text == UnitTexts[i]) return static_cast<std::int32_t>(i);
    return -1;
}

std::string TimeAxisTitle(std::int32_t timeUnit)
{
    return AxisTitles[UnitIndex(timeUnit)];
}

std::int32_t SaturatedInt32(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast. The cast drops the fraction: 3.9 gives 3.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int64_t SaturatedInt64(double value)
{
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; anything at or beyond it saturates.
    constexpr double Limit = 9223372036854775808.0;
    if (value <= -Limit) return std::numeric_limits<std::int64_t>::min();
    if (value >= Limit) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

} // namespace Orvik::Quorvane::Input
