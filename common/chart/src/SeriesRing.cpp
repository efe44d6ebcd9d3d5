/*
 * Stores values by physical slot and answers range queries from a tree of min/max nodes, each over
 * 16 nodes below. Set and SetRange find the slot with Physical_, get its storage from BlockFor_
 * and let Rebuild_ renew the nodes above it. RangeGet splits a wrapped request into two physical
 * runs, which RangePhysical_ climbs level by level through MergeRun_. Only _head says where the
 * oldest point lies, so Append moves no values. Nothing here locks, so a caller with several
 * threads must do so.
 */
#include "Chart/SeriesRing.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Orvik::Chart {

namespace {

constexpr int kFanBits = 4; // every aggregate covers 16 nodes of the level below
// Has to stay a power of two, since the code finds groups and their edges with shifts and masks.
constexpr std::int64_t kFan = 1 << kFanBits;
constexpr int kBlockBits = 12; // 4096 points a block: three levels of 16
constexpr std::int64_t kBlockPoints = std::int64_t{1} << kBlockBits;
constexpr std::int64_t kLevel1PerBlock = kBlockPoints / kFan;
constexpr std::int64_t kLevel2PerBlock = kLevel1PerBlock / kFan;

Range Combine(const Range* nodes, std::int64_t count)
{
    Range range;
    for (std::int64_t i = 0; i < count; ++i)
        range.Merge(nodes[i]);
    return range;
}

} // namespace

// The ranges start out empty and the values as gaps, so a new block is consistent before its first
// value arrives.
struct CSeriesRing::Block {
    double values[kBlockPoints];
    Range level1[kLevel1PerBlock];
    Range level2[kLevel2PerBlock];

    Block() { std::fill(std::begin(values), std::end(values), kNoValue); }
};

CSeriesRing::CSeriesRing(std::int64_t points) : _size(points)
{
    if (points < 1 || points > kMaxPoints)
        throw std::out_of_range("a series holds 1 to " + std::to_string(kMaxPoints) + " points, not " +
                                std::to_string(points));
}

// Defaulted here rather than in the header, because destroying a unique_ptr<Block> needs the
// complete Block.
CSeriesRing::CSeriesRing(CSeriesRing&&) noexcept = default;
CSeriesRing& CSeriesRing::operator=(CSeriesRing&&) noexcept = default;
CSeriesRing::~CSeriesRing() = default;

std::int64_t CSeriesRing::Physical_(std::int64_t point) const
{
    const std::int64_t physical = _head + point;
    // One subtraction is enough, as _head and `point` are both below _size.
    return physical >= _size ? physical - _size : physical;
}

CSeriesRing::Block& CSeriesRing::BlockFor_(std::int64_t physical)
{
    // The first value creates the block table and the levels above it, down to a single node:
    // 100000 points need 25 blocks and levels of 25, 2 and 1 nodes. Blocks not yet allocated are
    // null, and their nodes hold the empty range.
    if (_blocks.empty()) {
        const std::int64_t blocks = (_size + kBlockPoints - 1) / kBlockPoints;
        _blocks.resize(static_cast<std::size_t>(blocks));
        _upper.emplace_back(static_cast<std::size_t>(blocks));
        while (_upper.back().size() > 1)
            _upper.emplace_back((_upper.back().size() + kFan - 1) / kFan);
    }
    auto& block = _blocks[static_cast<std::size_t>(physical >> kBlockBits)];
    if (!block) block = std::make_unique<Block>();
    return *block;
}

double CSeriesRing::Get(std::int64_t point) const
{
    if (point < 0 || point >= _size || _blocks.empty()) return kNoValue;
    const std::int64_t physical = Physical_(point);
    const auto& block = _blocks[static_cast<std::size_t>(physical >> kBlockBits)];
    return block ? block->values[physical & (kBlockPoints - 1)] : kNoValue;
}

void CSeriesRing::Set(std::int64_t point, double value)
{
    if (point < 0 || point >= _size) return;
    const std::int64_t physical = Physical_(point);
    if (!IsValue(value)) {
        // A gap written where no block exists changes nothing, so it must not allocate one.
        if (_blocks.empty() || !_blocks[static_cast<std::size_t>(physical >> kBlockBits)]) return;
        // NaN and infinities are stored as the marker, so the rest of the code can tell a gap by
        // comparing with kNoValue alone.
        value = kNoValue;
    }
    BlockFor_(physical).values[physical & (kBlockPoints - 1)] = value;
    Rebuild_(physical, physical + 1);
}

