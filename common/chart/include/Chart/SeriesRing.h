// The values of one chart series: a ring of doubles with min/max aggregates
// kept beside them, so the range of any run of points is found by reading a
// few dozen aggregates rather than every point.
//
// Storage: blocks of 4096 points, allocated on the first value written into
// them (unwritten points are gaps and cost nothing). Inside a block, the
// ranges of every 16 points and every 256 points; above the blocks, the range
// of every block, of every 16 blocks and so on up to one. The aggregates add
// about 13 % to the memory of the values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace Orvik::Chart {

/// The marker of a point without a value; it is not drawn.
inline constexpr double kNoValue = 1e308;

/// A value is drawn when it is finite and not the marker.
inline bool IsValue(double value)
{
    return value != kNoValue && value - value == 0.0;
}

/// The smallest and largest value of a run of points; empty when the run
/// holds no value.
struct Range {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    bool Has() const { return min <= max; }
    void Add(double value)
    {
        if (value < min) min = value;
        if (value > max) max = value;
    }
    void Merge(const Range& other)
    {
        if (other.min < min) min = other.min;
        if (other.max > max) max = other.max;
    }
    bool operator==(const Range&) const = default;
};

class CSeriesRing {
public:
    /// Largest number of points a ring holds.
    static constexpr std::int64_t kMaxPoints = std::numeric_limits<std::int32_t>::max();

    /// A ring of `points` gaps; throws std::out_of_range outside 1 to kMaxPoints.
    explicit CSeriesRing(std::int64_t points);
    CSeriesRing(CSeriesRing&&) noexcept;
    CSeriesRing& operator=(CSeriesRing&&) noexcept;
    ~CSeriesRing();

    std::int64_t Size() const { return _size; }

    /// The value at logical point `point` (0 the oldest), kNoValue for a gap.
    double Get(std::int64_t point) const;
    void Set(std::int64_t point, double value);
    /// Writes values from `first` on and builds the aggregates once.
    void SetRange(std::int64_t first, std::span<const double> values);
    /// Drops the oldest point: every point moves one down and `value` becomes
    /// the last one.
    void Append(double value);
    /// Every point becomes a gap and the memory is given back.
    void Clear();
    /// Replaces every value by convert(value); gaps stay gaps.
    template <class F> void Transform(F convert);

    /// The range of the logical points [first, end).
    Range RangeGet(std::int64_t first, std::int64_t end) const;

    /// Bytes held for values and aggregates (for the memory tests).
    std::size_t BytesHeld() const;

private:
    struct Block;
    std::int64_t Physical_(std::int64_t point) const;
    Block& BlockFor_(std::int64_t physical);
    void MergeRun_(int level, std::int64_t first, std::int64_t end, Range& range) const;
    Range RangePhysical_(std::int64_t first, std::int64_t end) const;
    void Rebuild_(std::int64_t first, std::int64_t end);
    void TransformBlocks_(double (*convert)(double, const void*), const void* context);

    std::int64_t _size;
    std::int64_t _head = 0; // physical index of logical point 0
    std::vector<std::unique_ptr<Block>> _blocks;
    // _upper[0]: the range of each block; _upper[k]: of each 16^k blocks.
    std::vector<std::vector<Range>> _upper;
};

template <class F> void CSeriesRing::Transform(F convert)
{
    TransformBlocks_([](double v, const void* f) { return (*static_cast<const F*>(f))(v); }, &convert);
}

} // namespace Orvik::Chart
