// The chart settings record: its stored bytes, the repair of words that would
// break the chart, and the program-wide memory budget.
#include "Input/ChartSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "Input/ChartMemory.h"

namespace {

using Orvik::Quorvane::Input::CChartMemory;
using Orvik::Quorvane::Input::ChartSettings;

TEST(ChartSettings, BytesAreTheWordsInOrderLittleEndian)
{
    ChartSettings s;
    s.TickSpacing = 0.8f;
    s.MemoryShare = 0x01020304;
    s.ScansPerPixel = 3;
    const auto bytes = s.BytesGet();
    float duration = 0.0f;
    // Copied out because the byte array need not be aligned for a float. Duration is the second
    // 4-byte word, hence offset 4.
    std::memcpy(&duration, bytes.data() + 4, 4);
    EXPECT_EQ(duration, 300.0f);
    // MemoryShare is the word at offset 56. Its lowest byte, 0x04, comes first and its highest,
    // 0x01, last, at 59. ScansPerPixel follows at 60. Moving a field would change the meaning of
    // bytes already stored.
    EXPECT_EQ(bytes[56], 0x04);
    EXPECT_EQ(bytes[59], 0x01);
    EXPECT_EQ(bytes[60], 3);
    EXPECT_EQ(ChartSettings::FromBytes(bytes), s);
}

TEST(ChartSettings, ValidateRepairsWhatWouldBreakTheChart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // Some of the lambdas capture nan or inf, which a plain function pointer could not carry.
        std::function<void(ChartSettings&)> spoil;
        std::function<bool(const ChartSettings&)> repaired;
    };
    const Case cases[] = {
        {"TimeUnit 7", [](auto& s) { s.TimeUnit = 7; }, [](auto& s) { return s.TimeUnit == 1; }},
        {"TimeUnit -1", [](auto& s) { s.TimeUnit = -1; }, [](auto& s) { return s.TimeUnit == 1; }},
        {"UpdateInterval NaN", [&](auto& s) { s.UpdateInterval = nan; },
         [](auto& s) { return s.UpdateInterval == 0.1f; }},
        {"UpdateInterval 0", [](auto& s) { s.UpdateInterval = 0; }, [](auto& s) { return s.UpdateInterval == 0.1f; }},
        {"Duration inf", [&](auto& s) { s.Duration = inf; }, [](auto& s) { return s.Duration == 300.0f; }},
        {"Page -1", [](auto& s) { s.Page = -1; }, [](auto& s) { return s.Page == 120.0f; }},
        {"TickSpacing 0", [](auto& s) { s.TickSpacing = 0; }, [](auto& s) { return s.TickSpacing == 10.0f; }},
        {"ScanInterval 0", [](auto& s) { s.ScanInterval = 0; }, [](auto& s) { return s.ScanInterval == 1.0f; }},
        {"PlotWidth 0", [](auto& s) { s.PlotWidth = 0; }, [](auto& s) { return s.PlotWidth == 500; }},
        {"ScansPerPixel 6", [](auto& s) { s.ScansPerPixel = 6; }, [](auto& s) { return s.ScansPerPixel == 1; }},
        {"Decimals -3", [](auto& s) { s.Decimals = -3; }, [](auto& s) { return s.Decimals == 0; }},
        {"YDecimals 11", [](auto& s) { s.YDecimals = 11; }, [](auto& s) { return s.YDecimals == 2; }},
        {"YMinimum NaN", [&](auto& s) { s.YMinimum = nan; }, [](auto& s) { return s.YMinimum == 0.0f; }},
        {"YMaximum -inf", [&](auto& s) { s.YMaximum = -inf; }, [](auto& s) { return s.YMaximum == 30.0f; }},
        {"SeriesCount -2", [](auto& s) { s.SeriesCount = -2; }, [](auto& s) { return s.SeriesCount == 0; }},
    };
    for (const Case& c : cases) {
        ChartSettings s;
        c.spoil(s);
        // Validate returns true when it had to change something. The second call must return
        // false, which shows that the replacement values themselves pass the checks.
        EXPECT_TRUE(s.Validate()) << c.name;
        EXPECT_TRUE(c.repaired(s)) << c.name;
        EXPECT_FALSE(s.Validate()) << c.name << ": a sound record stays";
    }
    // Values that are valid but differ from the repair defaults, so a Validate that simply reset
    // the fields would be caught.
    ChartSettings sound;
    sound.TimeUnit = 3;
    sound.Decimals = 4;
    const ChartSettings before = sound;
    EXPECT_FALSE(sound.Validate());
    EXPECT_EQ(sound, before);
}

