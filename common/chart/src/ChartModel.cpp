/*
 * Keeps one value ring per series beside the display settings and cuts the visible part down to
 * what a plot of a given width can show. Writers fill the rings and tell Extend_ how far the
 * points are written, which lets a scrolling view follow the newest one. FrameGet takes the point
 * range from Visible_, reads each shown ring over it and copies the settings, so the Frame no
 * longer depends on the model. Public calls that use the members take _lock; At_, Extend_ and
 * Visible_ expect it held, because one thread must not lock a std::mutex twice.
 */
#include "Chart/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace Orvik::Chart {

namespace {

constexpr int kMaxSeries = 32767;
constexpr double kCountTolerance = 1e-6;

/// The smallest of 1, 2 and 5 times a power of ten that is at least `raw`.
double RoundStep(double raw)
{
    // `raw` has to be above zero for the logarithm. A raw step of 12.5 has magnitude 10 and gives
    // 20; 70 gives 100 through the factor 10.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // The relative tolerance keeps a raw step that rounding left just above 0.2 at 0.2, where an
    // exact comparison would jump to 0.5.
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * magnitude >= raw * (1.0 - 1e-9)) return factor * magnitude;
    return 10.0 * magnitude;
}

} // namespace

std::pair<double, double> AutoRange(double low, double high, bool any, int decimals)
{
    // Without values `low` and `high` mean nothing, so they are not read.
    if (!any) return {0.0, 20.0};
    // In steps of the rounding: 5 % of the span, half a step at least.
    const double f = std::pow(10.0, decimals - 1);
    // f is the reciprocal of the rounding step: 10 for 0 decimals, 1 for one, 0.1 for two. A
    // steady 5 with 0 decimals has no span, so the half step applies and the range becomes 0 to
    // 10. Values from 0 to 100 give a margin of 0.5 steps and the range -10 to 110.
    const double margin = std::max((high - low) * f * 0.05, 0.5);
    // A bound a rounding error off a whole step stays on that step.
    constexpr double slack = 1e-9;
    return {std::floor(low * f - margin + slack) / f, std::ceil(high * f + margin - slack) / f};
}

std::vector<double> ValueTicks(double low, double high, int most, int decimals)
{
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || most < 1) return ticks;
    if (high < low) std::swap(low, high);
    const double span = high - low;
    // A single value gets one tick on itself. A span that overflows to infinity ends here too,
    // since no finite step could divide it.
    if (!(span > 0.0) || !std::isfinite(span)) {
        ticks.push_back(low);
        return ticks;
    }
    // The second operand is the smallest difference the labels can show, 1 for 0 decimals; a finer
    // step would print the same text twice. For 0 to 100 with `most` 8, the raw step 12.5 becomes
    // 20 and the ticks are 0, 20 and so on up to 100.
    const double step = std::max(RoundStep(span / most), std::pow(10.0, -std::clamp(decimals, 0, 15)));
    const double slack = step * 1e-9;
    // Each tick is k times the step rather than the previous tick plus the step, so rounding
    // errors do not add up. The slack keeps a tick that falls on `low` or `high` itself.
    for (double k = std::ceil((low - slack) / step);; ++k) {
        const double value = k * step;
        // The cap on the count also ends the loop when k is so large that adding 1 no longer
        // changes it.
        if (value > high + slack || static_cast<int>(ticks.size()) >= most + 1) break;
        // Writes a plain 0 for a tick a rounding error away from zero, and for the negative zero
        // that ceil returns for small negative quotients.
        ticks.push_back(std::abs(value) < slack ? 0.0 : value);
    }
    return ticks;
}

std::int32_t CChartModel::PointCountFrom(double span, double perPoint)
{
    const double quotient = span / perPoint;
    // The negated comparisons catch NaN as well, which fails every ordered comparison.
    if (!(span > 0.0) || !(perPoint > 0.0) || std::isnan(quotient)) return 1;
    // A quotient of 17999.99 is raised to about 18000.01 before the floor and so counts 18000,
    // while 17999.5 stays at 17999.
    const double count = std::floor(quotient * (1.0 + kCountTolerance));
    // Compared as double before the cast, because converting a double outside the range of int32
    // is undefined. An infinite quotient ends here as well.
    if (!(count < static_cast<double>(CSeriesRing::kMaxPoints)))
        return static_cast<std::int32_t>(CSeriesRing::kMaxPoints);
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(count));
}

