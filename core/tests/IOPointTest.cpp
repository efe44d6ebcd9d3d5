/*
 * Checks what inputs and outputs inherit from their shared point classes, using two minimal points
 * that tests drive directly. A value enters an input through ValueSet, which stores value, unit
 * and time and, when asked, runs the observers of the "value" aspect before it returns; Get then
 * converts the stored number to the unit wanted. An output passes a setting to its own Set, which
 * a test can make throw. Observers are local objects attached by address and declared after their
 * point, so each test detaches them before they go out of scope. The last test runs storing and
 * changing on two threads under a time limit.
 */
#include "io/AInput.h"
#include "io/AOutput.h"
#include "io/Aspects.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Orvik::IO::AInput;
using Orvik::IO::AIO;
using Orvik::IO::AOutput;
using Orvik::IO::CCalibration;
using Orvik::IO::Reading;
using Plintho::System::Time::CTime;
namespace Unit = Orvik::Unit;
namespace Aspect = Orvik::IO::Aspect;

// The smallest input: its state record is the stored value in Celsius.
class TestInput : public AInput {
public:
    // The id 5 and connection 2 are fixed, and FreshPointsStartEmpty expects both back. No system
    // calibration is passed, so it starts empty.
    explicit TestInput(bool userVisible = true, const CCalibration& calibration = CCalibration(),
                       const CCalibration& userCalibration = CCalibration())
        : AInput(5, 2, Unit::Celsius, {Unit::Celsius, Unit::Kelvin}, calibration, userCalibration, userVisible)
    {
    }

    using AInput::AvailabilitySet;
    using AInput::ValueSet;
    using AIO::_ConnectionGet;
    using AIO::Calibrate;
    using AIO::Get;
    using AIO::RecentValue;
    using AIO::SystemCalibrate;
    using AIO::UnitsGet;
    using AIO::UserCalibrate;
    using AIO::ValueGet;

    // Takes the value from the snapshot but the time from the live point, so a snapshot of 10.0
    // read after a later update carries the later time.
    Reading Get(const xstl::memento& snapshot, Unit::Type units) const override
    {
        return {Express(snapshot.as<double>(), units), LastUpdateGet()};
    }
    Reading Get(Unit::Type units) const override
    {
        // The unit is checked before availability: a fresh input asked for an unsupported unit
        // throws invalid_argument, not unavailable.
        if (!UnitSupported(units)) throw std::invalid_argument("Type");
        if (!Available()) throw xstl::unavailable("reading");
        return RecentValue(Express(ValueGet().first, units));
    }
    // The record is the bare double. Neither its unit nor its time travels with it, which is why
    // reading a snapshot has to ask the point for the time.
    xstl::memento IntrinsicGet() const override { return xstl::memento::of(ValueGet().first); }
    // The raw path is empty here: values reach this input through ValueSet alone.
    void RawValueProcess() override {}
    void ReferenceSet(const xstl::handle<AInput>&) override {}
    void RawValueSet(Unit::Type, double, CTime) override {}

private:
    // Every unit but Kelvin returns the Celsius number unchanged, so the live Get tests the unit
    // before it calls this. For example, 20.0 becomes 293.15 in Kelvin and stays 20.0 in Celsius.
    static double Express(double celsius, Unit::Type units)
    {
        return units == Unit::Kelvin ? celsius + 273.15 : celsius;
    }
};

// An output that refuses what the test tells it to.
class TestOutput : public AOutput {
public:
    TestOutput() : AOutput(9, 3, Unit::Percent, {Unit::Percent, Unit::Boolean}) {}

    using AOutput::Get;
    using AOutput::Set;
    bool Available() const override { return true; }
    // Ignores the unit and answers with a default time, since the tests look at the setting
    // itself.
    Reading Get(Unit::Type) const override { return {setting, CTime()}; }
    void BooleanSet(bool on) override { setting = on ? 100.0 : 0.0; }
    void Set(double value, Unit::Type units) override
    {
        // Runs before anything is assigned, so a throw leaves both setting and lastUnits as they
        // were.
        if (refuse) refuse();
        setting = value;
        lastUnits = units;
    }
    double SettingGet(Unit::Type) const override { return setting; }

