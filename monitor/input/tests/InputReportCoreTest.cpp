// The real-time report without Qt: value texts, the clipboard text, and the
// hand-off of values from the input threads to the user interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "Input/InputReportCore.h"
#include "Input/Points.h"
#include "Plintho/Debug.h"
#include "device/Hybrid.h"
#include "input/SolidState.h"
#include "input/Thermistor.h"
#include "input/ThermocoupleI.h"
#include "input/Thermocouple.h"
#include "input/VoltMeter.h"
#include "io/Aspects.h"
#include "qvtest/HeadlessSample.h"
#include "qvtest/TempFolder.h"
#include "xstl/exceptions.h"

namespace {

namespace Impl = Orvik::Input::Implementation;
namespace Unit = Orvik::Unit;
using namespace Orvik::Quorvane::Input;
using Orvik::IO::AInput;
using Orvik::IO::CCalibration;

// Feeds values into inputs and checks what the report core makes of them. An input notifies the
// core, which keeps the newest value of each input and asks for a drain through a callback; the
// test then calls Drain itself, as the user interface thread would, and compares the texts. The
// last test repeats this with an engine delivering values on its own thread. This calibration
// returns its argument unchanged (0 + 1 * x), so the expected temperatures follow directly from
// the kelvin fed.
const CCalibration Identity(CCalibration::Segments{{0.0, {0.0, 1.0}}});

// The range ignores the unit and excludes both limits. Tests that need another answer change
// single callbacks in their own copy, since each call builds a new set.
ReportRules Rules()
{
    ReportRules rules;
    rules.valueInRange = [](Unit::Type, double value) { return value > -1000.0 && value < 1e6; };
    rules.unitName = [](Unit::Type unit, bool full) -> std::string {
        switch (unit) {
        case Unit::Celsius:
            return full ? "Celsius" : "°C";
        case Unit::Millivolts:
            return full ? "Millivolts" : "mV";
        case Unit::Volts:
            return full ? "Volts" : "V";
        case Unit::Kelvin:
            return full ? "Kelvin" : "K";
        default:
            return "?";
        }
    };
    rules.polynomialExceeded = [](const Impl::CThermocoupleI&, Unit::Type, double) { return false; };
    rules.thermocoupleReferenceOutOfRange = [](const Impl::CThermocoupleI&) { return false; };
    rules.differentialReferenceOutOfRange = [](const Impl::CDifferentialThermocoupleI&) { return false; };
    return rules;
}

xstl::handle<AInput> SolidState(unsigned short id)
{
    return xstl::handle<AInput>(
        new Impl::CSolidState(id, 1, CCalibration(), Identity, 1.0, xstl::handle<AInput>(), true));
}

// Setting the raw value and processing it are separate steps. Observers run during the second, on
// the calling thread, so a test can check their effects as soon as this returns.
void Feed(AInput& input, double kelvin)
{
    input.RawValueSet(Unit::Kelvin, kelvin, Plintho::System::Time::CTime(true));
    input.RawValueProcess();
}

/// Counts "value" notifications (any thread).
class Counter : public xstl::unary_cmd<void, Orvik::IO::AIO&> {
public:
    void operator()(Orvik::IO::AIO&) override { ++count; }
    std::atomic<int> count{0};
};

TEST(InputReportText, PrecisionByClassThenUnitAndTheValueForms)
{
    const xstl::handle<AInput> none;
    Impl::CSolidState solid(1, 1, CCalibration(), Identity, 1.0, none, true);
    Impl::CThermistor thermistor(2, 1, CCalibration(), Identity, 1.0, none, true);
    // A thermocouple is measured against a reference junction, so it gets another input where the
    // others pass a null handle.
    Impl::CThermocoupleK thermocouple(3, 1, CCalibration(), Identity, 1.0, SolidState(9), true);
    Impl::CVoltMeter voltmeter(4, 1, CCalibration(), Identity, 1.0, none, true);
    // The first figure serves thermocouples and the second thermistors; solid state has a fixed 3
    // and the voltmeter 2. Millivolts and volts come before the class, so the thermocouple shows 9
    // decimals in volts, not 5.
    const ReportPrecisions precisions{5, 6};
    const struct {
        const char* what;
        const Orvik::IO::AIO& input;
        Unit::Type unit;
        int precision;
        bool thermocouple;
    } cases[] = {
        {"solid state", solid, Unit::Celsius, 3, false},
        {"thermistor", thermistor, Unit::Celsius, 6, false},
        {"thermocouple", thermocouple, Unit::Celsius, 5, true},
        {"other", voltmeter, Unit::Kelvin, 2, false},
        {"millivolts whatever the class", solid, Unit::Millivolts, 7, false},
        {"volts", thermocouple, Unit::Volts, 9, true},
    };
    for (const auto& c : cases) {
        const ValueStyle style = ValueStyleOf(c.input, c.unit, precisions);
        EXPECT_EQ(style.precision, c.precision) << c.what;
        EXPECT_EQ(style.thermocouple, c.thermocouple) << c.what;
        EXPECT_FALSE(style.reference) << c.what;
    }
    // The alias alone turns this thermistor into a reference; neither its class nor its id
    // changes.
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(thermistor).set("REF");
    EXPECT_TRUE(ValueStyleOf(thermistor, Unit::Celsius, precisions).reference);
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(thermistor).set("ref");
    EXPECT_FALSE(ValueStyleOf(thermistor, Unit::Celsius, precisions).reference) << "exact";

    // An unmarked number is padded to eight characters, so seven digits and point get one space.
    // The marked form puts "* " before the unpadded number, and 1.5000000 below is already nine
    // long and gets no space.
    EXPECT_EQ(ValueText(23.456789, Unit::Celsius, 4, false, Rules()), " 23.4568 °C");
    EXPECT_EQ(ValueText(23.456789, Unit::Celsius, 4, true, Rules()), "* 23.4568 °C");
    // 1e308 fails the range rule; the text then carries neither number nor unit, and the mark is
    // dropped as well.
    EXPECT_EQ(ValueText(1e308, Unit::Celsius, 4, true, Rules()), "    OPEN");
    EXPECT_EQ(ValueText(1.5, Unit::Millivolts, 7, false, Rules()), "1.5000000 mV");
    // A reading that is no number is open whatever the unit's range allows.
    ReportRules anyRange = Rules();
    // Under the usual rules both readings would fail the range by themselves, as a comparison with
    // NaN is false and minus infinity lies below -1000. Accepting everything leaves the result to
    // the check for a finite number.
    anyRange.valueInRange = [](Unit::Type, double) { return true; };
    EXPECT_EQ(ValueText(std::nan(""), Unit::Celsius, 4, false, anyRange), "    OPEN");
    EXPECT_EQ(ValueText(-HUGE_VAL, Unit::Celsius, 4, false, anyRange), "    OPEN");
}

TEST(InputReportText, ClipboardPadsByCharactersAndKeepsLongTextsWhole)
{
    const std::string text = ClipboardText({{"Oven", " 23.4568 °C", "Celsius", "05/17/2024 10:00:01"},
                                            {"A very long input alias", "x", "Millivolts", "t"}});
    const std::string header = "Input" + std::string(19, ' ') + "Value" + std::string(8, ' ') + "Unit" +
                               std::string(12, ' ') + "TimeStamp\r\n";
    // The columns are 20, 15 and 12 characters wide. The value has 11 characters but 12 bytes in
    // UTF-8, because the degree sign takes two, so counting bytes would add 3 spaces instead of 4.
    // The 23-character alias overruns its column and is followed by the value with no space
    // between.
    EXPECT_EQ(text, header + "Oven" + std::string(16, ' ') + " 23.4568 °C" + std::string(4, ' ') + "Celsius     " +
                        "05/17/2024 10:00:01\r\n" + "A very long input alias" + "x" + std::string(14, ' ') +
                        "Millivolts  t\r\n");
}

class ReportHandOff : public testing::Test {
protected:
    ReportHandOff()
        : report(
              Rules(), [this] { ++requests; }, [this](const xstl::handle<Orvik::IO::AIO>&) { ++posts; })
    {
    }