CChartModel::CChartModel()
{
    // Stays hidden until SeriesAxisSet puts a series on it or the axis is changed directly.
    _axes[static_cast<int>(AxisId::SecondValue)].shown = false;
}

CChartModel::Series& CChartModel::At_(int series)
{
    // The reference returned below is good only while the caller holds _lock, since SeriesCountSet
    // may move or erase the series.
    if (series < 0 || series >= static_cast<int>(_series.size()))
        throw std::out_of_range("chart series " + std::to_string(series) + " of " + std::to_string(_series.size()));
    return _series[static_cast<std::size_t>(series)];
}

const CChartModel::Series& CChartModel::At_(int series) const
{
    return const_cast<CChartModel*>(this)->At_(series);
}

void CChartModel::PointCountSet(std::int64_t points)
{
    // The probe costs almost nothing, because a ring allocates its blocks only when a value is
    // written.
    CSeriesRing probe(points); // checks the range before anything changes
    std::lock_guard guard(_lock);
    // Setting the count already in force keeps all values and labels.
    if (points == _points) return;
    _points = points;
    for (auto& series : _series)
        series.ring = CSeriesRing(points);
    _filled = 0;
    // Swapping with an empty vector gives the memory back, which clear() need not do. FrameGet
    // also takes an empty vector to mean that the points carry no labels.
    std::vector<std::string>().swap(_labels);
}

std::int64_t CChartModel::PointCountGet() const
{
    std::lock_guard guard(_lock);
    return _points;
}

void CChartModel::SeriesCountSet(int count)
{
    if (count < 0 || count > kMaxSeries)
        throw std::out_of_range("a chart holds 0 to " + std::to_string(kMaxSeries) + " series, not " +
                                std::to_string(count));
    std::lock_guard guard(_lock);
    // Series are dropped from the end, so those that remain keep their numbers, values and
    // settings.
    if (count < static_cast<int>(_series.size())) _series.erase(_series.begin() + count, _series.end());
    // The size before the push is the new series' number: series 19 starts the 19 colours again at
    // entry 0.
    while (static_cast<int>(_series.size()) < count)
        _series.push_back(Series{CSeriesRing(_points), kPalette[_series.size() % kPalette.size()], true, 0, {}});
}

int CChartModel::SeriesCountGet() const
{
    std::lock_guard guard(_lock);
    return static_cast<int>(_series.size());
}

void CChartModel::Extend_(std::int64_t written)
{
    // While the visible range ends at the newest point, it follows it.
    if (written <= _filled) return;
    // `written` is one past the last point written. With 100 points, 40 of them filled and [20,
    // 40) in view, writing point 40 passes 41 and moves the view to [21, 41). A view that ends
    // anywhere else is left where the user put it.
    const auto [first, end] = Visible_();
    if (_scrolling && end == _filled && written > end) {
        const double shift = static_cast<double>(std::min(written, _points) - end);
        _visibleStart += shift;
        _visibleEnd = static_cast<double>(end) + shift;
    }
    // _filled grows here and returns to 0 only in Clear and when PointCountSet changes the count,
    // so rewriting an earlier point moves nothing.
    _filled = std::min(written, _points);
}

void CChartModel::ValueSet(int series, std::int64_t point, double value)
{
    std::lock_guard guard(_lock);
    At_(series).ring.Set(point, value);
    // The ring ignores a point outside the chart, so such a point must not count as filled. A gap
    // written inside it does count.
    if (point >= 0 && point < _points) Extend_(point + 1);
}

double CChartModel::ValueGet(int series, std::int64_t point) const
{
    std::lock_guard guard(_lock);
    return At_(series).ring.Get(point);
}

void CChartModel::SeriesValuesSet(int series, std::int64_t first, std::span<const double> values)
{
    std::lock_guard guard(_lock);
    At_(series).ring.SetRange(first, values);
    const std::int64_t end = first + static_cast<std::int64_t>(values.size());
    if (end > 0) Extend_(std::min(end, _points));
}

