// The contract every converting input keeps: two-phase update, reference,
// snapshots, the texts and answers that differ from class to class.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "input/AAnalog.h"
#include "input/DifferentialThermocouple.h"
#include "input/Percent.h"
#include "input/RHTemp.h"
#include "input/Resistor.h"
#include "input/SerialInput.h"
#include "input/SerialInputRes.h"
#include "input/SolidState.h"
#include "input/Thermistor.h"
#include "input/Thermocouple.h"
#include "input/VoltMeter.h"

namespace {

using namespace InputTest;
namespace Impl = Orvik::Input::Implementation;
using Impl::AAnalog;

// Runs a body on every notification it gets.
class Observer : public xstl::unary_cmd<void, Orvik::IO::AIO&> {
public:
    explicit Observer(std::function<void(Orvik::IO::AIO&)> body) : _body(std::move(body)) {}
    void operator()(Orvik::IO::AIO& point) override { _body(point); }

private:
    std::function<void(Orvik::IO::AIO&)> _body;
};

struct ClassCase {
    std::string name;
    std::function<std::unique_ptr<AAnalog>()> make;
    Unit::Type rawUnits; // a unit the class converts
    double first;        // two raw readings...
    double second;
    Unit::Type answer; // ...that this unit tells apart
    double firstAnswer;
    std::string unavailable;
    std::size_t snapshotSize;
    bool convertsOnlyKnownUnits;     // an unknown raw unit throws "Type"
    bool refusesUnknownUnits = true; // Get in a unit it does not answer throws "Type"
};

void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ClassCase> Classes()
{
    const xstl::handle<AInput> none;
    return {
        {"VoltMeter",
         [=] { return std::make_unique<Impl::CVoltMeter>(1, 1, CCalibration(), Identity(), 1.0, none, true); },
         Unit::Volts, 1.5, 2.5, Unit::Millivolts, 1500.0, "no reading is available.", 8, true},
        {"Resistor",
         [=] { return std::make_unique<Impl::CResistor>(1, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true); },
         Unit::Volts, 1.5, 2.5, Unit::Volts, 1.5, "reading", 24, true},
        {"Thermistor",
         [=] { return std::make_unique<Impl::CThermistor>(1, 1, Constant(1.0 / 300.0), Identity(), 1.0, none, true); },
         Unit::Volts, 1.5, 2.5, Unit::Volts, 1.5, "no reading is available.", 24, true},
        {"SolidState",
         [=] { return std::make_unique<Impl::CSolidState>(1, 1, Line(0.0, 100.0), Identity(), 1.0, none, true); },
         Unit::Volts, 2.9, 3.0, Unit::Kelvin, 290.0, "no reading available.", 16, true},
        {"Percent", [=] { return std::make_unique<Impl::CPercent>(1, 1, CCalibration(), Identity(), 1.0, none, true); },
         Unit::Percent, 40.0, 60.0, Unit::Percent, 40.0, "no reading available.", 24, true, false},
        {"RHTemp", [=] { return std::make_unique<Impl::CRHTemp>(1, 1, Line(0.0, 10.0), Identity(), 1.0, none, true); },
         Unit::Volts, 2.0, 3.0, Unit::Celsius, 20.0, "no reading available.", 16, true},
        {"SerialInput",
         [=] { return std::make_unique<Impl::CSerialInput>(1, 1, CCalibration(), Identity(), 1.0, none, true); },
         Unit::Kelvin, 300.0, 310.0, Unit::Kelvin, 300.0, "no reading is available.", 16, true},
        {"SerialInputRes",
         [=] { return std::make_unique<Impl::CSerialInputRes>(1, 1, CCalibration(), Identity(), 1.0, none, true); },
         Unit::Ohms, 100.0, 110.0, Unit::Ohms, 100.0, "no reading is available.", 16, true},
        {"ThermocoupleK",
         [] {
             return std::make_unique<Impl::CThermocoupleK>(1, 1, CCalibration(), Identity(), 1.0, Probe(9, 25.0), true);
         },
         Unit::Millivolts, 4.0, 5.0, Unit::Millivolts, 4.0, "no reading is available.", 16, false},
        {"DifferentialT",
         [=] {
             return std::make_unique<Impl::CDifferentialThermocoupleT>(1, 1, CCalibration(), Identity(), 1.0, none,
                                                                       true);
         },
         Unit::Millivolts, 4.0, 5.0, Unit::Millivolts, 4.0, "no reading is available.", 16, false},
    };
}

// A gain of 0, NaN or infinity would turn every reading into infinity, NaN or
// a sentinel: every input that divides a voltage by it refuses it when it is
// created, naming the input. The serial inputs take no voltage and ignore
// their gain.
TEST(InputAnalogGain, UnusableGainIsRefusedWhenTheInputIsCreated)
{
    using Make = std::function<void(double gain)>;
    const xstl::handle<AInput> none;
    const CCalibration c;
    const std::vector<std::pair<std::string, Make>> dividing = {
        {"VoltMeter", [&](double g) { Impl::CVoltMeter(7, 1, c, Identity(), g, none, true); }},
        {"Resistor", [&](double g) { Impl::CResistor(7, 1, c, Identity(), g, none, true); }},
        {"Thermistor", [&](double g) { Impl::CThermistor(7, 1, c, Identity(), g, none, true); }},
        {"SolidState", [&](double g) { Impl::CSolidState(7, 1, c, Identity(), g, none, true); }},
        {"Percent", [&](double g) { Impl::CPercent(7, 1, c, Identity(), g, none, true); }},
        {"RHTemp", [&](double g) { Impl::CRHTemp(7, 1, c, Identity(), g, none, true); }},
        {"ThermocoupleK", [&](double g) { Impl::CThermocoupleK(7, 1, c, Identity(), g, none, true); }},
        {"DifferentialT", [&](double g) { Impl::CDifferentialThermocoupleT(7, 1, c, Identity(), g, none, true); }},
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> gains = {
        {0.0, "0"}, {-0.0, "-0"}, {std::numeric_limits<double>::quiet_NaN(), "nan"}, {inf, "inf"}, {-inf, "-inf"}};
    for (const auto& [name, make] : dividing) {
        for (const auto& [gain, text] : gains)
            ExpectThrowText<std::out_of_range>(
                [&make = make, gain = gain] { make(gain); },
                "Input 7: the gain " + text + " cannot divide its voltage; it must be a finite number other than 0.");
        // Any other finite gain, negative and tiny ones included, is taken.
        for (double gain : {-2.5, 1e-300, 1e300})
            EXPECT_NO_THROW(make(gain)) << name << " " << gain;
    }
    EXPECT_NO_THROW(Impl::CSerialInput(7, 1, c, Identity(), 0.0, none, true));
    EXPECT_NO_THROW(Impl::CSerialInputRes(7, 1, c, Identity(), std::nan(""), none, true));
}

class InputAnalogContract : public ::testing::TestWithParam<ClassCase> {};

TEST_P(InputAnalogContract, UnavailableUntilTheFirstReadingWithTheClassText)
{
    const ClassCase& c = GetParam();
    auto input = c.make();
    ExpectThrowText<xstl::unavailable>([&] { input->Get(c.answer); }, c.unavailable);
    // The availability test comes before the unit's.
    ExpectThrowText<xstl::unavailable>([&] { input->Get(Unit::Boolean); }, c.unavailable);
    input->RawValueProcess(); // nothing pending: nothing happens
    EXPECT_FALSE(input->Available());
    ExpectThrowText<std::invalid_argument>([&] { input->DigitalGet(); }, "Get ()");
}

// A raw reading shows only with its conversion: between the phases (and when
// the engine skips the conversion) the input answers its last conversion with
// that conversion's time, and before the first one it has no reading.
TEST_P(InputAnalogContract, TwoPhaseUpdateNotifiesOncePerReading)
{
    const ClassCase& c = GetParam();
    ValueCounter counter;
    auto input = c.make();
    counter.Watch(*input);

    input->RawValueSet(c.rawUnits, c.first, At(5));
    EXPECT_FALSE(input->Available());
    ExpectThrowText<xstl::unavailable>([&] { input->Get(c.answer); }, c.unavailable);
    EXPECT_EQ(input->LastUpdateGet().TickCount(), 0u);
    EXPECT_EQ(counter.count, 0);
    input->RawValueProcess();
    EXPECT_EQ(counter.count, 1);
    EXPECT_NEAR(input->Get(c.answer).first, c.firstAnswer, 1e-9);
    EXPECT_EQ(input->Get(c.answer).second, At(5));
    input->RawValueProcess();
    EXPECT_EQ(counter.count, 1);

    input->RawValueSet(c.rawUnits, c.second, At(6));
    EXPECT_NEAR(input->Get(c.answer).first, c.firstAnswer, 1e-9);
    EXPECT_EQ(input->Get(c.answer).second, At(5));
    EXPECT_EQ(input->LastUpdateGet(), At(5));
    input->RawValueProcess();
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(input->Get(c.answer).second, At(6));
}

// "value" is told with the point's lock held: while an observer runs, another
// thread that asks the point waits until the notification is over.
TEST_P(InputAnalogContract, ValueIsNotifiedUnderThePointsLock)
{
    const ClassCase& c = GetParam();
    auto input = c.make();
    std::future<bool> asked;
    bool waited = false;
    Observer observer([&](Orvik::IO::AIO& point) {
        asked = std::async(std::launch::async, [&point] { return static_cast<AInput&>(point).Available(); });
        // A generous wait: were the lock free, the other thread would answer
        // within it; a slow machine can only make this pass, never fail.
        waited = asked.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
    });
    input->attach(Orvik::IO::Aspect::Value, &observer);
    Feed(*input, c.rawUnits, c.first);
    ASSERT_TRUE(asked.valid());
    EXPECT_TRUE(waited);
    EXPECT_TRUE(asked.get()); // answered once the notification was over
    input->detach(Orvik::IO::Aspect::Value, &observer);
}

// The input thread converts (reading the reference under the input's lock)
// while another thread feeds the reference and a third reads the input: under
// ThreadSanitizer this shows every shared field guarded. Each reading is the
// conversion against one of the reference's two temperatures, never a mix.
TEST(InputAnalogThreads, InputAndItsReferenceFromThreeThreads)
{
    auto* probe = new Impl::CSolidState(9, 1, CCalibration(), Identity(), 1.0, xstl::handle<AInput>(), true);
    const xstl::handle<AInput> reference(probe);
    Feed(*probe, Unit::Kelvin, 273.15);
    Impl::CThermocoupleK input(1, 1, CCalibration(), Identity(), 1.0, reference, true);
    const double cold = Probe(8, 0.0)->Get(Unit::Celsius).first;
    const double warm = Probe(8, 25.0)->Get(Unit::Celsius).first;
    const double atCold = Orvik::Input::Its90::K.Convert(4.0e-3, cold);
    const double atWarm = Orvik::Input::Its90::K.Convert(4.0e-3, warm);
    constexpr int Rounds = 2000;
    // Converted once before the threads start: the first raw reading makes the
    // input available before its first conversion, when its state still holds
    // the zero it was built with.
    Feed(input, Unit::Millivolts, 4.0, 0);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; !done.load(); ++i)
            Feed(*probe, Unit::Kelvin, (i % 2 ? 25.0 : 0.0) + 273.15, i % 60);
    });
    std::thread reader([&] {
        while (!done.load()) {
            const double celsius = input.Available() ? input.Get(Unit::Celsius).first : atCold;
            EXPECT_TRUE(std::fabs(celsius - atCold) < 1e-9 || std::fabs(celsius - atWarm) < 1e-9) << celsius;
            (void)input.IntrinsicGet();
        }
    });
    for (int i = 0; i < Rounds; ++i)
        Feed(input, Unit::Millivolts, 4.0, i % 60);
    done = true;
    feeder.join();
    reader.join();
    const double last = input.Get(Unit::Celsius).first;
    EXPECT_TRUE(std::fabs(last - atCold) < 1e-9 || std::fabs(last - atWarm) < 1e-9) << last;
}

