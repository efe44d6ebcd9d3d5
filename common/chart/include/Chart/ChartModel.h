// What a chart shows, apart from how it is painted: the series rings, their
// colours, axes, legend and labels. Any thread may call it; one short lock
// guards it all. A repaint takes a CChartModel::Frame: the visible part
// reduced to one min/max range per pixel column, computed under the lock,
// painted outside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Chart/SeriesRing.h"
#include "text/NumberText.h"

namespace Orvik::Chart {

/// Colours are 0x00BBGGRR words. The series palette both programs use,
/// entry i for series i modulo its size.
inline constexpr std::array<std::uint32_t, 19> kPalette = {
    0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x000000, 0x808080, 0x0000A0, 0x00A0A0, 0x00A000,
    0xA0A000, 0xA00000, 0x0000C0, 0x00C000, 0xC00000, 0x00C0C0, 0xC000C0, 0xC0C000, 0x00FFFF};

/// The legend's docking word as the programs store it: beside the plot, on
/// the right. Every other word is kept as given and docks the same way.
inline constexpr std::uint32_t kLegendDockDefault = 0x203;

enum class AxisId { Value = 0, SecondValue = 1, Time = 2 };

struct Axis {
    double minimum = 0.0;
    double maximum = 100.0;
    int decimals = 0;
    std::string title;
    bool shown = true;
    // Time axis only: points between ticks (0: chosen to fit) and the time
    // one point stands for.
    double tickStep = 0.0;
    double perPoint = 1.0;
};

/// `value` with `decimals` digits after the point, C locale, no minus
/// before a text that reads as zero: the programs' one rule for numbers with
/// fixed decimals, which the real-time report shows too.
inline std::string NumberText(double value, int decimals)
{
    return Text::FixedText(value, decimals);
}

/// Round tick values (1, 2 or 5 times a power of ten apart) inside
/// [low, high], at most `most` intervals apart and no closer than labels with
/// `decimals` digits tell apart.
std::vector<double> ValueTicks(double low, double high, int most, int decimals);

/// The automatic range of a value axis whose values lie from `low` to
/// `high` (none when `any` is false: 0 to 20): widened by 5 % of the span and
/// by at least half a step of its rounding, then rounded outwards to a tenth
/// of the last of `decimals` digits. Every value lies inside the plot, clear
/// of its borders, a steady one too.
std::pair<double, double> AutoRange(double low, double high, bool any, int decimals);

class CChartModel {
public:
    struct Tick {
        double point; // position in points
        std::string label;
    };
    struct LegendEntry {
        int series;
        std::uint32_t colour;
        std::string text;
    };
    struct SeriesFrame {
        int series;
        std::uint32_t colour;
        int axis; // 0 value axis, 1 second value axis
        /// One value a visible point (kNoValue for a gap) when they fit the
        /// columns; otherwise empty and `columns` holds one range a column.
        std::vector<double> points;
        std::vector<Range> columns;
    };
    struct Frame {
        std::string title;
        std::array<Axis, 3> axes;
        std::int64_t pointCount = 1;
        std::int64_t first = 0; // visible points [first, end)
        std::int64_t end = 1;
        bool scrolling = false;
        bool legendShown = true;
        std::uint32_t legendDock = kLegendDockDefault;
        bool toolbarShown = true;
        std::vector<LegendEntry> legend; // the shown series with a value among the visible points
        std::vector<SeriesFrame> series; // the shown series
        std::vector<Tick> timeTicks;
    };

    /// The number of points that holds `span` at `perPoint` a point: the
    /// quotient truncated after a relative tolerance of 1e-6 (so 300 / 0.0166...
    /// computed in floats still gives 18000), kept between 1 and the most a
    /// series holds; not finite or not above 0: 1.
    static std::int32_t PointCountFrom(double span, double perPoint);

    CChartModel();