void CChartModel::Append(std::span<const double> values)
{
    std::lock_guard guard(_lock);
    // Every ring advances, hidden series and those without an entry included. Otherwise the same
    // point number would stand for different times in different series.
    for (std::size_t s = 0; s < _series.size(); ++s)
        _series[s].ring.Append(s < values.size() ? values[s] : kNoValue);
    // The new value sits at the last point even if the chart was only partly filled, so everything
    // up to there counts as written. A view of [20, 40) that followed point 40 of 100 jumps to
    // [80, 100).
    if (_filled < _points) {
        Extend_(_points);
        return;
    }
    // Scrolled back: the range stays on the points it showed, which moved down.
    const auto [first, end] = Visible_();
    // A view of [10, 30) becomes [9, 29) and shows the same values. One that ends at the last
    // point stays and so shows the new value; one that starts at point 0 cannot move further down,
    // and its oldest values leave it.
    if (_scrolling && end < _points && first > 0) {
        _visibleStart -= 1.0;
        _visibleEnd = static_cast<double>(end) - 1.0;
    }
}

void CChartModel::Clear()
{
    std::lock_guard guard(_lock);
    for (auto& series : _series)
        series.ring.Clear();
    // Filling starts over, but the labels and the visible range are kept.
    _filled = 0;
}

void CChartModel::ValuesTransform(const std::function<double(int, double)>& convert)
{
    std::lock_guard guard(_lock);
    // `convert` runs with _lock held, once for every stored value, so it must not call back into
    // this model. A result that is not finite turns its point into a gap.
    for (std::size_t s = 0; s < _series.size(); ++s)
        _series[s].ring.Transform([&](double value) { return convert(static_cast<int>(s), value); });
}

Range CChartModel::RangeGet(int series, std::int64_t first, std::int64_t end) const
{
    std::lock_guard guard(_lock);
    return At_(series).ring.RangeGet(first, end);
}

void CChartModel::SeriesColorSet(int series, std::uint32_t colour)
{
    std::lock_guard guard(_lock);
    At_(series).colour = colour;
}

std::uint32_t CChartModel::SeriesColorGet(int series) const
{
    std::lock_guard guard(_lock);
    return At_(series).colour;
}

void CChartModel::SeriesShownSet(int series, bool shown)
{
    std::lock_guard guard(_lock);
    At_(series).shown = shown;
}

bool CChartModel::SeriesShownGet(int series) const
{
    std::lock_guard guard(_lock);
    return At_(series).shown;
}

void CChartModel::SeriesAxisSet(int series, int axis)
{
    if (axis != 0 && axis != 1)
        throw std::out_of_range("a series is drawn on value axis 0 or 1, not " + std::to_string(axis));
    std::lock_guard guard(_lock);
    At_(series).axis = axis;
    // At_ has already thrown for a bad series number, so a failed call does not show the axis.
    // Moving the series back to axis 0 leaves the axis shown.
    if (axis == 1) _axes[static_cast<int>(AxisId::SecondValue)].shown = true;
}

int CChartModel::SeriesAxisGet(int series) const
{
    std::lock_guard guard(_lock);
    return At_(series).axis;
}

void CChartModel::SeriesLegendSet(int series, std::string text)
{
    std::lock_guard guard(_lock);
    At_(series).legend = std::move(text);
}

std::string CChartModel::SeriesLegendGet(int series) const
{
    std::lock_guard guard(_lock);
    return At_(series).legend;
}

Axis CChartModel::AxisGet(AxisId id) const
{
    std::lock_guard guard(_lock);
    return _axes[static_cast<int>(id)];
}

void CChartModel::AxisSet(AxisId id, const Axis& axis)
{
    std::lock_guard guard(_lock);
    _axes[static_cast<int>(id)] = axis;
}

void CChartModel::AxisModify(AxisId id, const std::function<void(Axis&)>& change)
{
    std::lock_guard guard(_lock);
    // Reading and changing the axis under one lock keeps another thread's change from being lost,
    // as could happen between AxisGet and AxisSet. `change` must not call the model.
    change(_axes[static_cast<int>(id)]);
}

