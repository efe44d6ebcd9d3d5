#include "Chart/ChartModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Orvik::Chart::AxisId;
using Orvik::Chart::CChartModel;
using Orvik::Chart::kNoValue;
using Orvik::Chart::Range;

// Per column min, max and "has a value" against a scan of the frame's points,
// for random visible ranges of a wrapped ring with gaps.
TEST(ChartModel, ColumnsEqualAScanOfTheirPoints)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    constexpr std::int64_t points = 20000;
    CChartModel model;
    model.PointCountSet(points);
    model.SeriesCountSet(2);
    model.SeriesShownSet(1, false);
    std::vector<double> mirror;
    for (std::int64_t i = 0; i < 2 * points + 123; ++i) {
        const double v = i % 1000 < 300 ? kNoValue : value(random); // long gaps too
        model.Append(std::vector<double>{v});
        mirror.push_back(v);
    }
    mirror.erase(mirror.begin(), mirror.end() - points);
    EXPECT_EQ(model.ValueGet(1, 5), kNoValue); // a series without an entry gets gaps

    model.ScrollingSet(true);
    for (int trial = 0; trial < 40; ++trial) {
        const auto start = std::uniform_int_distribution<std::int64_t>(0, points - 2)(random);
        const auto end = std::uniform_int_distribution<std::int64_t>(start + 1, points)(random);
        const int columns = std::uniform_int_distribution<int>(1, 700)(random);
        model.VisibleRangeSet(static_cast<double>(start), static_cast<double>(end));
        const auto frame = model.FrameGet(columns);
        ASSERT_EQ(frame.first, start);
        ASSERT_EQ(frame.end, end);
        ASSERT_EQ(frame.series.size(), 1u); // only the shown series
        const auto& series = frame.series[0];
        const std::int64_t count = end - start;
        if (count <= columns) {
            ASSERT_EQ(series.points.size(), static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i)
                ASSERT_EQ(series.points[static_cast<std::size_t>(i)], mirror[static_cast<std::size_t>(start + i)]);
            continue;
        }
        ASSERT_EQ(series.columns.size(), static_cast<std::size_t>(columns));
        std::int64_t next = start;
        for (int c = 0; c < columns; ++c) {
            const std::int64_t columnEnd = start + (c + 1) * count / columns;
            Range scan;
            for (; next < columnEnd; ++next)
                if (mirror[static_cast<std::size_t>(next)] != kNoValue)
                    scan.Add(mirror[static_cast<std::size_t>(next)]);
            ASSERT_EQ(series.columns[static_cast<std::size_t>(c)], scan) << "column " << c;
        }
        ASSERT_EQ(next, end); // the columns cover the visible points exactly
    }
}

// The legend keys the lines drawn: a hidden series, or one without a value
// among the visible points (an input the chart's unit cannot show, a probe
// that never answered), has no line and no entry.
TEST(ChartModel, TheLegendListsOnlySeriesWithALine)
{
    CChartModel model;
    model.PointCountSet(10);
    model.SeriesCountSet(4);
    for (int s = 0; s < 4; ++s)
        model.SeriesLegendSet(s, "series " + std::to_string(s));
    model.ValueSet(0, 2, 20.0);
    model.ValueSet(1, 8, 21.0); // later on, scrolled out of view below
    model.ValueSet(2, 3, kNoValue);
    model.ValueSet(3, 4, 22.0);
    model.SeriesShownSet(3, false);
    const auto listed = [&model] {
        std::vector<int> series;
        for (const auto& entry : model.FrameGet(100).legend)
            series.push_back(entry.series);
        return series;
    };
    EXPECT_EQ(listed(), (std::vector<int>{0, 1}));
    model.ScrollingSet(true);
    model.VisibleRangeSet(0, 5);
    EXPECT_EQ(listed(), (std::vector<int>{0}));
    model.Clear();
    EXPECT_TRUE(listed().empty());
}

