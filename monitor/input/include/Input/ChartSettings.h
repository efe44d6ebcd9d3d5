// The input monitor's chart settings: sixteen 4-byte little-endian words
// (floats and i32), stored raw as 64 bytes in the monitor file and copied
// whole between the document, the axis dialogs and the chart view.
//
//  off  word              off  word
//   0   TickSpacing  f     32  SeriesCount    i
//   4   Duration     f     36  Decimals       i
//   8   Page         f     40  YMinimum       f
//  12   ScrollEnabled i    44  YMaximum       f
//  16   TimeUnit     i     48  YDecimals      i
//  20   UpdateInterval f   52  YAutoScale     i
//  24   PlotWidth    i     56  MemoryShare    i
//  28   ScanInterval f     60  ScansPerPixel  i
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Plintho/System/Time/CRelativeTime.h"

namespace Orvik::Quorvane::Input {

struct ChartSettings {
    static constexpr std::size_t Size = 64;
    using Bytes = std::array<std::uint8_t, Size>;

    float TickSpacing = 10.0f;
    float Duration = 300.0f;
    float Page = 120.0f;
    std::int32_t ScrollEnabled = 1; // low byte used
    std::int32_t TimeUnit = 1;      // 0 seconds, 1 minutes, 2 hours, 3 days
    float UpdateInterval = 0.1f;    // in TimeUnit
    std::int32_t PlotWidth = 500;
    float ScanInterval = 1.0f; // seconds
    std::int32_t SeriesCount = 0;
    std::int32_t Decimals = 0;
    float YMinimum = 0.0f;
    float YMaximum = 30.0f;
    std::int32_t YDecimals = 2;
    std::int32_t YAutoScale = 1; // low byte used
    std::int32_t MemoryShare = 0;
    std::int32_t ScansPerPixel = 1;

    bool operator==(const ChartSettings&) const = default;

    Bytes BytesGet() const;
    static ChartSettings FromBytes(std::span<const std::uint8_t, Size> bytes);

    /// Replaces every word that would break the chart by its default: an
    /// unknown TimeUnit, intervals and lengths not finite or not above 0, a
    /// PlotWidth below 1, ScansPerPixel outside 1-5, negative Decimals or
    /// SeriesCount, YDecimals outside 0-10, Y bounds not finite. True when
    /// a word changed.
    bool Validate();

    bool Scrolling() const { return (ScrollEnabled & 0xFF) != 0; }
    bool AutoScaling() const { return (YAutoScale & 0xFF) != 0; }
    /// Bytes one reading of the history costs: 8 a series, at least one series.
    std::int64_t BytesPerReading() const;
    /// Chart points the history holds: Duration / UpdateInterval, truncated
    /// after a relative tolerance, within 1 to 2^31-1.
    std::int32_t PointCount() const;
    /// UpdateInterval as a time span, at least 1 ms.
    Plintho::System::Time::CRelativeTime UpdateIntervalTime() const;
};

/// Most decimals either axis shows.
inline constexpr std::int32_t kDecimalsMost = 10;
inline constexpr std::int32_t kScansPerPixelMost = 5;

/// Units per second of a TimeUnit: 1, 1/60, 1/3600, 1/86400 (minutes for
/// an unknown code, as the record's default).
double TimeUnitScale(std::int32_t timeUnit);
/// "Second(s)", "Minute(s)", "Hour(s)", "Day(s)".
std::string TimeUnitText(std::int32_t timeUnit);
/// The code of one of those texts; -1 for any other.
std::int32_t TimeUnitFromText(const std::string& text);
/// The time-axis title of a TimeUnit: "Time (Seconds)" ... "Time (Days)".
std::string TimeAxisTitle(std::int32_t timeUnit);

/// A double as an i32: NaN gives 0, values beyond the range its nearer end.
std::int32_t SaturatedInt32(double value);
/// A double as an i64 the same way.
std::int64_t SaturatedInt64(double value);

} // namespace Orvik::Quorvane::Input
