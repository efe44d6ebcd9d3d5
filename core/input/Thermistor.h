// Thermistor input: a temperature from a thermistor. With a reference input
// (a CResistor answering the excitation current in Milliamps) the voltage
// becomes a resistance, else the voltage itself is calibrated; the conversion
// calibration yields 1/kelvin, as a Steinhart-Hart fit in ln R does. A sensor
// that already delivers kelvin skips the conversion calibration.
// Snapshot (24 bytes): f64 kelvin, f64 volts, f64 ohms.
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct Thermistor {
    double kelvin;
    double volts;
    double ohms;
};
static_assert(sizeof(Thermistor) == 24);
} // namespace Records

class CThermistor final : public AAnalogRecord<Records::Thermistor> {
public:
    CThermistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CThermistor() override;

protected:
    /// Kelvin, Millivolts or Volts; invalid_argument "Type" for any other
    /// unit. The reference's failures pass through unchanged.
    void _Convert(Unit::Type units, double raw) override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, Millivolts, Volts, Ohms, 256,
    /// 257; "Type" for any other unit.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// While 0 K < temperature < 1645.15 K.
    bool _SnapshotKept(const Record& record) const override { return _PlausibleKelvin(record.kelvin); }
};

} // namespace Orvik::Input::Implementation
