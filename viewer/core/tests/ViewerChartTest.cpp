/*
 * Tests the viewer's chart logic, y-axis settings and input list through their models, with no
 * widget behind them. Data builds a small in-memory log; a test alters its flags, units or values,
 * hands it to CViewerChart::DataLoad and reads names, axes, labels and values back through
 * Model(). DataLoad can be called again on the same chart, and several tests rely on the later
 * load replacing the earlier state. The settings test passes values from the chart to
 * CYAxisSettingsModel and back, while the list test fills CIOListModel directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Viewer/IOListModel.h"
#include "Viewer/Units.h"
#include "Viewer/ViewerChart.h"
#include "Viewer/YAxisSettingsModel.h"

namespace {

namespace V = Orvik::Quorvane::Viewer;
using Orvik::Chart::AxisId;

// Inputs "a" (Celsius) and "b" (Ohms), Average and Max, values by series and point.
V::CViewerData Data(std::int64_t points, const std::function<float(int, std::int64_t)>& value, double lastElapsed = 50)
{
    // Values lie series after series, so point p of series s is at s * points + p. Series 0 and 1
    // belong to input "a", 2 and 3 to "b". Elapsed times start above zero and end exactly at
    // lastElapsed: 100 points over 50 give 0.5, 1.0 and so on up to 50.
    V::CViewerData data;
    data.path = "/logs/x.qvd";
    data.inputs = {{1, "a", V::Celsius, 3}, {2, "b", V::Celsius, 5}};
    data.selected = {1, 1};
    data.mask = 2 | 8;
    data.seriesCount = 4;
    data.pointCount = points;
    for (int s = 0; s < 4; ++s)
        for (std::int64_t p = 0; p < points; ++p)
            data.values.push_back(value(s, p));
    for (std::int64_t p = 0; p < points; ++p) {
        data.times.push_back({2024, 1, 2, 3, 4, static_cast<int>(p % 60)});
        data.elapsed.push_back(points > 1 ? static_cast<float>(lastElapsed * (p + 1) / points) : 0.0f);
    }
    // front() and back() need at least one point, so callers must not pass 0.
    data.firstTime = data.times.front();
    data.lastTime = data.times.back();
    data.yFlags = {1, 1, 1, 1};
    data.y2Flags = {0, 0, 0, 0};
    return data;
}

TEST(ViewerChartTest, SeriesNamesColoursAndAxes)
{
    V::CViewerChart chart(nullptr);
    V::CViewerData data = Data(100, [](int s, std::int64_t) { return static_cast<float>(s); });
    // The flags hold one entry per series: here both series of "a" go to the first axis and both
    // of "b" to the second, whose title then follows y2Unit.
    data.y2Flags = {0, 0, 1, 1};
    data.yFlags = {1, 1, 0, 0};
    data.y2Unit = V::Ohms;
    const auto colours = chart.DataLoad(data, std::nullopt);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00}));
    const auto& model = chart.Model();
    EXPECT_EQ(model.SeriesLegendGet(0), "Avg(a)");
    EXPECT_EQ(model.SeriesLegendGet(1), "Max(a)");
    EXPECT_EQ(model.SeriesLegendGet(3), "Max(b)");
    EXPECT_EQ(model.SeriesAxisGet(2), 1);
    // The seconds wrap at 60, so the last of the 100 points, number 99, is at second 39.
    EXPECT_EQ(model.TitleGet(), "/logs/x.qvd [01/02/24 03:04:00] - [01/02/24 03:04:39]");
    EXPECT_EQ(model.AxisGet(AxisId::Value).title, "Temperature (°C)");
    const auto y2 = model.AxisGet(AxisId::SecondValue);
    EXPECT_TRUE(y2.shown);
    EXPECT_EQ(y2.title, "Resistance (Ohms)");
    EXPECT_EQ(model.AxisGet(AxisId::Time).title, "Elapsed Time (Minutes)");

    // Twenty series of two points need 40 values and 20 first-axis flags. Series 19 gets the
    // colour of series 0 again, and the second axis shown by the load before must be gone.
    V::CViewerData many = Data(2, [](int, std::int64_t) { return 1.0f; });
    many.seriesCount = 20;
    many.values.assign(40, 1.0f);
    many.yFlags.assign(20, 1);
    EXPECT_EQ(chart.DataLoad(many, std::nullopt)[19], 0x0000FFu);
    EXPECT_FALSE(chart.Model().AxisGet(AxisId::SecondValue).shown);

    // Bit 64 names no statistic the builder knows: it returns the bare alias and clears the flag.
    // The flag pointer may be left out, as in the call with 32.
    bool understood = true;
    EXPECT_EQ(V::SeriesNameBuild("a", 64, &understood), "a");
    EXPECT_FALSE(understood);
    EXPECT_EQ(V::SeriesNameBuild("a", 32), "Spread(a)");
}

TEST(ViewerChartTest, TimeAxisScale)
{
    struct Case {
        double last;
        std::int64_t points;
        std::int32_t x;
        bool rounding;
        double tick, perPoint;
        int decimals;
    };
    // tickStep counts points and perPoint is the axis distance between two of them, so their
    // product is the step in axis units: 20 points of 0.5 minutes are 10 minutes, and 250 of 0.001
    // are 0.25. Without rounding perPoint is 1 and the step is about a quarter of the points, 25
    // of 100 or 2 of 9.
    const Case cases[] = {
        {50, 100, V::Minutes, true, 20, 0.5, 1},
        {50, 100, V::Minutes, false, 25, 1.0, 2},
        {50, 100, V::Seconds, true, 500.0 / 30, 30, 0}, // e 750: v 1000, 500
        {0, 1, V::Minutes, true, 1, 1.0, 0},            // one point
        {0, 9, V::Minutes, false, 2, 1.0, 0},           // no time passing
        {1, 1000, V::Minutes, true, 250, 0.001, 3},     // e 0.25: v 0.5, 0.25
    };
    for (const Case& c : cases) {
        const V::XScale scale = V::XScaleCompute(c.last, c.points, c.x, c.rounding);
        EXPECT_NEAR(scale.tickStep, c.tick, 1e-9) << c.last << " " << c.points;
        EXPECT_DOUBLE_EQ(scale.perPoint, c.perPoint);
        EXPECT_EQ(scale.decimals, c.decimals) << c.last << " " << c.points;
    }

    V::CViewerChart chart(nullptr);
    V::CViewerData data = Data(100, [](int, std::int64_t) { return 1.0f; });
    chart.DataLoad(data, std::nullopt);
    // The first point is at 50 * 1 / 100 = 0.5 minutes, printed with the two decimals that the
    // unrounded case above gives.
    EXPECT_EQ(chart.Model().PointLabelGet(0), "0.50");
    EXPECT_EQ(chart.Model().PointLabelGet(99), "50.00");
    data.rounding = true;
    chart.DataLoad(data, std::nullopt);
    // With rounding the points of an elapsed axis carry no label of their own.
    EXPECT_EQ(chart.Model().PointLabelGet(0), "");
    // Rounding is still on here, yet a date axis labels its points, each from its own entry in
    // times.
    data.xChoice = V::DateTime;
    chart.DataLoad(data, std::nullopt);
    EXPECT_EQ(chart.Model().PointLabelGet(1), "01/02/24 03:04:01");
}

// What the time axis prints is a time of the log: the labels of its points,
// nothing past the last one, nothing on an empty chart.
TEST(ViewerChartTest, TimeAxisLabelsAreTimesOfTheLog)
{
    V::CViewerChart chart(nullptr);
    std::vector<std::string> labels;
    // Reads the labels from a newly requested frame at each call, so it reflects the latest load.
    const auto ticks = [&] {
        labels.clear();
        for (const auto& tick : chart.Model().FrameGet(600).timeTicks)
            labels.push_back(tick.label);
        return labels;
    };
    chart.Reset();
    EXPECT_TRUE(ticks().empty()) << "nothing loaded";

    // 12 rows over 0.94 minutes, elapsed from 0.
    V::CViewerData data = Data(12, [](int, std::int64_t) { return 1.0f; });
    // Overwrites the elapsed times from Data, which start above zero, with twelve even steps from
    // 0 to 0.94.
    for (std::int64_t p = 0; p < 12; ++p)
        data.elapsed[static_cast<std::size_t>(p)] = static_cast<float>(0.94 * p / 11);
    chart.DataLoad(data, std::nullopt);
    // Ticks fall on every third point: 0.94 * 3 / 11 = 0.2564 prints as 0.256, point 6 as 0.513
    // and point 9 as 0.769.
    EXPECT_EQ(ticks(), (std::vector<std::string>{"0.000", "0.256", "0.513", "0.769"}));
    data.xChoice = V::TimeOnly;
    chart.DataLoad(data, std::nullopt);
    // A time such as 03:04:01 has eight characters, so an empty label or an elapsed one such as
    // 0.256 fails.
    for (const std::string& label : ticks())
        EXPECT_EQ(label.size(), 8u) << label;
}

TEST(ViewerChartTest, AutomaticRange)
{
    V::CViewerChart chart(nullptr);
    // 12.34 .. 15.67 at 2 decimals; a gap at 1e30 neither drawn nor counted.
    V::CViewerData data = Data(3, [](int s, std::int64_t p) {
        // Every series lacks point 1. If the marker counted as a value, the maximum would be near
        // 1e30.
        if (p == 1) return V::MissingValue;
        return s == 0 ? (p == 0 ? 12.34f : 15.67f) : 13.0f;
    });
    chart.DataLoad(data, 2);
    auto axis = chart.Model().AxisGet(AxisId::Value);
    // The ends agree with a margin of a twentieth of the span on each side, rounded outward to
    // tenths: 3.33 / 20 = 0.1665 gives 12.1735 and 15.8365, hence 12.1 and 15.9.
    EXPECT_DOUBLE_EQ(axis.minimum, 12.1);
    EXPECT_DOUBLE_EQ(axis.maximum, 15.9);
    EXPECT_FALSE(Orvik::Chart::IsValue(chart.Model().ValueGet(0, 1)));

    // Hiding rescales the axis without another load. With no series left to measure it falls back
    // to 0 to 20.
    for (int s = 0; s < 4; ++s)
        chart.SeriesShow(s, false);
    axis = chart.Model().AxisGet(AxisId::Value);
    EXPECT_EQ(axis.minimum, 0.0);
    EXPECT_EQ(axis.maximum, 20.0);

    // A series without any value gives no range; a steady one lies inside
    // the plot, half a step clear of each border.
    V::CViewerData empty = Data(2, [](int s, std::int64_t) { return s == 0 ? V::MissingValue : 5.0f; });
    chart.DataLoad(empty, 1);
    axis = chart.Model().AxisGet(AxisId::Value);
    // At one decimal the ends are whole numbers: 5 less and plus half a step is 4.5 to 5.5,
    // rounded outward to 4 and 6.
    EXPECT_DOUBLE_EQ(axis.minimum, 4.0);
    EXPECT_DOUBLE_EQ(axis.maximum, 6.0);

    // A damaged log's infinities and NaN are no values: neither axis takes
    // them.
    V::CViewerData damaged = Data(4, [](int s, std::int64_t p) {
        // Points 0 and 3 stay finite, so each axis still has values to scale by: 5 and 6 on the
        // first, 7 and 8 on the second.
        if (p == 1) return s == 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
        if (p == 2) return std::numeric_limits<float>::infinity();
        return 5.0f + static_cast<float>(s);
    });
    damaged.yFlags = {1, 1, 0, 0};
    damaged.y2Flags = {0, 0, 1, 1};
    damaged.y2Unit = V::Volts;
    chart.DataLoad(damaged, 1);
    for (const AxisId id : {AxisId::Value, AxisId::SecondValue}) {
        axis = chart.Model().AxisGet(id);
        EXPECT_TRUE(std::isfinite(axis.minimum) && std::isfinite(axis.maximum))
            << axis.minimum << " .. " << axis.maximum;
        EXPECT_GT(axis.maximum - axis.minimum, 0.0);
    }
    // Point 1 of series 0 was minus infinity and point 2 of series 2 plus infinity; both must read
    // back as gaps.
    EXPECT_FALSE(Orvik::Chart::IsValue(chart.Model().ValueGet(0, 1)));
    EXPECT_FALSE(Orvik::Chart::IsValue(chart.Model().ValueGet(2, 2)));

    // A one-row log.
    chart.DataLoad(Data(
                       1, [](int, std::int64_t) { return 7.0f; }, 0),
                   1);
    // The single row has elapsed time 0, which prints without decimals.
    EXPECT_EQ(chart.Model().PointCountGet(), 1);
    EXPECT_EQ(chart.Model().PointLabelGet(0), "0");
}

// The second axis spans what its own series hold, so that a voltmeter's
// 1.5 mV shows as a line inside the plot, not on its border; a relative
// humidity keeps its 0 to 100 %.
TEST(ViewerChartTest, TheSecondAxisShowsItsOwnSeries)
{
    struct Case {
        const char* what;
        std::int32_t unit;
        float low, high;         // the Y2 series' values
        double minimum, maximum; // the range wanted; NaN: only bracketing asked
    };
    // NaN marks a case without exact ends. It equals nothing, itself included, so the loop must
    // ask isnan instead of comparing.
    const double any = std::nan("");
    const Case cases[] = {
        {"the demo's voltmeter, steady", V::Volts, 0.0015f, 0.0015f, any, any},
        {"a voltmeter drifting", V::Volts, 0.00148f, 0.00153f, any, any},
        // Four significant digits at most: a drift of 20 nV is drawn flat.
        {"a voltmeter drifting by nanovolts", V::Volts, 0.00150001f, 0.00150003f, 0.00149, 0.00151},
        {"millivolts", V::MilliVolts, 1.5f, 1.7f, any, any},
        {"a resistance far above 100", V::Ohms, 1000.0f, 1100.0f, any, any},
        {"a negative current", V::MilliAmps, -4.0f, -3.0f, any, any},
        {"a relative humidity", V::Percent, 40.0f, 60.0f, 0.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new chart for each case keeps one case's range from reaching the next.
        V::CViewerChart chart(nullptr);
        // Series 0 and 1 ("a") in degrees on Y, 2 and 3 ("b") on Y2.
        V::CViewerData data = Data(50, [&](int s, std::int64_t p) {
            // Series 0 and 1 climb from 20 to 69 over the 50 points, the bounds checked for the
            // first axis at the end of the loop.
            if (s < 2) return 20.0f + static_cast<float>(p);
            return p % 2 == 0 ? c.low : c.high;
        });
        // The unit is set on the input and on the axis alike, so that the series of "b" match the
        // axis they are drawn on.
        data.inputs[1].unit = c.unit;
        data.yFlags = {1, 1, 0, 0};
        data.y2Flags = {0, 0, 1, 1};
        data.y2Unit = c.unit;
        chart.DataLoad(data, 1);
        const Orvik::Chart::Axis y2 = chart.Model().AxisGet(AxisId::SecondValue);
        ASSERT_TRUE(y2.shown);
        if (!std::isnan(c.minimum)) {
            EXPECT_DOUBLE_EQ(y2.minimum, c.minimum);
            EXPECT_DOUBLE_EQ(y2.maximum, c.maximum);
            continue;
        }
        // Bracketed, and neither end of the line on the border: its values
        // take a good part of the axis, a steady one lies inside it.
        EXPECT_LT(y2.minimum, c.low) << y2.minimum << " .. " << y2.maximum;
        EXPECT_GT(y2.maximum, c.high) << y2.minimum << " .. " << y2.maximum;
        const double span = y2.maximum - y2.minimum;
        // Each end of the line stays more than a hundredth of the axis away from the border.
        EXPECT_GT((c.low - y2.minimum) / span, 0.01) << y2.minimum << " .. " << y2.maximum;
        EXPECT_GT((y2.maximum - c.high) / span, 0.01) << y2.minimum << " .. " << y2.maximum;
        // A changing line must fill at least 0.3 of the axis: from 1.5 to 1.7 the axis may span
        // 0.67 at most. A steady line has no height to measure, so it is left out.
        if (c.high > c.low) {
            EXPECT_GE((c.high - c.low) / span, 0.3) << y2.minimum << " .. " << y2.maximum;
        }
        // Its tick labels tell the ends apart.
        EXPECT_NE(Orvik::Chart::NumberText(y2.minimum, y2.decimals), Orvik::Chart::NumberText(y2.maximum, y2.decimals));
        // The first axis keeps its own range and decimals.
        const Orvik::Chart::Axis y = chart.Model().AxisGet(AxisId::Value);
        EXPECT_EQ(y.decimals, 1);
        EXPECT_LE(y.minimum, 20.0);
        EXPECT_GE(y.maximum, 69.0);
    }
}

TEST(ViewerChartTest, YAxisSettings)
{
    V::CViewerChart chart(nullptr);
    chart.DataLoad(Data(3, [](int, std::int64_t p) { return static_cast<float>(p); }), 1);
    V::CYAxisSettingsModel model(chart.YSettingsGet(std::nullopt));
    EXPECT_TRUE(model.autoScale);
    EXPECT_EQ(model.decimalsText, "1");
    model.autoScale = false;
    // The ends are typed the wrong way round on purpose; the axis must still get 10 as its minimum
    // and 50 as its maximum.
    model.maximumText = "10";
    model.minimumText = "50";
    V::CViewerChart::YSettings settings;
    for (const char* refused : {"9", "-1", "x", ""}) {
        model.decimalsText = refused;
        EXPECT_EQ(model.Check(settings), "Please enter an integer between 0 and 8.") << refused;
    }
    // 0 and 8 are the outermost accepted numbers of decimals, next to the refused -1 and 9.
    model.decimalsText = "0";
    EXPECT_EQ(model.Check(settings), std::nullopt);
    model.decimalsText = "8";
    ASSERT_EQ(model.Check(settings), std::nullopt);
    chart.YSettingsApply(settings);
    auto axis = chart.Model().AxisGet(AxisId::Value);
    EXPECT_EQ(axis.minimum, 10.0);
    EXPECT_EQ(axis.maximum, 50.0);
    EXPECT_EQ(axis.decimals, 8);
    // The decimals go to both axes, although the typed range is checked on the first only.
    EXPECT_EQ(chart.Model().AxisGet(AxisId::SecondValue).decimals, 8);

    // The typed 10 and 50 are still in the model, but with the automatic range on the axis follows
    // the data again.
    model.autoScale = true;
    model.decimalsText = "0";
    ASSERT_EQ(model.Check(settings), std::nullopt);
    chart.YSettingsApply(settings);
    axis = chart.Model().AxisGet(AxisId::Value);
    EXPECT_EQ(axis.decimals, 0);
    EXPECT_EQ(axis.minimum, -10.0); // -0.1 .. 2.1 to tens
    EXPECT_EQ(axis.maximum, 10.0);

    // 1e39 fits a double but lies beyond the largest float, about 3.4e38. It is refused even while
    // the automatic range is on.
    model.maximumText = "1e39";
    EXPECT_EQ(model.Check(settings), "Please enter a number.");
}

TEST(IOListModelTest, RowsAndClicks)
{
    V::CIOListModel list;
    V::CViewerData data = Data(2, [](int, std::int64_t) { return 1.0f; });
    data.inputs[1].unit = V::Fahrenheit;
    // No chart takes part here, so the colours that DataLoad would have returned are set by hand,
    // one per series.
    data.colours = {1, 2, 3, 4};
    list.Fill(data);
    ASSERT_EQ(list.Rows().size(), 4u);
    EXPECT_EQ(list.Rows()[3].name, "Max(b)");
    EXPECT_EQ(list.Rows()[3].symbol, "°F");
    EXPECT_EQ(list.Rows()[2].colour, 3u);

    // With all rows plotted, a header click leaves only the first; the next click plots them all
    // again.
    auto changes = list.HeaderClick();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].shown);
    EXPECT_FALSE(changes[1].shown || changes[2].shown || changes[3].shown);
    changes = list.HeaderClick();
    for (const auto& change : changes)
        EXPECT_TRUE(change.shown);
    // A row click flips that row alone and reports just that change.
    changes = list.RowClick(2);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].shown);
    EXPECT_FALSE(list.Rows()[2].plotted);
    data.colours[2] = 9;
    // Filling with the second argument true takes the new colours but keeps the marks, so row 2
    // stays unplotted.
    list.Fill(data, true);
    EXPECT_EQ(list.Rows()[2].colour, 9u);
    EXPECT_FALSE(list.Rows()[2].plotted);
    // A row past the end of the four changes nothing and reports nothing.
    EXPECT_TRUE(list.RowClick(7).empty());
}

} // namespace