    // Empty means that every value is accepted; otherwise it is expected to throw, and what it
    // throws is the refusal.
    std::function<void()> refuse;
    double setting = 0.0;
    Unit::Type lastUnits = Unit::None;
};

// Adapts a lambda to the command interface that attach takes. The lambdas mostly capture locals of
// the test by reference, so those locals must outlive the attachment.
class Observer : public xstl::unary_cmd<void, AIO&> {
public:
    explicit Observer(std::function<void(AIO&)> body) : _body(std::move(body)) {}
    void operator()(AIO& point) override { _body(point); }

private:
    std::function<void(AIO&)> _body;
};

// The date is fixed and only hour and minute vary, so a test can tell from one field which update
// a time came from.
CTime MakeTime(int hour, int minute)
{
    CTime time;
    time.year = 2014;
    time.month = 3;
    time.day = 5;
    time.hour = hour;
    time.minute = minute;
    return time;
}

bool IsZero(const CTime& time)
{
    return time.year == 0 && time.month == 0 && time.dayOfWeek == 0 && time.day == 0 && time.hour == 0 &&
           time.minute == 0 && time.second == 0 && time.millisecond == 0;
}

TEST(IOPoint, FreshPointsStartEmpty)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        TestInput input(visible);
        EXPECT_FALSE(input.Available());
        EXPECT_FALSE(input.Active());
        EXPECT_TRUE(IsZero(input.LastUpdateGet()));
        EXPECT_EQ(input.IsUserVisible(), visible);
        // A fresh input holds 0.0 although it has no reading, so only Available tells a measured
        // zero from none.
        EXPECT_EQ(input.ValueGet().first, 0.0);
        EXPECT_EQ(input.UnitsGet(), Unit::Celsius);
        EXPECT_EQ(input.DefUnitsGet(), Unit::Celsius);
        EXPECT_EQ(input.GetReferenceID(), 0);
        // The getter is named through its base because the alias and the id each bring a get of
        // their own.
        EXPECT_EQ(input.tessel::Property::alias<AIO>::get(), "");
        EXPECT_EQ((input.tessel::Property::id<AIO, unsigned short>::get()), 5);
        EXPECT_EQ(input._ConnectionGet(), 2);
        EXPECT_EQ(input.SystemCalibrationGet(), CCalibration());
    }
    TestOutput output;
    EXPECT_TRUE(output.IsUserVisible());
    EXPECT_TRUE(IsZero(output.LastUpdateGet()));
}

TEST(IOPoint, AspectsPublishedPerKind)
{
    TestInput input;
    TestOutput output;
    Observer observer([](AIO&) {});
    struct Case {
        const char* aspect;
        bool onInput;
        bool onOutput;
    };
    const Case cases[] = {
        {Aspect::Value, true, true},      {Aspect::Available, true, true}, {Aspect::Calibration, true, true},
        {Aspect::Alias, true, true},      {Aspect::Id, true, true},        {Aspect::Activity, true, false},
        {Aspect::Tolerance, false, true}, {Aspect::Update, false, false},
    };
    // Each aspect is tried on both points. Activity, for instance, must attach to the input but
    // throw invalid_argument on the output, while Update must throw on both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        for (AIO* point : {static_cast<AIO*>(&input), static_cast<AIO*>(&output)}) {
            const bool expected = point == &input ? c.onInput : c.onOutput;
            if (expected) {
                EXPECT_NO_THROW(point->attach(c.aspect, &observer));
                point->detach(c.aspect, &observer);
            } else {
                EXPECT_THROW(point->attach(c.aspect, &observer), std::invalid_argument);
            }
        }
    }
}

