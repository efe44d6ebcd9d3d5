// The chart view's operations on a real reading buffer: solid-state probes
// fed by the test, a fake document, range rules of the test's own.
#include "Input/ChartViewCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "FakeChartDocument.h"
#include "Plintho/Debug.h"
#include "input/DifferentialThermocouple.h"
#include "input/Its90.h"
#include "input/SolidState.h"
#include "io/Aspects.h"

namespace {

using Orvik::Chart::AxisId;
using Orvik::Chart::kNoValue;
using Orvik::IO::AInput;
using Orvik::IO::CCalibration;
using Orvik::Quorvane::CChartViewCore;
using Orvik::Quorvane::ChartUnitRules;
namespace Unit = Orvik::Unit;

constexpr auto Patience = std::chrono::seconds(60);

bool WaitUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

xstl::handle<AInput> Probe(unsigned short id)
{
    return xstl::handle<AInput>(new Orvik::Input::Implementation::CSolidState(
        id, 1, CCalibration(), CCalibration({{0.0, {0.0, 1.0}}}), 1.0, xstl::handle<AInput>(), true));
}

void Feed(AInput& input, double celsius)
{
    Plintho::System::Time::CTime time;
    time.year = 2024;
    time.month = 5;
    time.day = 17;
    input.RawValueSet(Unit::Kelvin, celsius + 273.15, time);
    input.RawValueProcess();
}

// Celsius plausible below 100 only, so a probe can read a value out of its
// unit's range.
ChartUnitRules Rules()
{
    ChartUnitRules rules;
    rules.valueInRange = [](Unit::Type unit, double v) { return unit != Unit::Celsius || (v > -273.15 && v < 100.0); };
    rules.fullName = [](Unit::Type unit) {
        return unit == Unit::Fahrenheit ? std::string("Fahrenheit") : std::string("other");
    };
    return rules;
}

/// Counts the buffer's "update" notifications; attached before the view's
/// observer, it runs just before the view draws.
class UpdateProbe : public xstl::unary_cmd<void, Orvik::Buffer::CBuffer&> {
public:
    void operator()(Orvik::Buffer::CBuffer&) override { ++count; }
    std::atomic<int> count{0};
};

class ChartView : public ::testing::Test {
protected:
    static constexpr int Points = 5; // the buffer queues at most one reading a manager tick

    void SetUp() override
    {
        for (unsigned short id : {1, 2, 3})
            nodes[id] = Probe(id);
        view = std::make_unique<CChartViewCore>(
            document, [this](unsigned short id) { return xstl::handle<Orvik::IO::AIO>(nodes.at(id)); }, Rules(),
            [this] { ++refreshRequests; });
        view->BufferGet().attach(Orvik::IO::Aspect::Update, &probe);
        view->Create();
        view->IntervalSet(Plintho::System::Time::CRelativeTime(0, 0, 0, 0, 1));
        model = view->ModelGet();
        model->PointCountSet(Points);
        view->CreateSeries({1, 2});
        view->Reset();
        view->InputWatch(nodes[1]);
        view->InputWatch(nodes[2]);
    }
    void TearDown() override
    {
        view->Stop();
        view->BufferGet().detach(Orvik::IO::Aspect::Update, &probe);
        view.reset();
    }

    std::vector<double> Values(int series) const
    {
        std::vector<double> values;
        for (int p = 0; p < Points; ++p)
            values.push_back(model->ValueGet(series, p));
        return values;
    }
    /// Feeds the first probe and waits until the newest point shows it.
    void Draw(double celsius)
    {
        Feed(*nodes[1], celsius);
        ASSERT_TRUE(WaitUntil([&] {
            const double last = model->ValueGet(0, Points - 1);
            return last != kNoValue && std::abs(last - celsius) < 1e-9;
        }));
    }

