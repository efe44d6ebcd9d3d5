/*
 * Puts loaded data onto the chart model and keeps its axes scaled. DataLoad resets the model,
 * copies each series while noting its smallest and largest value, sets up the time axis, titles,
 * names and colours, and ends with AutoScale. Showing a series or applying settings later runs
 * AutoScale again, which works from the noted extremes and does not read the values anew. The
 * second axis takes its decimals from the first as a lower limit, so the first is handled before
 * it.
 */
#include "Viewer/ViewerChart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "Viewer/Units.h"

namespace Orvik::Quorvane::Viewer {

namespace {

using Chart::AxisId;

constexpr double MaximumDouble = std::numeric_limits<double>::max();

// Keeps the last two digits and pads them: 2007 gives "07", 12 gives "12".
std::string Two(int value)
{
    std::string text = std::to_string(value % 100);
    return text.size() < 2 ? "0" + text : text;
}

// The most digits after the point a value axis prints.
constexpr int MostDecimals = 15;
// The significant digits the second axis's labels give its values at most.
constexpr int SignificantDigits = 4;

// Decimals of labels a point's width apart.
int DecimalsFor(double perPoint)
{
    return static_cast<int>(std::ceil(-std::log10(perPoint)));
}

} // namespace

// Expects a single statistic bit. For anything else the plain alias is returned and understood, if
// given, is set to false.
std::string SeriesNameBuild(const std::string& alias, std::uint32_t bit, bool* understood)
{
    if (understood) *understood = true;
    switch (bit) {
    case 1:
        return alias;
    case 2:
        return "Avg(" + alias + ")";
    case 4:
        return "Stdev(" + alias + ")";
    case 8:
        return "Max(" + alias + ")";
    case 16:
        return "Min(" + alias + ")";
    case 32:
        return "Spread(" + alias + ")";
    default:
        if (understood) *understood = false;
        return alias;
    }
}

std::string DateText(const LogTime& time)
{
    return Two(time.month) + "/" + Two(time.day) + "/" + Two(time.year);
}

std::string ClockText(const LogTime& time)
{
    return Two(time.hour) + ":" + Two(time.minute) + ":" + Two(time.second);
}

// Works out tick distance, units per point and decimals for the time axis. For the date choices
// the elapsed time stays in minutes.
XScale XScaleCompute(double lastElapsedMinutes, std::int64_t points, std::int32_t xChoice, bool rounding)
{
    XScale scale;
    const double last = lastElapsedMinutes * (XIsElapsed(xChoice) ? XFactor(xChoice) : 1.0);
    const double perPoint = points > 0 ? last / static_cast<double>(points) : 0.0;
    // One point, or no time passing: nothing to divide by.
    if (!(perPoint > 0.0) || !std::isfinite(perPoint)) {
        scale.tickStep = static_cast<double>(std::max<std::int64_t>(points / 4, 1));
        return scale;
    }
    // Finds a round step of at most a quarter of the length. For 100 minutes in 50 points e is 25:
    // v climbs to 100, then falls through 50 to 25 and stops. The divisors 2, 2 and 1.25 give the
    // series 100, 50, 25, 20, 10. The tick step is counted in points, here 25 / 2 = 12.5.
    if (rounding) {
        const double e = last * 0.25;
        double v = 1.0;
        if (e > 1.0)
            while (v < e)
                v *= 10.0;
        for (int step = 0; v > e; ++step)
            v /= step % 3 == 2 ? 1.25 : 2.0;
        scale.decimals = DecimalsFor(perPoint);
        scale.tickStep = v / perPoint;
        scale.perPoint = perPoint;
    } else {
        // Without rounding the ticks fall on whole points, a quarter of them apart, and labels get
        // one more decimal because they show uneven values.
        scale.decimals = DecimalsFor(perPoint) + 1;
        scale.tickStep = static_cast<double>(std::max<std::int64_t>(points / 4, 1));
        scale.perPoint = 1.0;
    }
    scale.decimals = std::max(scale.decimals, 0);
    return scale;
}

// A null model is replaced by a new one, so the other methods can use _model without asking.
CViewerChart::CViewerChart(std::shared_ptr<Chart::CChartModel> model) : _model(std::move(model))
{
    if (!_model) _model = std::make_shared<Chart::CChartModel>();
}

// Leaves the decimals of the axes alone, so a load without yDecimals goes on with those set
// before.
void CViewerChart::Reset()
{
    _model->SeriesCountSet(0);
    _model->PointCountSet(1);
    _model->TitleSet("");
    _model->ScrollingSet(false);
    _model->LegendShownSet(true);
    _model->LegendDockSet(Chart::kLegendDockDefault);
    _model->ToolbarShownSet(true);
    for (AxisId id : {AxisId::Time, AxisId::Value, AxisId::SecondValue})
        _model->AxisModify(id, [id](Chart::Axis& axis) {
            axis.title.clear();
            axis.tickStep = 0.0;
            axis.perPoint = 1.0;
            axis.shown = id != AxisId::SecondValue;
        });
    _minimum.clear();
    _maximum.clear();
    _onY.clear();
    _onY2.clear();
    _y2Unit = NoUnit;
}

std::vector<std::uint32_t> CViewerChart::DataLoad(const CViewerData& data, std::optional<int> yDecimals)
{
    Reset();
    const std::int64_t points = data.pointCount;
    const int series = data.seriesCount;
    _model->TitleSet(data.TitleGet() + " [" + DateText(data.firstTime) + " " + ClockText(data.firstTime) + "] - [" +
                     DateText(data.lastTime) + " " + ClockText(data.lastTime) + "]");
    // Has to happen before AutoScale at the end, which reads the decimals of this axis to round
    // its range.
    if (yDecimals) _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) { axis.decimals = *yDecimals; });

    _model->PointCountSet(std::max<std::int64_t>(points, 1));
    _model->SeriesCountSet(series);
    // The extremes start the wrong way round, so a series without any value keeps a minimum above
    // its maximum. _SpanOf recognises it by that.
    _minimum.assign(static_cast<std::size_t>(series), MaximumDouble);
    _maximum.assign(static_cast<std::size_t>(series), -MaximumDouble);
    _onY.assign(static_cast<std::size_t>(series), false);
    _onY2.assign(static_cast<std::size_t>(series), false);
    bool y2Used = false;
    std::vector<double> values(static_cast<std::size_t>(points));
    for (int s = 0; s < series; ++s) {
        const std::size_t index = static_cast<std::size_t>(s);
        for (std::int64_t p = 0; p < points; ++p) {
            const float value = data.values[index * static_cast<std::size_t>(points) + static_cast<std::size_t>(p)];
            // A damaged log's infinity or NaN is no value either: it would
            // stretch the axes past any range that can be drawn.
            if (value >= MissingValue || !std::isfinite(value)) {
                values[static_cast<std::size_t>(p)] = Chart::kNoValue;
                continue;
            }
            values[static_cast<std::size_t>(p)] = value;
            _minimum[index] = std::min<double>(_minimum[index], value);
            _maximum[index] = std::max<double>(_maximum[index], value);
        }
        _model->SeriesValuesSet(s, 0, values);
        const bool onY = index < data.yFlags.size() && data.yFlags[index];
        // The first axis wins if both flags are set.
        const bool onY2 = !onY && index < data.y2Flags.size() && data.y2Flags[index];
        _onY[index] = onY;
        _onY2[index] = onY2;
        if (onY2) {
            _model->SeriesAxisSet(s, 1);
            y2Used = true;
        }
    }

    // The time axis.
    const double last = points > 0 ? data.elapsed[static_cast<std::size_t>(points - 1)] : 0.0;
    const XScale scale = XScaleCompute(last, points, data.xChoice, data.rounding);
    _model->AxisModify(AxisId::Time, [&](Chart::Axis& axis) {
        axis.tickStep = scale.tickStep;
        axis.perPoint = scale.perPoint;
        axis.decimals = scale.decimals;
        axis.title = XAxisTitle(data.xChoice);
    });
    const double factor = XFactor(data.xChoice);
    for (std::int64_t p = 0; p < points; ++p) {
        const std::size_t index = static_cast<std::size_t>(p);
        switch (data.xChoice) {
        case DateTime:
            _model->PointLabelSet(p, DateText(data.times[index]) + " " + ClockText(data.times[index]));
            break;
        case DateOnly:
            _model->PointLabelSet(p, DateText(data.times[index]));
            break;
        case TimeOnly:
            _model->PointLabelSet(p, ClockText(data.times[index]));
            break;
        default:
            // With rounding the axis numbers itself from the scale.
            if (!data.rounding)
                _model->PointLabelSet(p, Chart::NumberText(data.elapsed[index] * factor, scale.decimals));
        }
    }

    _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) { axis.title = AxisTitle(data.yUnit); });
    _y2Unit = data.y2Unit;
    _model->AxisModify(AxisId::SecondValue, [&](Chart::Axis& axis) {
        axis.shown = y2Used;
        if (y2Used) axis.title = AxisTitle(data.y2Unit);
    });

    std::vector<std::uint32_t> colours;
    int s = 0;
    for (const CViewerData::SeriesSource& source : data.SeriesSources()) {
        // Guards against more sources than series; a name beyond the count would have no series to
        // go to.
        if (s >= series) break;
        _model->SeriesLegendSet(s, SeriesNameBuild(data.inputs[source.input].alias, source.bit));
        ++s;
    }
    for (s = 0; s < series; ++s) {
        // The palette starts over when there are more series than colours.
        const std::uint32_t colour = Chart::kPalette[static_cast<std::size_t>(s) % Chart::kPalette.size()];
        _model->SeriesColorSet(s, colour);
        colours.push_back(colour);
    }
    AutoScale();
    return colours;
}