void CChartModel::ScrollingSet(bool on)
{
    std::lock_guard guard(_lock);
    _scrolling = on;
}

bool CChartModel::ScrollingGet() const
{
    std::lock_guard guard(_lock);
    return _scrolling;
}

void CChartModel::VisibleRangeSet(double start, double end)
{
    std::lock_guard guard(_lock);
    // Kept as given, even if reversed or beyond the points; Visible_ clamps it on use, so a later
    // change of the point count needs no correction here.
    _visibleStart = start;
    _visibleEnd = end;
}

std::pair<double, double> CChartModel::VisibleRangeGet() const
{
    std::lock_guard guard(_lock);
    return {_visibleStart, _visibleEnd};
}

void CChartModel::ScrollToStart()
{
    std::lock_guard guard(_lock);
    // The end has to move first, while the old start is still known: 30 to 50 becomes 0 to 20.
    _visibleEnd -= _visibleStart;
    _visibleStart = 0.0;
}

std::pair<std::int64_t, std::int64_t> CChartModel::Visible_() const
{
    // The result satisfies 0 <= first < end <= _points on both paths, so FrameGet can divide by
    // the count and index the points without further checks.
    if (!_scrolling) return {0, _points};
    const double points = static_cast<double>(_points);
    double start = std::isfinite(_visibleStart) ? std::clamp(_visibleStart, 0.0, points - 1.0) : 0.0;
    double end = std::isfinite(_visibleEnd) ? std::clamp(_visibleEnd, 0.0, points) : points;
    if (end <= start) end = points; // no usable range: everything
    // Rounded outwards, so a point that is only partly in view is included: 2.5 to 7.2 gives [2,
    // 8).
    const auto first = static_cast<std::int64_t>(std::floor(start));
    const auto last = static_cast<std::int64_t>(std::ceil(end));
    return {first, std::max(last, first + 1)};
}

void CChartModel::TitleSet(std::string text)
{
    std::lock_guard guard(_lock);
    _title = std::move(text);
}

std::string CChartModel::TitleGet() const
{
    std::lock_guard guard(_lock);
    return _title;
}

void CChartModel::PointLabelSet(std::int64_t point, std::string text)
{
    std::lock_guard guard(_lock);
    if (point < 0 || point >= _points) return;
    if (point >= static_cast<std::int64_t>(_labels.size())) {
        // Growing the vector for an empty text would make it non-empty, and FrameGet would then
        // drop the computed times in favour of labels. It grows only as far as the highest
        // labelled point.
        if (text.empty()) return;
        _labels.resize(static_cast<std::size_t>(point) + 1);
    }
    _labels[static_cast<std::size_t>(point)] = std::move(text);
}

std::string CChartModel::PointLabelGet(std::int64_t point) const
{
    std::lock_guard guard(_lock);
    if (point < 0 || point >= static_cast<std::int64_t>(_labels.size())) return {};
    return _labels[static_cast<std::size_t>(point)];
}

void CChartModel::PointLabelsClear()
{
    std::lock_guard guard(_lock);
    std::vector<std::string>().swap(_labels);
}

void CChartModel::LegendShownSet(bool shown)
{
    std::lock_guard guard(_lock);
    _legendShown = shown;
}

bool CChartModel::LegendShownGet() const
{
    std::lock_guard guard(_lock);
    return _legendShown;
}

void CChartModel::LegendDockSet(std::uint32_t word)
{
    std::lock_guard guard(_lock);
    _legendDock = word;
}

std::uint32_t CChartModel::LegendDockGet() const
{
    std::lock_guard guard(_lock);
    return _legendDock;
}

void CChartModel::ToolbarShownSet(bool shown)
{
    std::lock_guard guard(_lock);
    _toolbarShown = shown;
}

bool CChartModel::ToolbarShownGet() const
{
    std::lock_guard guard(_lock);
    return _toolbarShown;
}