    UpdateProbe probe; // outlives the view's buffer
    InputTest::FakeChartDocument document;
    std::map<unsigned short, xstl::handle<AInput>> nodes;
    std::atomic<int> refreshRequests{0};
    std::unique_ptr<CChartViewCore> view;
    std::shared_ptr<Orvik::Chart::CChartModel> model;
};

TEST_F(ChartView, DrawsSnapshotsAndGapsAndAppendsOnceFull)
{
    Draw(20.0);
    // The second probe never stored a value: its series is all gaps.
    for (double v : Values(1))
        EXPECT_EQ(v, kNoValue);
    EXPECT_GT(refreshRequests.load(), 0);

    Draw(30.0);
    // Oldest first: gaps before the first value, 20s, then 30s at the end.
    const auto values = Values(0);
    int phase = 0;
    for (double v : values) {
        const int now = v == kNoValue ? 0 : std::abs(v - 20.0) < 1e-9 ? 1 : 2;
        EXPECT_GE(now, phase) << "points appended at the end, the oldest dropped";
        phase = now;
    }
    EXPECT_EQ(model->PointCountGet(), Points);
    EXPECT_EQ(view->SeriesCountGet(), 2);
    EXPECT_EQ(view->BufferGet().IntervalGet(), Plintho::System::Time::CRelativeTime(0, 0, 0, 0, 1));
}

TEST_F(ChartView, AutoScaleFromValidValuesOfShownSeries)
{
    document.yDecimals = 2;
    {
        std::lock_guard hold(view->LockGet());
        view->SeriesHide(nodes[1]);
        view->SeriesHide(nodes[2]);
        ASSERT_TRUE(view->Refresh());
        EXPECT_FALSE(document.pending);
        const auto axis = model->AxisGet(AxisId::Value);
        EXPECT_EQ(axis.minimum, 0.0) << "nothing shown";
        EXPECT_EQ(axis.maximum, 20.0);
        EXPECT_EQ(axis.decimals, 2);
    }
    view->SeriesShow(nodes[1]);
    Draw(12.34);
    Draw(15.67);
    Draw(150.0); // drawn, but beyond the unit's range: no part of the scale
    {
        std::lock_guard hold(view->LockGet());
        view->Refresh();
        const auto axis = model->AxisGet(AxisId::Value);
        EXPECT_DOUBLE_EQ(axis.minimum, 12.1);
        EXPECT_DOUBLE_EQ(axis.maximum, 15.9);
    }

    // A steady value lies inside the plot, clear of its borders, at any
    // decimals: a cold junction at -0.0003 °C is no line along the top.
    for (const int decimals : {0, 1, 3}) {
        SCOPED_TRACE(decimals);
        document.yDecimals = decimals;
        document.pending = true;
        view->Reset();
        Draw(-0.0003);
        std::lock_guard hold(view->LockGet());
        view->Refresh();
        const auto axis = model->AxisGet(AxisId::Value);
        const double span = axis.maximum - axis.minimum;
        ASSERT_GT(span, 0.0) << axis.minimum << " .. " << axis.maximum;
        EXPECT_GT((-0.0003 - axis.minimum) / span, 0.1) << axis.minimum << " .. " << axis.maximum;
        EXPECT_GT((axis.maximum + 0.0003) / span, 0.1) << axis.minimum << " .. " << axis.maximum;
    }

    // Fixed bounds while auto scale is off, applied at the next refresh.
    document.settings.YAutoScale = 0;
    document.settings.YMinimum = -5.0f;
    document.settings.YMaximum = 5.0f;
    document.pending = true;
    view->Refresh();
    EXPECT_EQ(model->AxisGet(AxisId::Value).minimum, -5.0);
    EXPECT_EQ(model->AxisGet(AxisId::Value).maximum, 5.0);
    Draw(40.0);
    view->Refresh();
    EXPECT_EQ(model->AxisGet(AxisId::Value).maximum, 5.0);
}

TEST_F(ChartView, UnitChangesConvertTemperaturesAndDropOtherQuantities)
{
    Draw(25.0);
    view->Refresh();                       // auto scale on
    std::lock_guard hold(view->LockGet()); // no update draws meanwhile
    const auto celsius = Values(0);
    view->UnitSet(Unit::Fahrenheit);
    const auto fahrenheit = Values(0);
    for (int p = 0; p < Points; ++p) {
        if (celsius[p] == kNoValue)
            EXPECT_EQ(fahrenheit[p], kNoValue) << "gaps stay gaps";
        else
            EXPECT_NEAR(fahrenheit[p], celsius[p] * 1.8 + 32.0, 1e-9);
    }
    EXPECT_EQ(model->AxisGet(AxisId::Value).title, "Fahrenheit");
    EXPECT_EQ(view->UnitGet(), Unit::Fahrenheit);
    view->AutoScale();
    EXPECT_EQ(model->AxisGet(AxisId::Value).maximum, 20.0) << "ranges restarted";

    // Millivolts and volts are no temperatures: nothing drawn converts.
    for (Unit::Type unit : {Unit::Millivolts, Unit::Volts}) {
        view->UnitSet(unit);
        for (double v : Values(0))
            EXPECT_EQ(v, kNoValue) << unit;
    }
}

TEST_F(ChartView, ADifferentialSeriesConvertsAsADifference)
{
    // A differential thermocouple draws a difference: 10 °C of it is 18 °F,
    // not the 50 °F of an absolute 10 °C.
    auto* differential = new Orvik::Input::Implementation::CDifferentialThermocoupleK(
        4, 1, CCalibration(), CCalibration({{0.0, {0.0, 1.0}}}), 1.0, xstl::handle<AInput>(), true);
    nodes[4] = xstl::handle<AInput>(differential);
    view->CreateSeries({1, 2, 4});
    view->Reset();
    view->InputWatch(nodes[4]);
    Plintho::System::Time::CTime time;
    time.year = 2024;
    time.month = 5;
    time.day = 17;
    differential->RawValueSet(Unit::Millivolts, Orvik::Input::Its90::ReferenceK(10.0), time);
    differential->RawValueProcess();
    Draw(25.0);
    std::lock_guard hold(view->LockGet());
    ASSERT_NEAR(model->ValueGet(2, Points - 1), 10.0, 0.01);
    view->UnitSet(Unit::Fahrenheit);
    EXPECT_NEAR(model->ValueGet(0, Points - 1), 77.0, 1e-9) << "an absolute temperature";
    EXPECT_NEAR(model->ValueGet(2, Points - 1), 18.0, 0.02) << "a difference";
    view->UnitSet(Unit::Kelvin);
    EXPECT_NEAR(model->ValueGet(0, Points - 1), 298.15, 1e-9);
    EXPECT_NEAR(model->ValueGet(2, Points - 1), 10.0, 0.01);
}

TEST_F(ChartView, ColoursReachTheReportUnlessAllBlack)
{
    Plintho::Debug::Capture debug;
    ASSERT_TRUE(view->Refresh());
    ASSERT_FALSE(document.reports.empty());
    EXPECT_EQ(document.reports.back(), (std::map<unsigned short, std::uint32_t>{{1, 0x0000FF}, {2, 0x00FF00}}));

    // An id the series table does not know changes no series.
    view->SeriesHide(nodes[3]);
    EXPECT_TRUE(model->SeriesShownGet(0));

    const std::size_t reports = document.reports.size();
    view->Refresh();
    EXPECT_EQ(document.reports.size(), reports) << "nothing changed, nothing handed on";

    model->SeriesColorSet(0, 0x80000005);
    view->Refresh();
    ASSERT_EQ(document.reports.size(), reports + 1);
    EXPECT_EQ(document.reports.back().at(1), CChartViewCore::UntranslatedColor);
    EXPECT_NE(debug.Text().find(CChartViewCore::UntranslatedWarning), std::string::npos);

    model->SeriesColorSet(0, 0);
    model->SeriesColorSet(1, 0);
    view->Refresh();
    EXPECT_EQ(document.reports.size(), reports + 1) << "an all-black table is not handed on";
}

TEST_F(ChartView, LegendsFollowTheAliases)
{
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*nodes[1]).set("Oven");
    EXPECT_GT(refreshRequests.load(), 0);
    view->Refresh();
    EXPECT_EQ(model->SeriesLegendGet(0), "Oven");
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*nodes[3]).set("Door");
    view->LegendsSet({3, 1});
    EXPECT_EQ(model->SeriesLegendGet(0), "Door");
    EXPECT_EQ(model->SeriesLegendGet(1), "Oven");
}