TEST_P(InputAnalogContract, SnapshotKeepsTheValuesOfItsTime)
{
    const ClassCase& c = GetParam();
    auto input = c.make();
    Feed(*input, c.rawUnits, c.first, 1);
    const xstl::memento snapshot = input->IntrinsicGet();
    ASSERT_EQ(snapshot.size(), c.snapshotSize);

    Feed(*input, c.rawUnits, c.second, 2);
    const double live = input->Get(c.answer).first;
    ASSERT_NE(live, c.firstAnswer);
    const auto old = input->Get(snapshot, c.answer);
    EXPECT_NEAR(old.first, c.firstAnswer, 1e-9);
    EXPECT_EQ(old.second, At(2)); // the time of the last update, not the snapshot's
    EXPECT_EQ(input->Get(c.answer).first, live);

    // A failing evaluation leaves the live state as it was.
    if (c.refusesUnknownUnits) {
        EXPECT_ANY_THROW(input->Get(snapshot, Unit::Boolean));
        EXPECT_EQ(input->Get(c.answer).first, live);
    }
    ExpectThrowText<xstl::bad_checksum>([&] { input->Get(xstl::memento(), c.answer); }, "memento");
    const std::vector<std::uint8_t> longer(c.snapshotSize + 8, 0);
    ExpectThrowText<xstl::bad_checksum>([&] { input->Get(xstl::memento(longer), c.answer); }, "memento");
    EXPECT_EQ(input->Get(c.answer).first, live);
}

