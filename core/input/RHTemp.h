// Temperature of a humidity probe: the conversion calibration maps the
// measured voltage to °C. Snapshot (16 bytes): f64 kelvin, f64 volts.
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

class CRHTemp final : public AAnalogRecord<Records::KelvinVolts> {
public:
    CRHTemp(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
            const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CRHTemp() override;

protected:
    /// Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, Millivolts, Volts, 256, 257;
    /// "Type" for any other unit.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// While 0 K < temperature < 1645.15 K.
    bool _SnapshotKept(const Record& record) const override { return _PlausibleKelvin(record.kelvin); }
};

} // namespace Orvik::Input::Implementation