// A hidden series no longer counts towards its axis, so the range is worked out again. An index
// out of range is ignored.
void CViewerChart::SeriesShow(int series, bool shown)
{
    if (series < 0 || series >= _model->SeriesCountGet()) return;
    _model->SeriesShownSet(series, shown);
    AutoScale();
}

std::uint32_t CViewerChart::SeriesColorGet(int series) const
{
    return _model->SeriesColorGet(series);
}

int CViewerChart::SeriesCountGet() const
{
    return _model->SeriesCountGet();
}

// Joins the extremes of the visible series on one axis. If none of them has a value, any is not
// set by the loop, and AutoRange is told so.
CViewerChart::Span CViewerChart::_SpanOf(const std::vector<bool>& onAxis) const
{
    Span span;
    const int series = std::min<int>(_model->SeriesCountGet(), static_cast<int>(onAxis.size()));
    for (int s = 0; s < series; ++s) {
        const std::size_t index = static_cast<std::size_t>(s);
        // A series without a single value has no range to give.
        if (!onAxis[index] || !_model->SeriesShownGet(s) || _minimum[index] > _maximum[index]) continue;
        span.low = std::min(span.low, _minimum[index]);
        span.high = std::max(span.high, _maximum[index]);
        span.any = true;
    }
    return span;
}

