#include "Chart/SeriesRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace {

using Orvik::Chart::CSeriesRing;
using Orvik::Chart::kNoValue;
using Orvik::Chart::Range;

Range Scan(const std::deque<double>& values, std::int64_t first, std::int64_t end)
{
    Range range;
    for (std::int64_t p = first; p < end; ++p)
        if (values[static_cast<std::size_t>(p)] != kNoValue) range.Add(values[static_cast<std::size_t>(p)]);
    return range;
}

void ExpectRangesMatch(const CSeriesRing& ring, const std::deque<double>& mirror, std::mt19937_64& random, int queries)
{
    const auto size = static_cast<std::int64_t>(mirror.size());
    std::uniform_int_distribution<std::int64_t> point(0, size);
    for (int q = 0; q < queries; ++q) {
        auto a = point(random), b = point(random);
        if (a > b) std::swap(a, b);
        if (q % 4 == 0) b = std::min(size, a + q % 40); // short runs inside one block too
        ASSERT_EQ(ring.RangeGet(a, b), Scan(mirror, a, b)) << "points " << a << " to " << b;
    }
    ASSERT_EQ(ring.RangeGet(0, size), Scan(mirror, 0, size));
}

// The aggregates against a full scan: random values with gaps, written one
// by one, in bulk and by appends that wrap the ring several times, over a
// size that is no multiple of a block and spans two aggregate levels above
// the blocks.
TEST(SeriesRing, RangesEqualAFullScan)
{
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::bernoulli_distribution gap(0.3);
    auto next = [&] { return gap(random) ? kNoValue : value(random); };

    constexpr std::int64_t size = 70001;
    CSeriesRing ring(size);
    std::deque<double> mirror(size, kNoValue);

    // Sparse single writes, then a bulk write over most of the ring.
    for (int i = 0; i < 500; ++i) {
        const auto p = std::uniform_int_distribution<std::int64_t>(0, size - 1)(random);
        const double v = next();
        ring.Set(p, v);
        mirror[static_cast<std::size_t>(p)] = v;
    }
    ExpectRangesMatch(ring, mirror, random, 150);
    std::vector<double> bulk(60000);
    for (auto& v : bulk)
        v = next();
    ring.SetRange(5000, bulk);
    std::copy(bulk.begin(), bulk.end(), mirror.begin() + 5000);
    ExpectRangesMatch(ring, mirror, random, 150);

    // Appends: three and a half turns of the ring, checked at each half turn.
    for (std::int64_t i = 0; i < 7 * size / 2; ++i) {
        const double v = next();
        ring.Append(v);
        mirror.pop_front();
        mirror.push_back(v);
        if (i % (size / 2) == 0) ExpectRangesMatch(ring, mirror, random, 100);
    }
    ExpectRangesMatch(ring, mirror, random, 150);
    for (std::int64_t p = 0; p < size; p += 997)
        ASSERT_EQ(ring.Get(p), mirror[static_cast<std::size_t>(p)]);

    // A bulk write across the ring's physical end, and a transform.
    std::vector<double> across(20000);
    for (auto& v : across)
        v = next();
    ring.SetRange(size - 30000, across);
    std::copy(across.begin(), across.end(), mirror.begin() + (size - 30000));
    ring.Transform([](double v) { return v * 1.8 + 32.0; });
    for (auto& v : mirror)
        if (v != kNoValue) v = v * 1.8 + 32.0;
    ExpectRangesMatch(ring, mirror, random, 150);

    // Overwriting values with gaps empties their aggregates again.
    std::vector<double> gaps(size, kNoValue);
    ring.SetRange(0, gaps);
    EXPECT_FALSE(ring.RangeGet(0, size).Has());
}

TEST(SeriesRing, GapsAndLimits)
{
    CSeriesRing ring(10);
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double notDrawn : {kNoValue, std::nan(""), infinity, -infinity}) {
        ring.Set(3, 5.0);
        ring.Set(3, notDrawn);
        EXPECT_EQ(ring.Get(3), kNoValue);
        EXPECT_FALSE(ring.RangeGet(0, 10).Has());
    }
    ring.Set(-1, 1.0); // outside: ignored
    ring.Set(10, 1.0);
    EXPECT_FALSE(ring.RangeGet(-5, 50).Has());
    // A value above 1e308 is a value, however large.
    ring.Set(0, 1.5e308);
    EXPECT_EQ(ring.RangeGet(0, 10).max, 1.5e308);

    EXPECT_THROW(CSeriesRing(0), std::out_of_range);
    EXPECT_THROW(CSeriesRing(CSeriesRing::kMaxPoints + 1), std::out_of_range);
}

// Unwritten points take no memory; the aggregates add at most a quarter.
TEST(SeriesRing, MemoryFollowsWhatIsWritten)
{
    CSeriesRing largest(CSeriesRing::kMaxPoints);
    EXPECT_EQ(largest.BytesHeld(), 0u);
    largest.Set(CSeriesRing::kMaxPoints - 1, 1.0);
    EXPECT_EQ(largest.Get(CSeriesRing::kMaxPoints - 1), 1.0);
    EXPECT_EQ(largest.RangeGet(0, CSeriesRing::kMaxPoints).max, 1.0);
    largest.Clear();
    EXPECT_EQ(largest.BytesHeld(), 0u);
    EXPECT_EQ(largest.Get(CSeriesRing::kMaxPoints - 1), kNoValue);

    constexpr std::int64_t size = 1 << 20;
    CSeriesRing dense(size);
    std::vector<double> values(size, 1.0);
    dense.SetRange(0, values);
    EXPECT_LE(dense.BytesHeld(), size * sizeof(double) * 5 / 4);
}

} // namespace