    std::atomic<int> requests{0};
    std::atomic<int> posts{0};
    Counter after; // outlives the inputs' subjects' registrations
    xstl::handle<AInput> a = SolidState(3);
    xstl::handle<AInput> b = SolidState(7);
    // Declared last, so it is destroyed first, while the counters its callbacks raise and the
    // inputs it was filled with still exist.
    CInputReportCore report;
};

TEST_F(ReportHandOff, ValuesWaitInOneEntryAnInputAndTheNextObserverStillRuns)
{
    report.Fill({a, b});
    // Attached after the report has registered; its full count shows that the report's handling
    // does not stop the notification.
    a->attach(Orvik::IO::Aspect::Value, &after);
    for (int i = 1; i <= 50; ++i) {
        Feed(*a, 300.0 + i);
        Feed(*b, 200.0);
    }
    EXPECT_EQ(after.count, 50);
    // The post callback runs for each value, 2 inputs times 50, whereas the drain request is held
    // back while one is outstanding.
    EXPECT_EQ(posts, 100);
    EXPECT_EQ(requests, 1) << "one drain asked for while none ran";
    const ReportDrain drain = report.Drain(ReportPrecisions());
    ASSERT_EQ(drain.values.size(), 2u);
    // The last value fed was 350 K, and 350 - 273.15 = 76.85.
    EXPECT_EQ(drain.values.at(3).value, "  76.850 °C") << "the newest wins";
    EXPECT_EQ(drain.values.at(3).unit, "Celsius");
    // Draining takes the entries out, so a second drain finds nothing.
    EXPECT_TRUE(report.Drain(ReportPrecisions()).Empty());
    Feed(*a, 300.0);
    // The drain also cleared the outstanding request, so the next value asks again.
    EXPECT_EQ(requests, 2);
    a->detach(Orvik::IO::Aspect::Value, &after);
}

// A solid-state input shows 3 decimals: a value that rounds to zero reads as
// zero, whichever side of it the value lies.
TEST_F(ReportHandOff, AValueThatRoundsToZeroShowsNoMinus)
{
    report.Fill({a});
    // The last row is the counterpart: 273.1494 K is -0.0006 °C, which rounds to -0.001 and keeps
    // its sign.
    const struct {
        double kelvin;
        const char* shown;
    } cases[] = {
        {273.1499, "   0.000 °C"}, // -0.0001 °C
        {273.15 - 1e-12, "   0.000 °C"},
        {273.1501, "   0.000 °C"},
        {273.1494, "  -0.001 °C"},
    };
    for (const auto& c : cases) {
        Feed(*a, c.kelvin);
        EXPECT_EQ(report.Drain(ReportPrecisions()).values.at(3).value, c.shown) << c.kelvin;
    }
    EXPECT_EQ(ValueText(-0.0001, Unit::Celsius, 3, true, Rules()), "* 0.000 °C");
}

TEST_F(ReportHandOff, AFailingValueIsCaughtAndTheRowStays)
{
    ReportRules rules = Rules();
    // The unit name is asked for during the notification, not in the drain: the error text is
    // expected right after the feed, with no drain between.
    rules.unitName = [](Unit::Type, bool) -> std::string { throw xstl::unavailable("units"); };
    CInputReportCore failing(rules, [] {}, {});
    failing.Fill({a});
    a->attach(Orvik::IO::Aspect::Value, &after);
    // Must exist before the feed, as it has to collect the message written while the value is
    // handled.
    Plintho::Debug::Capture capture;
    Feed(*a, 300.0);
    EXPECT_EQ(after.count, 1) << "the notification went on";
    EXPECT_NE(capture.Text().find("units"), std::string::npos);
    EXPECT_EQ(failing.RowsGet().size(), 1u);
    a->detach(Orvik::IO::Aspect::Value, &after);
}

TEST_F(ReportHandOff, AliasesColoursAndRowsGoTheSameWay)
{
    report.Fill({a, b});
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*b).set("Oven");
    Plintho::Debug::Capture capture;
    report.ColorsSet({{7, 0x0000FF}, {99, 0x00FF00}});
    const ReportDrain drain = report.Drain(ReportPrecisions());
    EXPECT_EQ(drain.aliases.at(7), "Oven");
    ASSERT_TRUE(drain.rowColours.has_value());
    // One colour a row, in the order of the fill. Input 3 was not named and becomes white; 99 has
    // no row, so it is reported and skipped without stopping the others.
    EXPECT_EQ(*drain.rowColours, (std::vector<std::uint32_t>{CInputReportCore::White, 0x0000FF}));
    EXPECT_NE(capture.Text().find("\nItem unavailable in CInputReport::ChangeColors().\n"), std::string::npos);
    EXPECT_EQ(report.RowOf(7), 1);
    try {
        report.RowOf(8);
        ADD_FAILURE();
    } catch (const xstl::unavailable& e) {
        EXPECT_STREQ(e.what(), "Index 8 not found in CInputReport::ItemGet()");
    }
}