CChartModel::Frame CChartModel::FrameGet(int columns, int tickPixels) const
{
    // At least one column and one pixel, because both serve as divisors below.
    columns = std::max(columns, 1);
    tickPixels = std::max(tickPixels, 1);
    Frame frame;
    std::lock_guard guard(_lock);
    frame.title = _title;
    frame.axes = _axes;
    frame.pointCount = _points;
    frame.scrolling = _scrolling;
    frame.legendShown = _legendShown;
    frame.legendDock = _legendDock;
    frame.toolbarShown = _toolbarShown;
    std::tie(frame.first, frame.end) = Visible_();
    const std::int64_t count = frame.end - frame.first;

    for (int s = 0; s < static_cast<int>(_series.size()); ++s) {
        const Series& series = _series[static_cast<std::size_t>(s)];
        // Hidden series leave no entry, so an index into frame.series is not a series number; the
        // entry's own `series` field is.
        if (!series.shown) continue;
        // The legend keys the lines: a series without a value in view has none.
        if (series.ring.RangeGet(frame.first, frame.end).Has()) frame.legend.push_back({s, series.colour, series.legend});
        SeriesFrame out{s, series.colour, series.axis, {}, {}};
        // With no more points than columns each value can be drawn by itself, so the painter gets
        // the points instead of ranges.
        if (count <= columns) {
            out.points.resize(static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i)
                out.points[static_cast<std::size_t>(i)] = series.ring.Get(frame.first + i);
        } else {
            out.columns.resize(static_cast<std::size_t>(columns));
            // The integer bounds share the points out without gap or overlap: 10 points in 4
            // columns give [0, 2), [2, 5), [5, 7) and [7, 10). More points than columns means no
            // column is without a point. The 64-bit product cannot overflow, as both factors stay
            // below 2^31.
            for (std::int64_t c = 0; c < columns; ++c)
                out.columns[static_cast<std::size_t>(c)] =
                    series.ring.RangeGet(frame.first + c * count / columns, frame.first + (c + 1) * count / columns);
        }
        frame.series.push_back(std::move(out));
    }

    // Time ticks: the axis' step, thinned to fit; or a round time step. A
    // tick stands on a point of the chart (none past the last one) and says
    // that point's time: its label where the points carry labels, else the
    // point times the time a point stands for. A chart without series has
    // no times to tell.
    if (_series.empty()) return frame;
    const Axis& time = _axes[static_cast<int>(AxisId::Time)];
    // The number of tick intervals that fit: 800 columns at 80 pixels give 10.
    const double fit = std::max(1.0, static_cast<double>(columns) / tickPixels);
    double step = time.tickStep;
    if (std::isfinite(step) && step > 0.0) {
        // Thinned by a whole factor, so the remaining ticks stay on multiples of the set step:
        // 1000 points at step 10 would give 100 intervals where 10 fit, so the step becomes 100.
        if (count / step > fit) step *= std::ceil(count / step / fit);
    } else if (std::isfinite(time.perPoint) && time.perPoint > 0.0) {
        // Rounded in time and then turned back into points: 1000 points of 0.5 each span 500, a
        // tenth is 50, and that is 100 points.
        step = RoundStep(count * time.perPoint / fit) / time.perPoint;
    } else {
        step = RoundStep(count / fit);
    }
    // The loop below ends only because a positive step carries k * step past the last point.
    if (!std::isfinite(step) || !(step > 0.0)) return frame;
    const bool labelled = !_labels.empty();
    const double last = static_cast<double>(frame.end - 1);
    // Ticks are multiples of the step counted from point 0, not from the first visible one, so
    // scrolling does not shift them against the values: with first 37 and step 10 they start at
    // 40.
    for (double k = std::ceil(frame.first / step); k * step <= last + 1e-9; ++k) {
        const double point = k * step;
        if (!labelled) {
            frame.timeTicks.push_back({point, NumberText(point * time.perPoint, time.decimals)});
            continue;
        }
        const double nearest = std::round(point);
        // The label vector may be shorter than the chart, hence the size check before the index. A
        // tick between two points, or on one without a label, is left out.
        if (std::abs(point - nearest) < 1e-6 && nearest < static_cast<double>(_labels.size()) &&
            !_labels[static_cast<std::size_t>(nearest)].empty())
            frame.timeTicks.push_back({nearest, _labels[static_cast<std::size_t>(nearest)]});
    }
    return frame;
}

} // namespace Orvik::Chart
