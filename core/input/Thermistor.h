// Thermistor input: a temperature from a thermistor. With a reference input
// (a CResistor answering the excitation current in Milliamps) the voltage
// becomes a resistance, else the voltage itself is calibrated; the conversion
// calibration yields 1/kelvin, as a Steinhart-Hart fit in ln R does. A sensor
// that already delivers kelvin skips the conversion calibration.
// Snapshot (24 bytes): f64 kelvin, f64 volts, f64 ohms.
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CThermistor final : public AAnalog {
public:
    CThermistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CThermistor() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, Millivolts, Volts, Ohms, 256, 257.
    IO::Reading Get(Unit::Type units) const override;
    /// The snapshot while 0 K < temperature < 1645.15 K, else empty.
    xstl::memento IntrinsicGet() const override;

protected:
    /// Kelvin, Millivolts or Volts; invalid_argument "Type" for any other
    /// unit. The reference's failures pass through unchanged.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double kelvin;
        double volts;
        double ohms;
    };
    static_assert(sizeof(Record) == 24);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0, 0.0, 0.0};
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

} // namespace Orvik::Input::Implementation
