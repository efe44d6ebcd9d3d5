/*
 * Checks the per-channel statistics against hand-worked sets and against reference values computed
 * outside the class, then the time texts against fixed dates. Computed runs a set through a new
 * statistics object and serves both statistics tests, so they exercise the same path of adding
 * readings and fetching results.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogDb/ChannelStatistics.h"
#include "LogDb/TimeText.h"
#include "LogDbFixture.h"
#include "qvtest/StatisticsReference.h"
#include "qvtest/ThrownText.h"

using namespace Orvik::Quorvane::Database;

namespace {

struct Results {
    double mean, deviation, maximum, minimum, spread;
};

Results Computed(const std::vector<double>& values)
{
    CChannelStatistics statistics;
    for (double v : values)
        statistics.Add(9, v);
    Results r{};
    statistics.Get(9, &r.mean, &r.deviation, &r.maximum, &r.minimum, &r.spread);
    // Exact equality: Mean and Get have to return the very same value, not just close ones.
    EXPECT_EQ(statistics.Mean(9), r.mean);
    return r;
}

TEST(ChannelStatistics, SmallSetsAndMissingReadings)
{
    struct Case {
        std::vector<double> values;
        Results expected;
    };
    // The deviation divides by n - 1. For -3, 5, -8 the mean is -2 and the squares 1, 49 and 36
    // sum to 86, which over 2 gives 43. A single reading is expected to give 0.
    const Case cases[] = {
        {{20.0}, {20.0, 0.0, 20.0, 20.0, 0.0}},
        {{1, 2, 3, 4}, {2.5, std::sqrt(5.0 / 3.0), 4, 1, 3}},
        {{7.5, 7.5}, {7.5, 0.0, 7.5, 7.5, 0.0}},
        {{-3, 5, -8}, {-2.0, std::sqrt(43.0), 5, -8, 13}},
    };
    for (const Case& c : cases) {
        const Results r = Computed(c.values);
        EXPECT_DOUBLE_EQ(r.mean, c.expected.mean);
        EXPECT_DOUBLE_EQ(r.deviation, c.expected.deviation);
        EXPECT_EQ(r.maximum, c.expected.maximum);
        EXPECT_EQ(r.minimum, c.expected.minimum);
        EXPECT_EQ(r.spread, c.expected.spread);
    }

    CChannelStatistics statistics;
    EXPECT_EQ(statistics.Count(1), 0);
    EXPECT_EQ(qvtest::ThrownText<std::range_error>([&] { statistics.Mean(1); }), "Not enough readings.");
    // Having no readings is an error even when no result is asked for.
    EXPECT_EQ(
        qvtest::ThrownText<std::range_error>([&] { statistics.Get(1, nullptr, nullptr, nullptr, nullptr, nullptr); }),
        "Not enough readings.");
    // The channels are interleaved to show that each keeps its own readings.
    statistics.Add(1, 3.0);
    statistics.Add(2, 4.0);
    statistics.Add(1, 5.0);
    EXPECT_EQ(statistics.Count(1), 2);
    EXPECT_EQ(statistics.Count(2), 1);
    // Each output pointer may be null, so a caller can ask for one result alone, as the next call
    // does for the maximum.
    EXPECT_NO_THROW(statistics.Get(1, nullptr, nullptr, nullptr, nullptr, nullptr));
    double maximum = 0;
    statistics.Get(1, nullptr, nullptr, &maximum, nullptr, nullptr);
    EXPECT_EQ(maximum, 5.0);
    statistics.Clear();
    EXPECT_EQ(statistics.Count(1), 0);
    EXPECT_EQ(statistics.Count(2), 0);
}

class ChannelStatisticsReference : public LogDbFixture {};

TEST_F(ChannelStatisticsReference, AgreesWithExactStatisticsOnLargeAndSpreadSets)
{
    // A fixed seed gives the same sets on each run, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    struct Set {
        std::vector<double> values;
        double tolerance;
    };
    std::vector<Set> sets;
    for (int n : {2, 17, 1000}) {
        std::normal_distribution<double> noise(25.0, 3.0);
        Set set{{}, 1e-12};
        for (int i = 0; i < n; ++i)
            set.values.push_back(noise(random));
        sets.push_back(set);
    }
    // Large values with a small spread: a one-pass formula loses every digit.
    std::uniform_real_distribution<double> small(0.0, 0.1);
    // The squares are near 1e18, where neighbouring doubles lie 128 apart, while the squared
    // spread is at most about 0.01. The allowed relative error is wider here than for the sets
    // above.
    Set large{{}, 1e-6};
    for (int i = 0; i < 500; ++i)
        large.values.push_back(1e9 + small(random));
    sets.push_back(large);

    for (const Set& set : sets) {
        const std::vector<double> reference = qvtest::StatisticsReference(set.values, folder);
        // Has to stop the test, since both elements are read below.
        ASSERT_EQ(reference.size(), 2u) << "python3 did not answer";
        const Results r = Computed(set.values);
        EXPECT_NEAR(r.mean, reference[0], std::fabs(reference[0]) * 1e-12);
        EXPECT_NEAR(r.deviation, reference[1], reference[1] * set.tolerance);
    }
}

TEST(TimeText, FormatsAndParsesLocalTimes)
{
    EXPECT_EQ(TimeTextFormat({2026, 3, 7, 4, 5, 9}), "2026-03-07 04:05:09");
    EXPECT_EQ(TimeTextFormat({1601, 1, 1, 0, 0, 0}), "1601-01-01 00:00:00");
    const auto parsed = TimeTextParse("2024-02-29 23:59:59");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (LogTime{2024, 2, 29, 23, 59, 59}));
    // Each text breaks one rule: a leap day in a common year, month 13, hour 24, a "T" separator,
    // a missing digit, no text, a letter among the digits, and a sign that a looser number parser
    // might accept.
    for (const char* bad : {"2023-02-29 00:00:00", "2026-13-01 00:00:00", "2026-01-01 24:00:00", "2026-01-01T00:00:00",
                            "2026-1-01 00:00:00", "", "2026-01-01 00:00:0x", "+026-01-01 00:00:00"})
        EXPECT_FALSE(TimeTextParse(bad).has_value()) << bad;
    // Texts sort as the times compare.
    EXPECT_LT(TimeTextFormat({2026, 9, 30, 23, 0, 0}), TimeTextFormat({2026, 10, 1, 0, 0, 0}));
}

} // namespace
