// Voltage input: the measured voltage divided by the gain, without any
// calibration. Snapshot (8 bytes): f64 volts.
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CVoltMeter final : public AAnalog {
public:
    CVoltMeter(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CVoltMeter() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Millivolts or Volts.
    IO::Reading Get(Unit::Type units) const override;
    /// Always the 8-byte snapshot.
    xstl::memento IntrinsicGet() const override;

protected:
    /// Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double volts;
    };
    static_assert(sizeof(Record) == 8);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0};
};

} // namespace Orvik::Input::Implementation