TEST_F(ReportHandOff, NothingAfterClose)
{
    report.Fill({a});
    Feed(*a, 300.0);
    // A value is still waiting at this point. Closing discards it too, which is why the drain
    // below comes back empty.
    report.Close();
    const int asked = requests;
    Feed(*a, 301.0);
    report.ColorsSet({{3, 1}});
    EXPECT_EQ(requests, asked);
    EXPECT_TRUE(report.Drain(ReportPrecisions()).Empty());
    EXPECT_TRUE(report.ClosingGet());
}

TEST_F(ReportHandOff, AReferenceProbeIsMarkedWhileTheLastCustomThermocoupleSaysSo)
{
    bool outOfRange = true;
    ReportRules rules = Rules();
    rules.valueInRange = [](Unit::Type, double) { return true; };
    rules.polynomialExceeded = [](const Impl::CThermocoupleI&, Unit::Type, double) { return true; };
    // Captures the flag by reference, so the answer can change after the core has taken its copy
    // of the rules.
    rules.thermocoupleReferenceOutOfRange = [&](const Impl::CThermocoupleI&) { return outOfRange; };
    // Both callbacks may be empty: values still gather, and the test drains by hand.
    CInputReportCore marking(rules, {}, {});
    const xstl::handle<AInput> junction = SolidState(9);
    // Gives the junction a temperature, 25 °C, before the thermocouple that refers to it is
    // processed.
    Feed(*junction, 298.15);
    const xstl::handle<AInput> custom(new Impl::CThermocoupleI(1, 1, CCalibration(), Identity, 1.0, junction, true,
                                                               Orvik::Config::Node::CPolynomial(), 8));
    const xstl::handle<AInput> thermistor(
        new Impl::CThermistor(2, 1, CCalibration(), Identity, 1.0, xstl::handle<AInput>(), true));
    static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*thermistor).set("REF");
    marking.Fill({custom, thermistor});
    // Drains after every feed, so the text returned belongs to the value just fed; at() throws if
    // none arrived.
    const auto fed = [&](AInput& input, Unit::Type units, double raw) {
        input.RawValueSet(units, raw, Plintho::System::Time::CTime(true));
        input.RawValueProcess();
        return marking.Drain(ReportPrecisions()).values.at(IdOf(input)).value;
    };
    EXPECT_EQ(fed(*custom, Unit::Millivolts, 1.0).substr(0, 2), "* ") << "beyond its polynomial";
    EXPECT_TRUE(marking.ReferenceOutOfRangeGet());
    EXPECT_EQ(fed(*thermistor, Unit::Kelvin, 300.0).substr(0, 2), "* ");
    outOfRange = false;
    // The custom thermocouple has to be fed again first: handling its value asks the rule and
    // renews the state that marks the reference probe.
    fed(*custom, Unit::Millivolts, 1.0);
    EXPECT_NE(fed(*thermistor, Unit::Kelvin, 300.0).substr(0, 2), "* ");
    marking.Close();
}

