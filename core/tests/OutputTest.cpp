// The output points: percent stores the level, negative logic its complement.
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "output/NegativeLogic.h"
#include "output/Percent.h"

namespace {

using namespace InputTest;
using Orvik::Output::Implementation::CNegativeLogic;
using Orvik::Output::Implementation::CPercent;

// Drives both output points through the same calls: Set or BooleanSet writes a level, SettingGet
// returns the number as stored, and Get returns the level as the caller sees it. For percent the
// two reads agree; for negative logic they are complements, so comparing them shows where the
// inversion happens. A ValueCounter watching the point counts its notifications.
TEST(OutputPercent, StoresTheLevelUnconverted)
{
    ValueCounter counter;
    CPercent output(4, 2);
    counter.Watch(output);
    // Reading before the first Set does not throw: it gives 0.0 with a default time.
    EXPECT_EQ(output.Get(Unit::Percent), (Orvik::IO::Reading{0.0, CTime()}));
    output.Set(0.25, Unit::Percent);
    EXPECT_EQ(counter.count, 1);
    const auto stored = output.Get(Unit::Percent);
    EXPECT_EQ(stored.first, 0.25);
    EXPECT_NE(stored.second, CTime()); // the time of the Set
    // Boolean units apply no threshold, so 0.25 comes back as 0.25 and not as 0 or 1.
    EXPECT_EQ(output.Get(Unit::Boolean).first, 0.25);
    EXPECT_EQ(output.SettingGet(Unit::Boolean), 0.25);
    // Every Set notifies, also without a change.
    output.Set(0.25, Unit::Percent);
    EXPECT_EQ(counter.count, 2);
    output.BooleanSet(true);
    EXPECT_EQ(output.Get(Unit::Boolean).first, 1.0);
    output.Set(0.5); // in the default units
    EXPECT_EQ(output.SettingGet(Unit::Percent), 0.5);
    EXPECT_FALSE(output.Available());
}

TEST(OutputPercent, Refusals)
{
    ValueCounter counter;
    CPercent output(4, 2);
    counter.Watch(output);
    ExpectThrowText<std::invalid_argument>([&] { output.Set(-0.1, Unit::Percent); }, "value");
    // NaN compares false with every number, so a lone "less than zero" test would let it through.
    ExpectThrowText<std::invalid_argument>([&] { output.Set(std::numeric_limits<double>::quiet_NaN(), Unit::Percent); },
                                           "value");
    ExpectThrowText<std::invalid_argument>([&] { output.Set(0.5, Unit::Volts); }, "Units");
    ExpectThrowText<std::invalid_argument>([&] { output.Get(Unit::Millivolts); }, "Units");
    ExpectThrowText<std::invalid_argument>([&] { output.SettingGet(Unit::Volts); }, "Units");
    // A refused Set must leave no trace: no notification, and the stored level stays at 0.0.
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(output.SettingGet(Unit::Percent), 0.0);
    // No snapshots.
    EXPECT_TRUE(output.IntrinsicGet().empty());
    EXPECT_EQ(output.Get(xstl::memento(), Unit::Percent), (Orvik::IO::Reading{0.0, CTime()}));
}

TEST(OutputNegativeLogic, StoresTheComplement)
{
    struct Case {
        double set;
        double stored;
        double answer;
    };
    // The stored value is 1 - set, held at 0 from below but not at 1 from above: 2.0 gives -1,
    // stored as 0 and read back as 1, while -0.5 is stored as 1.5 and survives the round trip.
    for (const Case c : {Case{0.25, 0.75, 0.25}, Case{2.0, 0.0, 1.0}, Case{-0.5, 1.5, -0.5}, Case{1.0, 0.0, 1.0}}) {
        SCOPED_TRACE(c.set);
        CNegativeLogic output(4, 2);
        output.Set(c.set, Unit::Percent);
        EXPECT_EQ(output.SettingGet(Unit::Percent), c.stored);
        EXPECT_EQ(output.Get(Unit::Percent).first, c.answer);
    }
    CNegativeLogic output(4, 2);
    output.Set(0.25); // the default units
    EXPECT_EQ(output.SettingGet(Unit::Percent), 0.75);
    ExpectThrowText<std::invalid_argument>([&] { output.Set(0.5, Unit::Volts); }, "Units");
    ExpectThrowText<std::invalid_argument>([&] { output.Get(Unit::Volts); }, "Units");
    EXPECT_FALSE(output.Available());
}

TEST(OutputNegativeLogic, BooleanInvertedOnce)
{
    ValueCounter counter;
    CNegativeLogic output(4, 2);
    counter.Watch(output);
    output.BooleanSet(true);
    EXPECT_EQ(counter.count, 1);
    // Inverting in both BooleanSet and Set would store 1.0 here and read back 0.0.
    EXPECT_EQ(output.SettingGet(Unit::Boolean), 0.0);
    EXPECT_EQ(output.Get(Unit::Boolean).first, 1.0);
    output.BooleanSet(false);
    EXPECT_EQ(output.SettingGet(Unit::Boolean), 1.0);
    EXPECT_EQ(output.Get(Unit::Boolean).first, 0.0);
    EXPECT_EQ(counter.count, 2);
}

} // namespace