TEST_P(InputAnalogContract, RawReadingInAnUnknownUnit)
{
    const ClassCase& c = GetParam();
    ValueCounter counter;
    auto input = c.make();
    counter.Watch(*input);
    Feed(*input, c.rawUnits, c.first, 1);
    ASSERT_EQ(counter.count, 1);

    input->RawValueSet(Unit::None, 7.0, At(2));
    if (!c.convertsOnlyKnownUnits) {
        // Thermocouples: no new emf; the last one is converted again.
        EXPECT_NO_THROW(input->RawValueProcess());
        EXPECT_NEAR(input->Get(c.answer).first, c.firstAnswer, 1e-9);
        return;
    }
    // "Type" on every call, nothing notified, until a known unit arrives.
    ExpectThrowText<std::invalid_argument>([&] { input->RawValueProcess(); }, "Type");
    ExpectThrowText<std::invalid_argument>([&] { input->RawValueProcess(); }, "Type");
    EXPECT_EQ(counter.count, 1);
    Feed(*input, c.rawUnits, c.second, 3);
    EXPECT_EQ(counter.count, 2);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, InputAnalogContract, ::testing::ValuesIn(Classes()),
                         [](const auto& info) { return info.param.name; });

// Units a class does not answer: "Type", except the humidity input.
TEST(InputAnalog, UnitsNotAnswered)
{
    const xstl::handle<AInput> none;
    for (const ClassCase& c : Classes()) {
        if (!c.refusesUnknownUnits) continue;
        auto input = c.make();
        Feed(*input, c.rawUnits, c.first);
        for (Unit::Type units : {Unit::Boolean, Unit::Percent, Unit::None, static_cast<Unit::Type>(42)}) {
            SCOPED_TRACE(c.name + " unit " + std::to_string(units));
            ExpectThrowText<std::invalid_argument>([&] { input->Get(units); }, "Type");
        }
    }
    Impl::CPercent humidity(1, 1, CCalibration(), Identity(), 1.0, none, true);
    Feed(humidity, Unit::Percent, 45.0);
    for (Unit::Type units : {Unit::Celsius, Unit::Boolean, Unit::Ohms}) {
        const auto answer = humidity.Get(units);
        EXPECT_EQ(answer.first, 0.0);
        EXPECT_EQ(answer.second, CTime());
    }
}