// Closed and reopened while the simulated converter delivers values on its
// input thread; the test thread plays the user interface thread.
TEST(ReportHandOffEngine, CloseAndReopenWhileValuesArrive)
{
    qvtest::CTempFolder folder("qv-report");
    const std::string path = (folder.Path() / "sample.qvc").string();
    qvtest::HeadlessSample().Write(path);
    Orvik::Device::CHybrid engine;
    engine.Initialize(path);
    std::vector<xstl::handle<AInput>> inputs;
    // The qualified call picks the enumeration of the engine's input base.
    engine.Orvik::Device::CInput::NodeEnumerate(inputs);
    ASSERT_EQ(inputs.size(), 3u);

    for (int round = 0; round < 100; ++round) {
        // Declared before the report, so the counter outlives it. The engine and the inputs live
        // across all rounds; only the core is built and destroyed while values keep coming.
        std::atomic<int> requests{0};
        CInputReportCore report(Rules(), [&] { ++requests; }, {});
        report.Fill(inputs);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Until a value has come through this round (at most a minute).
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            arrived = !report.Drain(ReportPrecisions()).values.empty();
            std::this_thread::yield();
        }
        ASSERT_TRUE(arrived) << round;
        report.Close();
        // Read only after Close has returned. The input thread goes on delivering, so a request
        // made later would raise the counter and fail the comparison below.
        const int asked = requests;
        EXPECT_TRUE(report.Drain(ReportPrecisions()).Empty());
        EXPECT_EQ(requests, asked) << "no drain asked for after close";
    }
}

} // namespace
