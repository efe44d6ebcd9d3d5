// Sorts the readings a model 301 streams into its probes. Each reading comes
// with the digital input byte, the bit reversal of the output code it was
// taken with (AD301Layout.h). Readings of the expected probe are collected
// once the discard count after a probe change has run out; the first reading
// with another code completes the expected probe (its robust average) and
// makes that code the expected one, and is itself dropped. Readings taken
// with the blank code only count as consumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Orvik::HAL::Implementation {

class CProbeSorter {
public:
    /// A completed probe: its code, and the robust average of its readings,
    /// or nothing when every one of them was discarded.
    using Completion = std::function<void(std::uint8_t code, std::optional<double> average)>;
    /// Millivolts of a raw count on an A/D channel.
    using Conversion = std::function<double(std::uint32_t raw, std::uint16_t channel)>;

    /// A new buffer of `capacity` readings (2 x averaging); nothing collected.
    void BufferAllocate(std::size_t capacity);
    /// Collecting starts afresh for `expected`.
    void Start(std::uint8_t expected);
    /// Readings to drop before collecting again.
    void DiscardCounterSet(std::int32_t counter) { _discardCounter = counter; }

    /// Sorts `count` readings. `averaging` and `discard` are the settings now:
    /// a full buffer is cut back to averaging - 1 readings (never beyond
    /// what was allocated) with a warning on the debug output.
    void Sort(const std::uint32_t* counts, const std::uint8_t* digitalIn, std::size_t count, std::uint32_t averaging,
              std::uint32_t discard, const Conversion& convert, const Completion& complete);
    /// Completes the expected probe. `next` becomes the expected code; with a
    /// probe change the discard count starts again (minus the reading that
    /// showed the change).
    void Complete(std::uint8_t next, bool probeChange, std::uint32_t discard, const Completion& complete);

    std::uint8_t ExpectedGet() const { return _expected; }
    std::size_t BufferCountGet() const { return _count; }
    std::size_t CapacityGet() const { return _buffer.size(); }
    /// Readings consumed by the probes completed since ReceivedReset.
    std::uint32_t ReceivedGet() const { return _received; }
    void ReceivedReset() { _received = 0; }
    /// Drops what the expected probe has collected.
    void BufferClear() { _count = 0; }

private:
    std::vector<double> _buffer;
    std::size_t _count = 0;
    std::uint8_t _expected = 0;
    std::int32_t _discardCounter = 0;
    std::uint32_t _consumed = 0;
    std::uint32_t _received = 0;
};

} // namespace Orvik::HAL::Implementation
