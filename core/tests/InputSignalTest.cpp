// The on/off input: a raw reading is published at once as a Boolean.
#include <stdexcept>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "input/Signal.h"

namespace {

using namespace InputTest;
using Orvik::Input::Implementation::CSignal;

// A signal has no separate conversion step: setting the raw value stores it, normalises it to 0 or
// 1 and notifies watchers in the same call.
TEST(InputSignal, NormalisesAndNotifiesAtOnce)
{
    ValueCounter counter;
    CSignal signal(3, 1);
    counter.Watch(signal);
    EXPECT_EQ(signal.UnitsSupported(), std::set<Unit::Type>{Unit::Boolean});
    EXPECT_EQ(signal.DefUnitsGet(), Unit::Boolean);
    EXPECT_TRUE(signal.IsUserVisible());
    struct Case {
        double raw;
        double answer;
    };
    int notified = 0;
    // Whatever is not zero reads as 1, including fractions and negatives, while -0.0 equals zero
    // and reads as 0. Three cases in a row answer 1, and each still has to notify.
    for (const Case c : {Case{0.0, 0.0}, Case{0.5, 1.0}, Case{-3.0, 1.0}, Case{1.0, 1.0}, Case{-0.0, 0.0}}) {
        signal.RawValueSet(Unit::Boolean, c.raw, At(++notified));
        EXPECT_EQ(counter.count, notified);
        const auto answer = signal.Get(Unit::Boolean);
        EXPECT_EQ(answer.first, c.answer) << c.raw;
        EXPECT_EQ(answer.second, At(notified));
    }
    // Nothing is left pending after a set, so processing must not notify a second time.
    signal.RawValueProcess();
    EXPECT_EQ(counter.count, notified);
}

TEST(InputSignal, RefusesOtherUnits)
{
    ValueCounter counter;
    CSignal signal(3, 1);
    counter.Watch(signal);
    ExpectThrowText<std::invalid_argument>([&] { signal.RawValueSet(Unit::Volts, 1.0, At(1)); }, "Type");
    // The refused value leaves no state behind: no reading and no notification.
    EXPECT_FALSE(signal.Available());
    EXPECT_EQ(counter.count, 0);
    ExpectThrowText<xstl::unavailable>([&] { signal.Get(Unit::Boolean); }, "reading");
    // A valid reading comes first, so that the next failure is due to the unit and not to a
    // missing reading.
    signal.RawValueSet(Unit::Boolean, 1.0, At(1));
    ExpectThrowText<std::invalid_argument>([&] { signal.Get(Unit::Volts); }, "Type");
}

TEST(InputSignal, SnapshotOfOneByte)
{
    CSignal signal(3, 1);
    signal.RawValueSet(Unit::Boolean, 1.0, At(1));
    const xstl::memento snapshot = signal.IntrinsicGet();
    ASSERT_EQ(snapshot.size(), 1u);
    // The snapshot keeps the 1 it was taken with while the live input moves on to 0.
    signal.RawValueSet(Unit::Boolean, 0.0, At(2));
    EXPECT_EQ(signal.Get(snapshot, Unit::Boolean).first, 1.0);
    EXPECT_EQ(signal.Get(Unit::Boolean).first, 0.0);
    // A snapshot must be exactly one byte long; both zero and two bytes are refused.
    ExpectThrowText<xstl::bad_checksum>([&] { signal.Get(xstl::memento(), Unit::Boolean); }, "memento");
    const std::uint8_t two[2] = {1, 1};
    ExpectThrowText<xstl::bad_checksum>([&] { signal.Get(xstl::memento(two, 2), Unit::Boolean); }, "memento");
}

TEST(InputSignal, NoReferenceNoCalibration)
{
    CSignal signal(3, 1);
    // Applied to a reading of 1, this calibration would give 10. Both setters are accepted without
    // an exception but have no effect, and the reference ID stays 0 instead of 7.
    signal.SystemCalibrationSet(Line(5.0, 5.0));
    signal.ReferenceSet(Probe(7, 20.0));
    EXPECT_EQ(signal.GetReferenceID(), 0);
    signal.RawValueSet(Unit::Boolean, 1.0, At(1));
    EXPECT_EQ(signal.Get(Unit::Boolean).first, 1.0);
}

} // namespace
