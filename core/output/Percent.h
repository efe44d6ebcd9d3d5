// Output point that stores the commanded level unchanged, in Percent or
// Boolean; the device engine hands its setting to the hardware output.
#pragma once

#include "io/AOutput.h"

namespace Orvik::Output::Implementation {

class CPercent : public IO::AOutput {
public:
    /// `connection` is the id of the hardware output device; the point's id
    /// is the channel on it.
    CPercent(unsigned short id, unsigned short connection);
    ~CPercent() override;

    /// Never set: an output reports itself unavailable.
    bool Available() const override;
    using IO::AOutput::Get;
    /// The stored value and time, in Percent or Boolean (no conversion);
    /// invalid_argument "Units" for any other unit.
    IO::Reading Get(Unit::Type units) const override;
    /// Set (1.0 or 0.0, Boolean).
    void BooleanSet(bool on) override;
    using IO::AOutput::Set;
    /// Stores the value with the current time and notifies "value": the unit
    /// must be Percent or Boolean ("Units"), the value not below 0.0 and not
    /// not-a-number ("value").
    void Set(double value, Unit::Type units) override;
    /// The stored value, in Percent or Boolean ("Units" otherwise).
    double SettingGet(Unit::Type units) const override;

protected:
    static void _UnitsCheck(Unit::Type units);

private:
    // Guarded by the point's lock; nothing sets it.
    bool _available = false;
};

} // namespace Orvik::Output::Implementation