TEST(ChartModel, PointCountFromToleratesFloatQuotients)
{
    const float minute = 1.0f / 60.0f; // a float record word
    struct Case {
        double span, perPoint;
        std::int32_t expected;
    } cases[] = {
        {300.0, static_cast<double>(minute), 18000},
        {10.0, 3.0, 3},
        {9.99999, 1.0, 9},
        {0.5, 1.0, 1},
        {0.0, 1.0, 1},
        {10.0, 0.0, 1},
        {std::nan(""), 1.0, 1},
        {10.0, -1.0, 1},
        {1e300, 1e-300, 2147483647},
        {INFINITY, 1.0, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChartModel::PointCountFrom(c.span, c.perPoint), c.expected) << c.span << " / " << c.perPoint;
}

TEST(ChartModel, RefusesWhatItCannotHold)
{
    CChartModel model;
    EXPECT_THROW(model.PointCountSet(0), std::out_of_range);
    EXPECT_THROW(model.PointCountSet(std::int64_t{1} << 31), std::out_of_range);
    EXPECT_THROW(model.SeriesCountSet(-1), std::out_of_range);
    model.SeriesCountSet(2);
    EXPECT_THROW(model.ValueSet(2, 0, 1.0), std::out_of_range); // no fall back to another series
    EXPECT_THROW(model.SeriesColorGet(-1), std::out_of_range);
    EXPECT_THROW(model.SeriesAxisSet(0, 2), std::out_of_range);
    EXPECT_EQ(model.PointCountGet(), 1);
}

TEST(ChartModel, SeriesStartFromThePaletteAndKeepTheirPoints)
{
    CChartModel model;
    model.PointCountSet(100);
    model.SeriesCountSet(20);
    EXPECT_EQ(model.SeriesColorGet(0), 0x0000FFu); // red as 0x00BBGGRR
    EXPECT_EQ(model.SeriesColorGet(3), 0xFFFF00u);
    EXPECT_EQ(model.SeriesColorGet(19), 0x0000FFu);
    model.ValueSet(1, 10, 4.5);
    model.SeriesCountSet(3);
    EXPECT_EQ(model.ValueGet(1, 10), 4.5);
    model.PointCountSet(100); // the same count keeps the points
    EXPECT_EQ(model.ValueGet(1, 10), 4.5);
    model.PointLabelSet(10, "ten");
    model.PointCountSet(50); // a new one clears values and labels
    EXPECT_EQ(model.ValueGet(1, 10), kNoValue);
    EXPECT_EQ(model.PointLabelGet(10), "");

    // The second axis shows itself when a series is put on it.
    EXPECT_FALSE(model.AxisGet(AxisId::SecondValue).shown);
    model.SeriesAxisSet(2, 1);
    EXPECT_TRUE(model.AxisGet(AxisId::SecondValue).shown);
}

TEST(ChartModel, TransformAndClear)
{
    CChartModel model;
    model.PointCountSet(4);
    model.SeriesCountSet(2);
    model.SeriesValuesSet(0, 0, std::vector<double>{0.0, kNoValue, 100.0});
    model.SeriesValuesSet(1, 0, std::vector<double>{10.0});
    model.ValuesTransform([](int series, double c) { return series == 0 ? c * 1.8 + 32.0 : c * 1.8; });
    EXPECT_EQ(model.ValueGet(0, 0), 32.0);
    EXPECT_EQ(model.ValueGet(0, 1), kNoValue);
    EXPECT_EQ(model.ValueGet(0, 2), 212.0);
    EXPECT_EQ(model.RangeGet(0, 0, 4).max, 212.0);
    EXPECT_EQ(model.ValueGet(1, 0), 18.0) << "each series by its own rule";
    model.Clear();
    EXPECT_EQ(model.ValueGet(0, 2), kNoValue);
    EXPECT_FALSE(model.RangeGet(0, 0, 4).Has());
}

// While the visible range ends at the newest point it follows it; scrolled
// back it stays on the points it shows.
TEST(ChartModel, VisibleRangeFollowsTheNewestPoint)
{
    CChartModel model;
    model.PointCountSet(20);
    model.SeriesCountSet(1);
    model.ScrollingSet(true);
    model.VisibleRangeSet(0, 5);
    for (int p = 0; p < 5; ++p)
        model.ValueSet(0, p, p);
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(0.0, 5.0));
    model.ValueSet(0, 5, 5.0);
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(1.0, 6.0));
    model.SeriesValuesSet(0, 6, std::vector<double>(14, 1.0)); // full
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(15.0, 20.0));
    model.Append(std::vector<double>{2.0});
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(15.0, 20.0));

    model.VisibleRangeSet(3, 8);
    const double shown = model.ValueGet(0, 3);
    model.Append(std::vector<double>{3.0});
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(2.0, 7.0));
    EXPECT_EQ(model.ValueGet(0, 2), shown);

    model.ScrollToStart();
    EXPECT_EQ(model.VisibleRangeGet(), std::make_pair(0.0, 5.0));
}