TEST(IOPoint, ValueSetWithoutNotifyStoresSilently)
{
    TestInput input;
    int calls = 0;
    Observer observer([&](AIO&) { ++calls; });
    input.attach(Aspect::Value, &observer);
    // One observer listens to both aspects, so a single counter catches a notification from
    // either.
    input.attach(Aspect::Available, &observer);

    // This first value also makes the input available, and even that change stays silent when the
    // last argument is false.
    input.ValueSet(21.5, Unit::Kelvin, MakeTime(9, 7), false);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(input.Available());
    // The number is stored as given, with its unit beside it; it is not converted to the default
    // Celsius.
    EXPECT_EQ(input.ValueGet().first, 21.5);
    EXPECT_EQ(input.UnitsGet(), Unit::Kelvin);
    EXPECT_EQ(input.LastUpdateGet().minute, 7);

    // The value alone: units and time stay.
    input.ValueSet(3.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(input.ValueGet().first, 3.0);
    EXPECT_EQ(input.UnitsGet(), Unit::Kelvin);
    EXPECT_EQ(input.LastUpdateGet().minute, 7);
    input.detach(Aspect::Value, &observer);
    input.detach(Aspect::Available, &observer);
}

TEST(IOPoint, ValueSetWithNotifyRunsObserversBeforeReturning)
{
    TestInput input;
    std::vector<Reading> seen;
    Observer observer([&](AIO& point) { seen.push_back(point.Get(Unit::Kelvin)); }); // re-enters the lock
    input.attach(Aspect::Value, &observer);
    input.ValueSet(20.0, Unit::Celsius, MakeTime(10, 30), true);
    // The entry is there as soon as ValueSet returns, so the observer ran within the call and not
    // later on another thread.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0].first, 293.15);
    EXPECT_EQ(seen[0].second.hour, 10);
    input.detach(Aspect::Value, &observer);

    // The point's lock is held while the observers run: another thread that
    // asks the point waits until the notification is over (a generous wait;
    // a slow machine can only make this pass, never fail).
    std::future<bool> asked;
    bool waited = false;
    Observer locked([&](AIO&) {
        // The future lives outside the observer on purpose. A future from std::async blocks in its
        // destructor until its task ends, and this task waits for the lock held during the
        // notification, so a local one would deadlock.
        asked = std::async(std::launch::async, [&input] { return input.Available(); });
        waited = asked.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
    });
    input.attach(Aspect::Value, &locked);
    input.ValueSet(21.0, Unit::Celsius, MakeTime(10, 31), true);
    // Must stop the test if the observer never ran, because calling get on an invalid future is
    // undefined.
    ASSERT_TRUE(asked.valid());
    EXPECT_TRUE(waited);
    EXPECT_TRUE(asked.get());
    input.detach(Aspect::Value, &locked);
}

TEST(IOPoint, AvailabilityAndActivityAlwaysNotify)
{
    TestInput input;
    std::vector<std::pair<std::string, bool>> seen;
    Observer available([&](AIO& point) { seen.push_back({"available", point.Available()}); });
    Observer activity([&](AIO& point) { seen.push_back({"activity", static_cast<AInput&>(point).Active()}); });
    input.attach(Aspect::Available, &available);
    input.attach(Aspect::Activity, &activity);
    input.AvailabilitySet(false); // already unavailable
    input.AvailabilitySet(true);
    input.Activate(true);
    input.Activate(true);
    // Four calls give four entries: setting false on an unavailable input and activating an active
    // one still notify. Each entry holds the new state, so the state changes before the observers
    // run.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"available", false}, {"available", true}, {"activity", true}, {"activity", true}};
    EXPECT_EQ(seen, expected);
    input.detach(Aspect::Available, &available);
    input.detach(Aspect::Activity, &activity);
}

TEST(IOPoint, DefaultUnitsOutsideSupportedSetAcceptedThenRefusedByGet)
{
    TestInput input;
    input.ValueSet(1.0, Unit::Celsius, MakeTime(1, 0), false);
    // The setter takes a unit the input cannot answer; the refusal comes only when Get uses it.
    input.DefUnitsSet(Unit::Ohms);
    EXPECT_EQ(input.DefUnitsGet(), Unit::Ohms);
    EXPECT_THROW(input.Get(), std::invalid_argument);
    input.DefUnitsSet(Unit::Kelvin);
    EXPECT_DOUBLE_EQ(input.Get().first, 274.15);
}

TEST(IOPoint, BooleanGet)
{
    struct Case {
        double value;
        bool expected;
    };
    const Case cases[] = {
        {0.0, false},
        {-0.0, false},
        {0.001, true},
        {-1.0, true},
        {std::numeric_limits<double>::quiet_NaN(), false}, // NaN != 0.0 holds, yet NaN is no "on"
        {std::numeric_limits<double>::infinity(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TestInput input;
        input.ValueSet(c.value, Unit::Celsius, MakeTime(8, 15), false);
        // The flag comes paired with the time of the stored value, hence the minute of 15 below.
        const auto result = input.BooleanGet();
        EXPECT_EQ(result.first, c.expected);
        EXPECT_EQ(result.second.minute, 15);
    }
}

TEST(IOPoint, GetAndSnapshotsUseDefaultUnits)
{
    TestInput input;
    // The default Celsius is supported, so the missing reading alone causes this throw.
    EXPECT_THROW(input.Get(), xstl::unavailable);
    input.ValueSet(10.0, Unit::Celsius, MakeTime(2, 0), false);
    const xstl::memento snapshot = input.IntrinsicGet();
    input.ValueSet(50.0, Unit::Celsius, MakeTime(3, 0), false);
    input.DefUnitsSet(Unit::Kelvin);
    const Reading reading = input.Get(snapshot);
    // 10.0 from the snapshot plus 273.15. The live value of 50.0 would have given 323.15.
    EXPECT_DOUBLE_EQ(reading.first, 283.15);
    EXPECT_EQ(reading.second.hour, 3); // the point's time, not the snapshot's
    // An empty memento holds no double, and it is refused rather than read as 0.
    EXPECT_THROW(input.Get(xstl::memento()), xstl::bad_checksum);
}

TEST(IOPoint, CalibrationsAreStoredAndApplied)
{
    // The inner pair is a constant and a factor: {0.0, 2.0} turns 7 into 0 + 2 * 7 = 14, and {1.0,
    // 1.0} turns it into 1 + 7 = 8.
    const CCalibration doubling({{0.0, {0.0, 2.0}}});
    const CCalibration offset({{0.0, {1.0, 1.0}}});
    TestInput input(true, doubling, offset);
    EXPECT_EQ(input.CalibrationGet(), doubling);
    EXPECT_EQ(input.UserCalibrationGet(), offset);
    EXPECT_EQ(input.SystemCalibrate(7.0), 7.0); // empty: identity
    EXPECT_EQ(input.Calibrate(7.0), 14.0);
    EXPECT_EQ(input.UserCalibrate(7.0), 8.0);

    int calls = 0;
    Observer observer([&](AIO&) { ++calls; });
    input.attach(Aspect::Calibration, &observer);
    // The three calibrations are exchanged so that each function must now give a different result
    // from before, which would expose a setter that writes to the wrong one.
    input.SystemCalibrationSet(offset);
    input.UserCalibrationSet(doubling);
    input.CalibrationSet(CCalibration());
    // Observers may attach to this aspect, yet the setters themselves do not notify it.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(input.SystemCalibrate(7.0), 8.0);
    EXPECT_EQ(input.UserCalibrate(7.0), 14.0);
    EXPECT_EQ(input.Calibrate(7.0), 7.0);
    input.detach(Aspect::Calibration, &observer);
}

TEST(IOPoint, OutputSetUsesDefaultUnitsAndReportsEveryRefusalAsValue)
{
    TestOutput output;
    // Without a unit, the call reaches the overridden Set with the output's default, Percent.
    output.Set(40.0);
    EXPECT_EQ(output.setting, 40.0);
    EXPECT_EQ(output.lastUnits, Unit::Percent);

    // The list mixes standard exceptions, the library's own and a plain int, so the base class has
    // to catch everything.
    const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
        {"invalid_argument", [] { throw std::invalid_argument("Units"); }},
        {"unavailable", [] { throw xstl::unavailable("device"); }},
        {"runtime_error", [] { throw std::runtime_error("hardware"); }},
        {"int", [] { throw 7; }},
    };
    for (const auto& [name, refuse] : refusals) {
        SCOPED_TRACE(name);
        output.refuse = refuse;
        try {
            output.Set(60.0);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            // The text matters as much as the type: the first refusal is already an
            // invalid_argument, but says "Units", so only "Value" proves that it was replaced.
            EXPECT_EQ(std::string(e.what()), "Value");
        }
        EXPECT_EQ(output.setting, 40.0);
    }
}

TEST(IOPoint, OutputHasNoStateRecordAndNotifiesTolerance)
{
    TestOutput output;
    output.setting = 12.0;
    // Neither the 1.0 in the memento nor the setting of 12.0 shows up: an output answers a
    // snapshot with zero and an empty time.
    const Reading reading = output.Get(xstl::memento::of(1.0), Unit::Percent);
    EXPECT_EQ(reading.first, 0.0);
    EXPECT_TRUE(IsZero(reading.second));
    EXPECT_TRUE(output.IntrinsicGet().empty());

    std::vector<double> seen;
    Observer observer([&](AIO& point) { seen.push_back(static_cast<AOutput&>(point).ToleranceGet()); });
    output.attach(Aspect::Tolerance, &observer);
    EXPECT_EQ(output.ToleranceGet(), 0.0);
    output.Tolerate(0.5);
    output.Tolerate(0.5);
    // Tolerating the same value twice notifies twice, and the observer already reads the new
    // tolerance.
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.5}));
    output.detach(Aspect::Tolerance, &observer);
}