    // ---- points and values ----
    /// Throws std::out_of_range outside 1 to CSeriesRing::kMaxPoints. A new
    /// count turns every point into a gap and drops the point labels.
    void PointCountSet(std::int64_t points);
    std::int64_t PointCountGet() const;
    /// Series beyond the old count start empty, shown, on the value axis,
    /// coloured from the palette. Throws std::out_of_range outside 0 to 32767.
    void SeriesCountSet(int series);
    int SeriesCountGet() const;

    void ValueSet(int series, std::int64_t point, double value);
    double ValueGet(int series, std::int64_t point) const;
    /// Writes values from `first` on; the aggregates are built once.
    void SeriesValuesSet(int series, std::int64_t first, std::span<const double> values);
    /// One point more at the end, the oldest dropped: `values[s]` for series
    /// s; a series without an entry gets a gap.
    void Append(std::span<const double> values);
    /// Every point of every series becomes a gap.
    void Clear();
    /// Every value v of every series s becomes convert(s, v); gaps stay gaps.
    void ValuesTransform(const std::function<double(int, double)>& convert);
    /// The range of the points [first, end) of a series.
    Range RangeGet(int series, std::int64_t first, std::int64_t end) const;

    // ---- series ----
    void SeriesColorSet(int series, std::uint32_t colour);
    std::uint32_t SeriesColorGet(int series) const;
    void SeriesShownSet(int series, bool shown);
    bool SeriesShownGet(int series) const;
    /// 0 the value axis, 1 the second value axis (which shows itself then).
    void SeriesAxisSet(int series, int axis);
    int SeriesAxisGet(int series) const;
    void SeriesLegendSet(int series, std::string text);
    std::string SeriesLegendGet(int series) const;

    // ---- axes, scrolling, texts ----
    Axis AxisGet(AxisId id) const;
    void AxisSet(AxisId id, const Axis& axis);
    void AxisModify(AxisId id, const std::function<void(Axis&)>& change);
    void ScrollingSet(bool on);
    bool ScrollingGet() const;
    /// The points shown while scrolling, [start, end); the end is kept at or
    /// below the point count when a frame is taken.
    void VisibleRangeSet(double start, double end);
    std::pair<double, double> VisibleRangeGet() const;
    /// Moves the visible range to the first point, keeping its width.
    void ScrollToStart();
    void TitleSet(std::string text);
    std::string TitleGet() const;
    /// Once points carry labels, the time axis shows those labels in place
    /// of computed times, and ticks only at labelled points.
    void PointLabelSet(std::int64_t point, std::string text);
    std::string PointLabelGet(std::int64_t point) const;
    void PointLabelsClear();
    void LegendShownSet(bool shown);
    bool LegendShownGet() const;
    void LegendDockSet(std::uint32_t word);
    std::uint32_t LegendDockGet() const;
    void ToolbarShownSet(bool shown);
    bool ToolbarShownGet() const;

    /// What a repaint of a plot `columns` pixels wide needs; time ticks at
    /// least `tickPixels` apart, on visible points only, none without series.
    Frame FrameGet(int columns, int tickPixels = 80) const;

private:
    struct Series {
        CSeriesRing ring;
        std::uint32_t colour;
        bool shown = true;
        int axis = 0;
        std::string legend;
    };
    Series& At_(int series);
    const Series& At_(int series) const;
    void Extend_(std::int64_t written);
    std::pair<std::int64_t, std::int64_t> Visible_() const;

    mutable std::mutex _lock; // guards every member below
    std::int64_t _points = 1;
    std::vector<Series> _series;
    std::int64_t _filled = 0; // points written from the start since the last clear
    std::array<Axis, 3> _axes;
    bool _scrolling = false;
    double _visibleStart = 0.0;
    double _visibleEnd = 0.0;
    std::string _title;
    std::vector<std::string> _labels;
    bool _legendShown = true;
    std::uint32_t _legendDock = kLegendDockDefault;
    bool _toolbarShown = true;
};

} // namespace Orvik::Chart