TEST(ChartSettings, DerivedCountsStayInRange)
{
    ChartSettings s;
    s.Duration = 300.0f;
    // The float nearest to 1/60 is slightly too large, so plain truncation of the quotient would
    // lose a reading.
    s.UpdateInterval = static_cast<float>(1.0 / 60.0); // 300 / it is 17999.9991
    EXPECT_EQ(s.PointCount(), 18000);
    s.Duration = 3.0e38f;
    s.UpdateInterval = 1.0e-30f;
    // The quotient is about 3e68, beyond both float and a 32-bit integer, so the count stops at
    // the largest integer.
    EXPECT_EQ(s.PointCount(), std::numeric_limits<std::int32_t>::max());

    s.SeriesCount = 0;
    EXPECT_EQ(s.BytesPerReading(), 8) << "at least one series";
    s.SeriesCount = 4;
    EXPECT_EQ(s.BytesPerReading(), 32);

    // Never below a millisecond, whatever the unit.
    s.TimeUnit = 0;
    // A microsecond, with the unit set to seconds, is raised to one millisecond, so the time never
    // becomes zero.
    s.UpdateInterval = 1.0e-6f;
    EXPECT_EQ(s.UpdateIntervalTime(), Plintho::System::Time::CRelativeTime(0, 0, 0, 0, 1));
    s.TimeUnit = 1;
    s.UpdateInterval = 0.5f;
    // Half a minute is 30 seconds, which shows that the unit is applied before the conversion.
    EXPECT_EQ(s.UpdateIntervalTime(), Plintho::System::Time::CRelativeTime(0, 0, 0, 30));
    s.TimeUnit = 9; // unknown: treated as the default minutes, never zero
    EXPECT_GT(s.UpdateIntervalTime(), Plintho::System::Time::CRelativeTime());

    using Orvik::Quorvane::Input::SaturatedInt32;
    // In C++, converting NaN or an out-of-range double to an integer is undefined, so these cases
    // need fixed answers: 0 for NaN and the nearest limit otherwise. Values in range are cut
    // towards zero, so -2.9 gives -2.
    EXPECT_EQ(SaturatedInt32(std::nan("")), 0);
    EXPECT_EQ(SaturatedInt32(1.0e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaturatedInt32(-1.0e300), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SaturatedInt32(-2.9), -2);
}

TEST(ChartMemory, BudgetIsHalfThePhysicalMemoryIn64Bits)
{
    // Half of 64 GiB is 32 GiB, which a 32-bit count could not hold. The amount is passed in, so
    // the result does not depend on the machine.
    const std::uint64_t physical = 64ull << 30;
    CChartMemory memory([=] { return physical; });
    memory.MonitorConstructed();
    EXPECT_EQ(memory.ChartMemoryTotal, static_cast<std::int64_t>(32ull << 30));
    EXPECT_EQ(memory.ChartMemoryFree, memory.ChartMemoryTotal);
    memory.MonitorConstructed(); // the budget is set once
    EXPECT_EQ(memory.InputMonitorCount, 2);

    // A damaged share never gives memory away.
    EXPECT_EQ(memory.ShareLoaded(-5), 0);
    EXPECT_EQ(memory.ChartMemoryFree, memory.ChartMemoryTotal);
    EXPECT_EQ(memory.ShareLoaded(1000), 1000);
    // Closing a monitor hands back the share it held. The two calls match the two monitors
    // constructed above, so the count returns to 0.
    memory.MonitorDestroyed(1000);
    memory.MonitorDestroyed(0);
    EXPECT_EQ(memory.ChartMemoryFree, memory.ChartMemoryTotal) << "open and close leave free where it was";
    EXPECT_EQ(memory.InputMonitorCount, 0);

    // Asks the real machine, so only a value above zero can be expected.
    EXPECT_GT(CChartMemory::SystemPhysicalMemory(), 0u);
}

} // namespace