TEST_F(ChartView, NothingIsDrawnAfterStop)
{
    Draw(20.0);
    view->Stop();
    const auto before = Values(0);
    Feed(*nodes[1], 35.0);
    const int seen = probe.count;
    ASSERT_TRUE(WaitUntil([&] { return probe.count >= seen + 3; }));
    EXPECT_EQ(Values(0), before);
    EXPECT_FALSE(view->Refresh());
    const int requests = refreshRequests;
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*nodes[1]).set("After");
    EXPECT_EQ(refreshRequests.load(), requests) << "the aliases are no longer observed";
    // The window may still be resized (its frame closing) after the document went.
    const int reads = document.reads;
    view->SizeApply(400);
    EXPECT_EQ(document.reads, reads) << "the document is not asked";
}

TEST_F(ChartView, StopWhileAnUpdateWaitsForTheLock)
{
    Feed(*nodes[1], 20.0);
    {
        std::unique_lock hold(view->LockGet());
        const int seen = probe.count;
        // The probe runs just before the view's observer, which now waits.
        ASSERT_TRUE(WaitUntil([&] { return probe.count > seen; }));
    }
    view->Stop(); // returns: the waiting update finds the view closing
    EXPECT_FALSE(view->Refresh());
}

TEST_F(ChartView, OperationsDuringUpdates)
{
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (double t = 0.0; !done; t += 0.5)
            Feed(*nodes[1 + static_cast<int>(t) % 3], std::fmod(t, 80.0));
    });
    const auto stopFeeding = [&] {
        done = true;
        feeder.join();
    };
    for (int round = 0; round < 30; ++round) {
        view->CreateSeries({1, 2, 3});
        view->LegendsSet({1, 2, 3});
        view->Reset();
        view->InputWatch(nodes[3]);
        view->UnitSet(round % 2 ? Unit::Fahrenheit : Unit::Celsius);
        view->SeriesShow(nodes[round % 3 + 1]);
        view->Refresh();
        view->SizeApply(400);
        const int seen = probe.count;
        if (!WaitUntil([&] { return probe.count > seen; })) {
            stopFeeding();
            FAIL() << "no update";
        }
    }
    view->Stop();
    stopFeeding();
}

} // namespace
