// Solid-state temperature sensor: the conversion calibration maps the
// measured voltage directly to kelvin; a sensor that already delivers kelvin
// skips it. Snapshot (16 bytes): f64 kelvin, f64 volts.
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CSolidState final : public AAnalog {
public:
    CSolidState(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CSolidState() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, Millivolts, Volts, 256, 257.
    IO::Reading Get(Unit::Type units) const override;
    /// The snapshot while 0 K < temperature < 1645.15 K, else empty.
    xstl::memento IntrinsicGet() const override;

protected:
    /// Kelvin, Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double kelvin;
        double volts;
    };
    static_assert(sizeof(Record) == 16);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0, 0.0};
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

} // namespace Orvik::Input::Implementation