TEST(IOPoint, AliasSetNotifiesWithThePoint)
{
    TestInput input;
    std::vector<std::string> seen;
    // Reads the alias back from the point inside the notification, so the new name must be stored
    // before observers are told.
    Observer observer([&](AIO& point) { seen.push_back(point.tessel::Property::alias<AIO>::get()); });
    input.attach(Aspect::Alias, &observer);
    input.tessel::Property::alias<AIO>::set("Oven 1");
    EXPECT_EQ(seen, std::vector<std::string>{"Oven 1"});
    input.detach(Aspect::Alias, &observer);
}

// The input thread stores values while the user-interface thread renames the
// point, changes its units and calibration and attaches and detaches
// observers. Observers of "value" read the point, its alias and its id, as
// the reading buffer does. Every lock is taken in the order point, subject,
// observer's locks, so nothing may deadlock (ThreadSanitizer also checks the
// order and the data).
TEST(IOPoint, StoringWhileTheUserInterfaceChangesThePoint)
{
    TestInput input;
    // Atomic because the acquisition thread increments it through the observer while the test's
    // own thread reads it at the end.
    std::atomic<int> values{0};
    Observer reader([&](AIO& point) {
        point.Get(Unit::Kelvin);
        point.tessel::Property::alias<AIO>::get();
        point.tessel::Property::id<AIO, unsigned short>::get();
        ++values;
    });
    Observer renamed([&](AIO& point) { point.tessel::Property::alias<AIO>::get(); });
    Observer passing([](AIO&) {});
    input.attach(Aspect::Value, &reader);
    input.attach(Aspect::Alias, &renamed);

    constexpr int rounds = 2000;
    // The whole scenario runs apart from the test's thread, which stays free to notice a deadlock
    // by timing out.
    auto scenario = std::async(std::launch::async, [&] {
        std::thread acquisition([&] {
            for (int i = 0; i < rounds; ++i)
                input.ValueSet(i, Unit::Celsius, MakeTime(1, i % 60), true);
        });
        for (int i = 0; i < rounds; ++i) {
            input.tessel::Property::alias<AIO>::set(i % 2 ? "odd" : "even");
            input.DefUnitsSet(i % 2 ? Unit::Kelvin : Unit::Celsius);
            input.UserCalibrationSet(CCalibration({{0.0, {static_cast<double>(i), 1.0}}}));
            // Changes the list of "value" observers while the other thread may be notifying it.
            // The reader stays attached throughout, so its count is unaffected.
            input.attach(Aspect::Value, &passing);
            input.detach(Aspect::Value, &passing);
        }
        // Joined inside the scenario, so a ready future means that both loops have ended.
        acquisition.join();
    });
    // After a timeout the test cannot simply return: the future's destructor would wait for the
    // stuck threads for ever, so the process is ended instead.
    if (scenario.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "storing and changing the point deadlocked";
        std::_Exit(1); // the threads cannot be freed
    }
    // Every one of the 2000 stores asks for notification, so a lower count means that one was lost
    // and a higher one that it was repeated.
    EXPECT_EQ(values.load(), rounds);
    input.detach(Aspect::Value, &reader);
    input.detach(Aspect::Alias, &renamed);
}

} // namespace