// The autoScale switch governs only the first axis; the second is scaled in either case.
void CViewerChart::AutoScale()
{
    const int decimals = _model->AxisGet(AxisId::Value).decimals;
    if (autoScale) {
        const Span span = _SpanOf(_onY);
        _model->AxisModify(AxisId::Value, [&](Chart::Axis& value) {
            std::tie(value.minimum, value.maximum) = Chart::AutoRange(span.low, span.high, span.any, decimals);
        });
    }
    _SecondAxisScale(decimals);
}

void CViewerChart::_SecondAxisScale(int decimals)
{
    if (!_model->AxisGet(AxisId::SecondValue).shown) return;
    // A percent axis is fixed at 0 to 100, whatever its values are.
    if (_y2Unit == Percent) {
        _model->AxisModify(AxisId::SecondValue, [&](Chart::Axis& axis) {
            axis.minimum = 0.0;
            axis.maximum = 100.0;
            axis.decimals = decimals;
        });
        return;
    }
    Span span = _SpanOf(_onY2);
    // A steady value still gets a span to lie inside: 5 % of itself, or 1.
    if (span.any && span.high == span.low) {
        // A steady 20 gets a half width of 1 and so runs from 19 to 21; a steady 0 runs from -1 to
        // 1.
        const double half = span.low != 0.0 ? std::abs(span.low) * 0.05 : 1.0;
        span.low -= half;
        span.high += half;
    }
    // Rounded as the first axis, at as many decimals as tell a tenth of the
    // span apart, so that a voltmeter's millivolts on an axis of volts stay
    // apart; but at no more than give the values four significant digits: a
    // drift far below them is drawn flat, not magnified into a slope.
    int fitting = decimals;
    // From 0.010 to 0.014 V the width is 0.0044, so apart is 3 + 1 = 4 and significant is 2 + 3 =
    // 5: four decimals. From 20.0000 to 20.0001 apart is 5 but significant only -1 + 3 = 2, so two
    // decimals are used and the drift looks flat. Equal ends were spread above, so neither
    // logarithm gets zero.
    if (span.any) {
        const double width = (span.high - span.low) * 1.1;
        const double largest = std::max(std::abs(span.low), std::abs(span.high));
        const int apart = static_cast<int>(std::ceil(-std::log10(width))) + 1;
        const int significant = static_cast<int>(std::ceil(-std::log10(largest))) + SignificantDigits - 1;
        // Never below the first axis's decimals. The upper limit is raised to at least that number
        // because std::clamp needs its bounds in order.
        fitting = std::clamp(std::min(apart, significant), decimals, std::max(decimals, MostDecimals));
    }
    _model->AxisModify(AxisId::SecondValue, [&](Chart::Axis& axis) {
        std::tie(axis.minimum, axis.maximum) = Chart::AutoRange(span.low, span.high, span.any, fitting);
        axis.decimals = fitting;
    });
}

// A number passed in is reported in place of the decimals on the axis.
CViewerChart::YSettings CViewerChart::YSettingsGet(std::optional<int> yDecimals) const
{
    const Chart::Axis axis = _model->AxisGet(AxisId::Value);
    return {autoScale, axis.maximum, axis.minimum, yDecimals.value_or(axis.decimals)};
}

// The switch is set first and AutoScale runs last. With it on, the given minimum and maximum are
// replaced at once and only the decimals last; with it off, the range stays as given.
void CViewerChart::YSettingsApply(const YSettings& settings)
{
    autoScale = settings.autoScale;
    _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) {
        axis.minimum = settings.minimum;
        axis.maximum = settings.maximum;
        axis.decimals = settings.decimals;
    });
    // Only a starting value: if the second axis is shown, AutoScale sets its decimals again.
    _model->AxisModify(AxisId::SecondValue, [&](Chart::Axis& axis) { axis.decimals = settings.decimals; });
    AutoScale();
}

} // namespace Orvik::Quorvane::Viewer
