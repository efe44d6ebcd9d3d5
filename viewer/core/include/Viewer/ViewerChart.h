// What the viewer's chart shows, written into the chart model: one series a
// plotted input and statistic with its name, colour and axis, the time
// axis's scale and labels, the axis titles and the automatic value range.
// Keeps its own copy of what it needs, so nothing it does touches the
// document's arrays.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Chart/ChartModel.h"
#include "Viewer/Units.h"
#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

inline constexpr char StatisticNotUnderstood[] = "infoType not understood, couldn't create input type name";

/// "alias", "Avg(alias)", "Stdev(alias)", "Max(alias)", "Min(alias)",
/// "Spread(alias)"; any other bit gives the alias and clears `understood`.
std::string SeriesNameBuild(const std::string& alias, std::uint32_t bit, bool* understood = nullptr);

/// "%m/%d/%y", "%H:%M:%S" and both, as the time axis and the title show times.
std::string DateText(const LogTime& time);
std::string ClockText(const LogTime& time);

/// The time axis: points between ticks, X units a point, decimals, and
/// whether each point carries its own label.
struct XScale {
    double tickStep = 1.0;
    double perPoint = 1.0;
    int decimals = 0;
};
XScale XScaleCompute(double lastElapsedMinutes, std::int64_t points, std::int32_t xChoice, bool rounding);

class CViewerChart {
public:
    /// The chart's own command that opens the Y-axis settings.
    static constexpr int YAxisCommand = 1025;
    static constexpr char YAxisCaption[] = "&Y-Axis Settings";

    explicit CViewerChart(std::shared_ptr<Chart::CChartModel> model);

    Chart::CChartModel& Model() const { return *_model; }

    /// Empties the chart and gives it its plain look.
    void Reset();
    /// Draws a load; `yDecimals` is the stored choice, none for the axis's
    /// present one. Returns the series colours, for the document.
    std::vector<std::uint32_t> DataLoad(const CViewerData& data, std::optional<int> yDecimals);

    void SeriesShow(int series, bool shown);
    std::uint32_t SeriesColorGet(int series) const;
    int SeriesCountGet() const;

    bool autoScale = true;
    /// While `autoScale` is on, the value range over the shown series of
    /// the Y axis, 5 % beyond, rounded outwards to the axis's decimals; 0 to
    /// 20 without any. The Y2 axis in any case: 0 to 100 for a percentage,
    /// else the same over its own shown series, at no fewer decimals than
    /// tell its span apart.
    void AutoScale();

    /// What the Y-axis settings dialog edits.
    struct YSettings {
        bool autoScale = true;
        double maximum = 0.0, minimum = 0.0;
        int decimals = 0;
    };
    YSettings YSettingsGet(std::optional<int> yDecimals) const;
    /// Applies what the dialog took: the flag, the range, the decimals on
    /// both value axes, then the automatic range when it is on.
    void YSettingsApply(const YSettings& settings);

private:
    struct Span {
        double low = std::numeric_limits<double>::max();
        double high = -std::numeric_limits<double>::max();
        bool any = false;
    };
    /// The least and greatest value of the shown series of an axis.
    Span _SpanOf(const std::vector<bool>& onAxis) const;
    void _SecondAxisScale(int decimals);

    std::shared_ptr<Chart::CChartModel> _model;
    std::vector<double> _minimum, _maximum; // per series; a series without a value has none
    std::vector<bool> _onY, _onY2;
    std::int32_t _y2Unit = NoUnit; // the Y2 axis's unit code
};

} // namespace Orvik::Quorvane::Viewer