// An automatic range keeps every value inside the plot, clear of its
// borders: 5 % of the span, half a rounding step at least, rounded outwards.
TEST(ChartModel, AutomaticRangeKeepsValuesClearOfTheBorders)
{
    using Orvik::Chart::AutoRange;
    const struct {
        const char* what;
        double low, high;
        int decimals;
        std::pair<double, double> range;
    } cases[] = {
        {"a span: 5 % each side, rounded outwards", 12.34, 15.67, 2, {12.1, 15.9}},
        {"a steady value just below zero", -0.0003, -0.0003, 0, {-10.0, 10.0}},
        {"a steady round value", 5.0, 5.0, 1, {4.0, 6.0}},
        {"a steady zero", 0.0, 0.0, 2, {-0.1, 0.1}},
        {"a span smaller than a step", 20.01, 20.02, 0, {10.0, 30.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [low, high] = AutoRange(c.low, c.high, true, c.decimals);
        EXPECT_DOUBLE_EQ(low, c.range.first);
        EXPECT_DOUBLE_EQ(high, c.range.second);
        const double step = std::pow(10.0, 1 - c.decimals);
        EXPECT_GE(c.low - low, step / 2 - 1e-9);
        EXPECT_GE(high - c.high, step / 2 - 1e-9);
    }
    EXPECT_EQ(AutoRange(0.0, 0.0, false, 3), std::make_pair(0.0, 20.0)) << "no value: 0 to 20";
}

TEST(ChartModel, TicksAndNumbers)
{
    using Orvik::Chart::NumberText;
    using Orvik::Chart::ValueTicks;
    EXPECT_EQ(NumberText(12.345, 1), "12.3");
    EXPECT_EQ(NumberText(-0.001, 2), "0.00");
    EXPECT_EQ(NumberText(-0.0, 0), "0");
    EXPECT_EQ(NumberText(-0.0, 1), "0.0");
    EXPECT_EQ(NumberText(1234567.0, 0), "1234567");
    EXPECT_EQ(NumberText(2.5, -3), "2"); // below 0 decimals: none
    EXPECT_EQ(ValueTicks(0, 20, 5, 0), (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(ValueTicks(12.1, 15.9, 8, 2), (std::vector<double>{12.5, 13, 13.5, 14, 14.5, 15, 15.5}));
    EXPECT_EQ(ValueTicks(-1, 1, 4, 1), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
    EXPECT_EQ(ValueTicks(-1, 1, 4, 0), (std::vector<double>{-1, 0, 1})); // "0.5" would show as "0"
    EXPECT_EQ(ValueTicks(5, 5, 5, 0), (std::vector<double>{5}));

    // Time ticks: the axis' step in points, labelled point x time per point;
    // thinned when they would crowd.
    CChartModel model;
    model.PointCountSet(100);
    model.SeriesCountSet(1);
    model.AxisModify(AxisId::Time, [](auto& axis) {
        axis.tickStep = 20;
        axis.perPoint = 0.5;
        axis.decimals = 1;
    });
    auto ticks = model.FrameGet(1000).timeTicks;
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_EQ(ticks[4].label, "40.0");
    ticks = model.FrameGet(200).timeTicks; // room for 2.5 intervals: every 40 points
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[1].point, 40.0);
}

std::vector<std::string> TickLabels(const CChartModel& model, int columns = 1000)
{
    std::vector<std::string> labels;
    for (const auto& tick : model.FrameGet(columns).timeTicks)
        labels.push_back(tick.label);
    return labels;
}

// Every tick stands on a point the chart has, and says that point's time:
// none past the last point, no point number where a label is missing, no
// numbers at all on a chart without series.
TEST(ChartModel, TimeTicksTellThePointsTimes)
{
    // A 0.94-minute log of 12 points, each labelled with its time.
    std::map<std::int64_t, std::string> log;
    for (std::int64_t point = 0; point < 12; ++point)
        log[point] = Orvik::Chart::NumberText(0.94 * static_cast<double>(point) / 11.0, 3);
    struct Case {
        const char* name;
        std::int64_t points;
        int series;
        double tickStep, perPoint;
        int decimals;
        std::map<std::int64_t, std::string> labels;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> page = {"0.0", "1.0", "2.0", "3.0", "4.0",  "5.0",
                                           "6.0", "7.0", "8.0", "9.0", "10.0", "11.0"};
    const Case cases[] = {
        // A page of 120 points a tenth of a minute apart, a tick every 10.
        {"page", 120, 2, 10, 0.1, 1, {}, page},
        // The log, a tick every 3 points.
        {"labelled", 12, 1, 3, 1.0, 3, log, {"0.000", "0.256", "0.513", "0.769"}},
        // Labels on some points only: the others are no times of this axis.
        {"some labels", 100, 1, 20, 0.5, 1, {{40, "label"}}, {"label"}},
        // Nothing loaded: one empty point, no series.
        {"empty", 1, 0, 0, 1.0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        CChartModel model;
        model.PointCountSet(c.points);
        model.SeriesCountSet(c.series);
        model.AxisModify(AxisId::Time, [&](auto& axis) {
            axis.tickStep = c.tickStep;
            axis.perPoint = c.perPoint;
            axis.decimals = c.decimals;
        });
        for (const auto& [point, text] : c.labels)
            model.PointLabelSet(point, text);
        EXPECT_EQ(TickLabels(model), c.expected) << c.name;
    }
    // Without a step of its own the axis picks round times, still on the chart.
    CChartModel model;
    model.PointCountSet(50);
    model.SeriesCountSet(1);
    for (const auto& tick : model.FrameGet(400).timeTicks)
        EXPECT_LE(tick.point, 49.0) << tick.label;
}

// Appends on one thread while another takes frames (run under TSan too).
TEST(ChartModel, WritersAndPaintersShareIt)
{
    CChartModel model;
    model.PointCountSet(5000);
    model.SeriesCountSet(3);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 8000; ++i)
            model.Append(std::vector<double>{double(i), -double(i)});
        done = true;
    });
    int frames = 0;
    while (!done || frames == 0) {
        const auto frame = model.FrameGet(300);
        EXPECT_EQ(frame.series.size(), 3u);
        ++frames;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_EQ(model.RangeGet(0, 0, 5000).max, 7999.0);
    EXPECT_EQ(model.RangeGet(1, 0, 5000).min, -7999.0);
}

} // namespace