void CSeriesRing::SetRange(std::int64_t first, std::span<const double> values)
{
    // The values before point 0 are skipped: five values from -2 on leave the last three for
    // points 0 to 2.
    if (first < 0) {
        if (static_cast<std::int64_t>(values.size()) <= -first) return;
        values = values.subspan(static_cast<std::size_t>(-first));
        first = 0;
    }
    if (first >= _size) return;
    std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(values.size()), _size - first);
    const double* next = values.data();
    // At most two physical runs: up to the end of the storage, then from its start.
    while (count > 0) {
        // In a ring of 10 with _head 7, five values from point 1 on go to slots 8 and 9, then to
        // 0, 1 and 2.
        const std::int64_t start = Physical_(first);
        const std::int64_t run = std::min(count, _size - start);
        for (std::int64_t i = 0; i < run; ++i) {
            const std::int64_t physical = start + i;
            const double value = IsValue(next[i]) ? next[i] : kNoValue;
            // Tested for each value, because an earlier one in the same run may just have
            // allocated the block; a gap must then overwrite what is there.
            if (value == kNoValue && (_blocks.empty() || !_blocks[static_cast<std::size_t>(physical >> kBlockBits)]))
                continue;
            BlockFor_(physical).values[physical & (kBlockPoints - 1)] = value;
        }
        // Once per run instead of once per value, so a node over many written points is computed a
        // single time.
        Rebuild_(start, start + run);
        next += run;
        first += run;
        count -= run;
    }
}

void CSeriesRing::Append(double value)
{
    // The oldest point's slot becomes the newest point.
    _head = _head + 1 == _size ? 0 : _head + 1;
    // Needs the new _head: the last logical point now maps to the slot the oldest one held. A gap
    // has to be written too, or the dropped value would reappear at the end.
    Set(_size - 1, value);
}

void CSeriesRing::Clear()
{
    std::vector<std::unique_ptr<Block>>().swap(_blocks);
    std::vector<std::vector<Range>>().swap(_upper);
    _head = 0;
}

void CSeriesRing::TransformBlocks_(double (*convert)(double, const void*), const void* context)
{
    // Goes by storage and not by logical order. Slots past _size in the last block always hold the
    // marker and are skipped with the other gaps.
    for (auto& block : _blocks) {
        if (!block) continue;
        for (double& value : block->values) {
            if (value == kNoValue) continue;
            const double converted = convert(value, context);
            value = IsValue(converted) ? converted : kNoValue;
        }
    }
    if (!_blocks.empty()) Rebuild_(0, _size);
}

void CSeriesRing::Rebuild_(std::int64_t first, std::int64_t end)
{
    // Nodes are computed anew from all their children, because the value just replaced may have
    // been the minimum or maximum and a merge could never narrow a range. Slot 5000 lies in block
    // 1 at offset 904, so level1[56], level2[3] and _upper[0][1] are renewed, then one node on
    // each level above.
    if (first >= end || _blocks.empty()) return;
    const std::int64_t firstBlock = first >> kBlockBits;
    const std::int64_t lastBlock = (end - 1) >> kBlockBits;
    for (std::int64_t b = firstBlock; b <= lastBlock; ++b) {
        Block* block = _blocks[static_cast<std::size_t>(b)].get();
        if (!block) {
            _upper[0][static_cast<std::size_t>(b)] = Range{};
            continue;
        }
        const std::int64_t base = b << kBlockBits;
        const std::int64_t lo = std::max(first, base) - base;
        const std::int64_t hi = std::min(end, base + kBlockPoints) - base;
        for (std::int64_t n = lo >> kFanBits; n <= (hi - 1) >> kFanBits; ++n) {
            Range range;
            for (std::int64_t i = n << kFanBits; i < (n + 1) << kFanBits; ++i)
                if (block->values[i] != kNoValue) range.Add(block->values[i]);
            block->level1[n] = range;
        }
        // Has to follow the level1 loop, whose results it reads, just as each level above reads
        // the one finished before it.
        for (std::int64_t n = lo >> (2 * kFanBits); n <= (hi - 1) >> (2 * kFanBits); ++n)
            block->level2[n] = Combine(block->level1 + (n << kFanBits), kFan);
        _upper[0][static_cast<std::size_t>(b)] = Combine(block->level2, kLevel2PerBlock);
    }
    std::int64_t lo = firstBlock, hi = lastBlock;
    for (std::size_t level = 1; level < _upper.size(); ++level) {
        lo >>= kFanBits;
        hi >>= kFanBits;
        const auto& below = _upper[level - 1];
        const auto belowCount = static_cast<std::int64_t>(below.size());
        for (std::int64_t n = lo; n <= hi; ++n) {
            const std::int64_t child = n << kFanBits;
            // The last group of a level may have fewer than 16 children: with 25 blocks, node 1
            // covers blocks 16 to 24.
            _upper[level][static_cast<std::size_t>(n)] =
                Combine(below.data() + child, std::min(kFan, belowCount - child));
        }
    }
}