TEST(InputAnalog, ReferenceIdAndRelease)
{
    const xstl::handle<AInput> none;
    Impl::CVoltMeter input(1, 1, CCalibration(), Identity(), 1.0, none, true);
    EXPECT_EQ(input.GetReferenceID(), 0);
    xstl::handle<AInput> reference = Probe(7, 20.0);
    input.ReferenceSet(reference);
    EXPECT_EQ(input.GetReferenceID(), 7);
    EXPECT_EQ(reference.use_count(), 2);
    input.ReferenceSet(none);
    EXPECT_EQ(input.GetReferenceID(), 0);
    EXPECT_EQ(reference.use_count(), 1);
    {
        Impl::CVoltMeter holder(2, 1, CCalibration(), Identity(), 1.0, reference, true);
        EXPECT_EQ(reference.use_count(), 2);
    }
    EXPECT_EQ(reference.use_count(), 1);
}

TEST(InputAnalog, UnitsCompatiblePicksTheLowestCode)
{
    const xstl::handle<AInput> none;
    Impl::CThermistor thermistor(1, 1, CCalibration(), Identity(), 1.0, none, true);
    const auto common = Unit::UnitsCompatible({Unit::Millivolts, Unit::Volts}, thermistor.UnitsSupported());
    EXPECT_EQ(common, (std::set<Unit::Type>{Unit::Millivolts, Unit::Volts}));
    EXPECT_EQ(*common.begin(), Unit::Millivolts);
    // A serial temperature input shares nothing with a volts-only device.
    Impl::CSerialInput serial(1, 1, CCalibration(), Identity(), 1.0, none, true);
    ExpectThrowText<xstl::unavailable>([&] { Unit::UnitsCompatible({Unit::Volts}, serial.UnitsSupported()); },
                                       "compatible units not available");
}

