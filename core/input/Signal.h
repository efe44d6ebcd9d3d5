// On/off input: a digital line shown as a Boolean. A raw reading is published
// at once; there is no conversion phase. Snapshot (1 byte): the state flag.
#pragma once

#include <cstdint>

#include "io/AInput.h"

namespace Orvik::Input::Implementation {

class CSignal final : public IO::AInput {
public:
    /// Boolean only, empty calibrations, always user-visible.
    CSignal(unsigned short id, unsigned short connection);
    ~CSignal() override;

    using IO::AInput::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// 1.0 or 0.0 in Boolean; unavailable "reading" before the first reading.
    IO::Reading Get(Unit::Type units) const override;
    /// The 1-byte snapshot.
    xstl::memento IntrinsicGet() const override;

    /// Nothing to do: readings are published by RawValueSet.
    void RawValueProcess() override;
    /// A signal has no reference.
    void ReferenceSet(const xstl::handle<IO::AInput>& reference) override;
    /// Boolean only (invalid_argument "Type"): 0.0 stays 0.0, any other value
    /// becomes 1.0; stored and notified as "value" at once.
    void RawValueSet(Unit::Type units, double value, Plintho::System::Time::CTime time) override;

private:
    IO::Reading _Express(std::uint8_t state, Unit::Type units) const;

    // Guarded by the point's lock.
    std::uint8_t _state = 0;
};

} // namespace Orvik::Input::Implementation
