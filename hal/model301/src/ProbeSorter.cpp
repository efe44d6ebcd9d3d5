/*
 * Sorts converter readings by the probe code that comes with each and passes a robust average to a
 * callback when the code changes. Start sets the first code, Sort collects, and Complete closes
 * one probe and opens the next. The state outlives a Sort call, so one probe's readings may span
 * several batches.
 */
#include "HAL/Model301/ProbeSorter.h"

#include <algorithm>
#include <climits>

#include "HAL/Implementation/DriftRings.h"
#include "HAL/Model301/AD301Layout.h"
#include "Plintho/Debug.h"

namespace Orvik::HAL::Implementation {

namespace A = AD301;

void CProbeSorter::BufferAllocate(std::size_t capacity)
{
    _buffer.assign(capacity, 0.0);
    _count = 0;
}

void CProbeSorter::Start(std::uint8_t expected)
{
    _expected = expected;
    _count = 0;
    _consumed = 0;
    _received = 0;
}

void CProbeSorter::Sort(const std::uint32_t* counts, const std::uint8_t* digitalIn, std::size_t count,
                        std::uint32_t averaging, std::uint32_t discard, const Conversion& convert,
                        const Completion& complete)
{
    const std::size_t capacity = _buffer.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t code = A::BitsReversed(digitalIn[i]);
        if (code == A::BlankCode) {
            ++_consumed;
            continue;
        }
        if (code != _expected) {
            Complete(code, true, discard, complete);
            continue;
        }
        if (_discardCounter < 1) {
            // The buffer holds what was allocated for the averaging of the last
            // reconfiguration; a raised averaging takes effect with the next.
            if (_count >= capacity && capacity > 0) {
                Plintho::Debug::Output("Warning: too many readings received in AD301.\n");
                // Back to the last slot of the averaging: with averaging 5 and capacity 8 the next
                // reading overwrites index 4. An averaging of 0 counts as 1, so the subtraction
                // can't wrap.
                _count = std::min<std::size_t>(std::max<std::uint32_t>(averaging, 1), capacity) - 1;
            }
            if (capacity > 0) _buffer[_count++] = convert(counts[i], A::ChannelOf(_expected));
        } else {
            --_discardCounter;
        }
        ++_consumed;
    }
}

void CProbeSorter::Complete(std::uint8_t next, bool probeChange, std::uint32_t discard, const Completion& complete)
{
    // Every reading discarded: the probe keeps its value.
    std::optional<double> average;
    if (_count > 0) average = RobustAverage(_buffer.data(), _count);
    const std::uint8_t done = _expected;
    // With discard 3 the counter becomes 2, because Sort has already dropped the reading that
    // showed the change.
    if (probeChange) _discardCounter = static_cast<std::int32_t>(std::min<std::uint32_t>(discard, INT32_MAX)) - 1;
    _count = 0;
    _expected = next;
    _received += _consumed;
    _consumed = 0;
    // Runs last, so the callback finds the sorter already on the next probe.
    complete(done, average);
}

} // namespace Orvik::HAL::Implementation