// No temperature at or below absolute zero is a reading: a cold junction
// reading 0 V, a calibration that goes below 0 K, a broken thermocouple, a
// thermocouple or differential thermocouple against a reference without a
// reading. Such a conversion gives not a number, which no snapshot keeps (so
// no chart draws it and no log records it) and the report shows as OPEN;
// the voltage measured stays a number.
TEST(InputAnalog, NoTemperatureAtOrBelowAbsoluteZero)
{
    const xstl::handle<AInput> none;
    const CCalibration tenMillivoltsPerKelvin = Line(0.0, 100.0);
    const auto coldJunctionAt = [&](double volts) {
        auto* probe = new Impl::CSolidState(9, 1, tenMillivoltsPerKelvin, Identity(), 1.0, none, true);
        xstl::handle<AInput> handle(probe);
        Feed(*probe, Unit::Volts, volts);
        return handle;
    };
    struct Case {
        std::string what;
        std::function<std::unique_ptr<AInput>()> make;
        Unit::Type rawUnits;
        double raw;
        bool reading;
    };
    const Case cases[] = {
        {"cold junction at 25 °C",
         [&] { return std::make_unique<Impl::CSolidState>(1, 1, tenMillivoltsPerKelvin, Identity(), 1.0, none, true); },
         Unit::Volts, 2.9815, true},
        {"cold junction at 0 V",
         [&] { return std::make_unique<Impl::CSolidState>(1, 1, tenMillivoltsPerKelvin, Identity(), 1.0, none, true); },
         Unit::Volts, 0.0, false},
        {"solid state below 0 K",
         [&] { return std::make_unique<Impl::CSolidState>(1, 1, Line(-300.0, 1.0), Identity(), 1.0, none, true); },
         Unit::Volts, 1.0, false},
        {"humidity probe below -273.15 °C",
         [&] { return std::make_unique<Impl::CRHTemp>(1, 1, Line(-300.0, 1.0), Identity(), 1.0, none, true); },
         Unit::Volts, 1.0, false},
        {"serial temperature below -273.15 °C",
         [&] { return std::make_unique<Impl::CSerialInput>(1, 1, Identity(), Identity(), 1.0, none, true); },
         Unit::Celsius, -280.0, false},
        {"thermistor whose user calibration goes below 0 K",
         [&] { return std::make_unique<Impl::CThermistor>(1, 1, CCalibration(), Line(-400.0, 1.0), 1.0, none, true); },
         Unit::Kelvin, 300.0, false},
        {"type K over a cold junction at 25 °C",
         [&] {
             return std::make_unique<Impl::CThermocoupleK>(1, 1, CCalibration(), Identity(), 1.0,
                                                           coldJunctionAt(2.9815), true);
         },
         Unit::Millivolts, 0.0, true},
        {"type K over a cold junction at 0 V",
         [&] {
             return std::make_unique<Impl::CThermocoupleK>(1, 1, CCalibration(), Identity(), 1.0, coldJunctionAt(0.0),
                                                           true);
         },
         Unit::Millivolts, 0.0, false},
        {"broken type K (below its range)",
         [&] {
             return std::make_unique<Impl::CThermocoupleK>(1, 1, CCalibration(), Identity(), 1.0,
                                                           coldJunctionAt(2.9815), true);
         },
         Unit::Millivolts, -10.0, false},
        {"differential K against a probe at 0 V",
         [&] {
             auto input = std::make_unique<Impl::CDifferentialThermocoupleK>(1, 1, CCalibration(), Identity(), 1.0,
                                                                             coldJunctionAt(0.0), true);
             input->UseFixedRefTemp(false);
             return input;
         },
         Unit::Millivolts, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<AInput> input = c.make();
        Feed(*input, c.rawUnits, c.raw);
        for (Unit::Type units : {Unit::Celsius, Unit::Kelvin, Unit::Fahrenheit, Unit::Rankine}) {
            const double value = input->Get(units).first;
            if (c.reading) {
                EXPECT_TRUE(std::isfinite(value) && (units == Unit::Celsius || value > 0.0)) << value;
            } else {
                EXPECT_TRUE(std::isnan(value)) << units << ": " << value;
            }
        }
        EXPECT_EQ(input->IntrinsicGet().empty(), !c.reading);
        if (input->UnitSupported(Unit::Volts)) {
            EXPECT_TRUE(std::isfinite(input->Get(Unit::Volts).first));
        }
    }
}

} // namespace
