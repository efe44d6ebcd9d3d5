// Readings sorted into probes by the code that comes back with them.
#include "HAL/Model301/ProbeSorter.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "HAL/Model301/AD301Layout.h"
#include "Plintho/Debug.h"

namespace {

namespace A = Orvik::HAL::Implementation::AD301;
using Orvik::HAL::Implementation::CProbeSorter;

struct Sorting {
    std::vector<std::pair<std::uint8_t, std::optional<double>>> completed;
    CProbeSorter sorter;

    /// Readings taken with `code`; the raw count is the reading's value.
    void Feed(std::uint8_t code, std::vector<std::uint32_t> values, std::uint32_t averaging, std::uint32_t discard)
    {
        const std::vector<std::uint8_t> digitalIn(values.size(), A::BitsReversed(code));
        sorter.Sort(
            values.data(), digitalIn.data(), values.size(), averaging, discard,
            [](std::uint32_t raw, std::uint16_t) { return static_cast<double>(raw); },
            [this](std::uint8_t done, std::optional<double> average) { completed.emplace_back(done, average); });
    }
};

TEST(ProbeSorter, DiscardsAfterEachProbeChangeAndDropsTheChangingReading)
{
    Sorting run;
    run.sorter.BufferAllocate(8);
    run.sorter.Start(0x0F);
    run.sorter.DiscardCounterSet(2);
    // The first probe: two dropped, then 10 and 20 kept; blanks only consumed.
    run.Feed(0x0F, {99, 99, 10, 20}, 4, 2);
    run.Feed(A::BlankCode, {77, 77}, 4, 2);
    // The next code completes it; that reading and one more are dropped.
    run.Feed(0x0E, {55, 55, 30, 40}, 4, 2);
    run.Feed(0x0F, {1}, 4, 2);
    ASSERT_EQ(run.completed.size(), 2u);
    EXPECT_EQ(run.completed[0].first, 0x0F);
    EXPECT_EQ(run.completed[0].second, 15.0);
    EXPECT_EQ(run.completed[1].first, 0x0E);
    EXPECT_EQ(run.completed[1].second, 35.0);
    EXPECT_EQ(run.sorter.ExpectedGet(), 0x0F);
    // Consumed by the completed probes: 4 + 2 blanks, then 3 (the reading
    // that showed the change is not one of them).
    EXPECT_EQ(run.sorter.ReceivedGet(), 9u);
}

TEST(ProbeSorter, EverythingDiscardedCompletesWithoutAnAverage)
{
    Sorting run;
    run.sorter.BufferAllocate(4);
    run.sorter.Start(0x0F);
    run.sorter.DiscardCounterSet(5);
    run.Feed(0x0F, {1, 2, 3}, 2, 5);
    run.Feed(0x0E, {4}, 2, 5);
    ASSERT_EQ(run.completed.size(), 1u);
    EXPECT_FALSE(run.completed[0].second.has_value());
}

TEST(ProbeSorter, OverflowStaysWithinTheBufferAndWarnsEachTime)
{
    Plintho::Debug::Capture debug;
    Sorting run;
    run.sorter.BufferAllocate(4);
    run.sorter.Start(0x0F);
    run.sorter.DiscardCounterSet(0);
    // Capacity 4 (averaging 2): the fifth reading cuts back to 1 kept.
    run.Feed(0x0F, {1, 2, 3, 4, 5}, 2, 0);
    EXPECT_EQ(run.sorter.BufferCountGet(), 2u);
    // An averaging raised beyond the allocation (Apply before the
    // reconfiguration) still never writes past the buffer.
    run.Feed(0x0F, {6, 7, 8, 9, 10, 11}, 100, 0);
    EXPECT_LE(run.sorter.BufferCountGet(), run.sorter.CapacityGet());
    std::size_t warnings = 0;
    for (const auto& line : debug.Lines())
        warnings += line == "Warning: too many readings received in AD301.";
    EXPECT_EQ(warnings, 5u);
    run.Feed(0x0E, {0}, 2, 0);
    ASSERT_EQ(run.completed.size(), 1u);
    EXPECT_TRUE(run.completed[0].second.has_value());
}

TEST(ProbeSorter, SingleProbeCompletesWithoutAChange)
{
    Sorting run;
    run.sorter.BufferAllocate(4);
    run.sorter.Start(0x0F);
    run.sorter.DiscardCounterSet(0);
    run.Feed(0x0F, {2, 4}, 2, 3);
    run.sorter.Complete(0x0F, false, 3, [&](std::uint8_t code, std::optional<double> average) {
        run.completed.emplace_back(code, average);
    });
    // No probe change: the next readings are not discarded.
    run.Feed(0x0F, {6}, 2, 3);
    EXPECT_EQ(run.sorter.BufferCountGet(), 1u);
    ASSERT_EQ(run.completed.size(), 1u);
    EXPECT_EQ(run.completed[0].second, 3.0);
}

} // namespace
