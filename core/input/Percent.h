// Relative-humidity input in percent: from a voltage that the conversion
// calibration maps to percent, or from an instrument that reports percent.
// Snapshot (24 bytes): f64 percent, f64 volts, f64 spare (always 0.0).
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CPercent final : public AAnalog {
public:
    CPercent(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
             const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CPercent() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Millivolts, Percent, Volts, 256, 257; any other unit answers 0.0 with
    /// the zero time.
    IO::Reading Get(Unit::Type units) const override;
    /// The snapshot while -10 % <= humidity <= 110 %, else empty.
    xstl::memento IntrinsicGet() const override;

protected:
    /// Percent, Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double percent;
        double volts;
        double spare;
    };
    static_assert(sizeof(Record) == 24);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0, 0.0, 0.0};
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

} // namespace Orvik::Input::Implementation