void CSeriesRing::MergeRun_(int level, std::int64_t first, std::int64_t end, Range& range) const
{
    // The run lies inside one group of 16 nodes, so inside one block below
    // the block level.
    switch (level) {
    case 0: {
        const Block* block = _blocks[static_cast<std::size_t>(first >> kBlockBits)].get();
        if (!block) return;
        const double* values = block->values + (first & (kBlockPoints - 1));
        for (std::int64_t i = 0; i < end - first; ++i)
            if (values[i] != kNoValue) range.Add(values[i]);
        return;
    }
    case 1: {
        const Block* block = _blocks[static_cast<std::size_t>(first >> (kBlockBits - kFanBits))].get();
        if (block) range.Merge(Combine(block->level1 + (first & (kLevel1PerBlock - 1)), end - first));
        return;
    }
    case 2: {
        const Block* block = _blocks[static_cast<std::size_t>(first >> (kBlockBits - 2 * kFanBits))].get();
        if (block) range.Merge(Combine(block->level2 + (first & (kLevel2PerBlock - 1)), end - first));
        return;
    }
    default:
        range.Merge(Combine(_upper[static_cast<std::size_t>(level - 3)].data() + first, end - first));
    }
}

Range CSeriesRing::RangePhysical_(std::int64_t first, std::int64_t end) const
{
    // Bottom up: the partial groups at either edge of a level, then one level
    // up for the nodes the run covers whole.
    Range range;
    // For slots 5 to 599, level 0 reads 5 to 15 and 592 to 599, level 1 reads nodes 1 to 15 and 32
    // to 36, and level 2 reads node 1, which covers 256 to 511. At most 15 nodes are read at
    // either edge of a level.
    for (int level = 0; first < end; ++level) {
        const std::int64_t leftEnd = std::min(end, (first + kFan - 1) & ~(kFan - 1));
        if (first < leftEnd) MergeRun_(level, first, leftEnd, range);
        first = leftEnd;
        // The max keeps a run that ended inside its first group from being read a second time.
        const std::int64_t rightStart = std::max(first, end & ~(kFan - 1));
        if (rightStart < end) MergeRun_(level, rightStart, end, range);
        end = rightStart;
        first >>= kFanBits;
        end >>= kFanBits;
    }
    return range;
}

Range CSeriesRing::RangeGet(std::int64_t first, std::int64_t end) const
{
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, _size);
    // Requests are clipped rather than refused, so one wholly outside the ring gives the empty
    // range.
    if (first >= end || _blocks.empty()) return {};
    const std::int64_t count = end - first;
    const std::int64_t start = Physical_(first);
    // A run that passes the end of the storage is read in two parts. Their order does not matter
    // to a minimum and maximum.
    if (start + count <= _size) return RangePhysical_(start, start + count);
    Range range = RangePhysical_(start, _size);
    range.Merge(RangePhysical_(0, start + count - _size));
    return range;
}

std::size_t CSeriesRing::BytesHeld() const
{
    // Vectors count by capacity, which is what they hold, not by the elements in use; the ring
    // object itself is left out.
    std::size_t bytes = _blocks.capacity() * sizeof(std::unique_ptr<Block>);
    for (const auto& block : _blocks)
        if (block) bytes += sizeof(Block);
    for (const auto& level : _upper)
        bytes += level.capacity() * sizeof(Range);
    return bytes;
}

} // namespace Orvik::Chart
