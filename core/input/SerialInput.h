// Temperature reported by a serial instrument in Celsius, Fahrenheit, Kelvin
// or Rankine (the conversion calibration applies except to kelvin; no gain).
// Snapshot (16 bytes): f64 raw reading, f64 kelvin.
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CSerialInput final : public AAnalog {
public:
    CSerialInput(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                 bool userVisible);
    ~CSerialInput() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, 256, 257.
    IO::Reading Get(Unit::Type units) const override;
    /// Always the 16-byte snapshot.
    xstl::memento IntrinsicGet() const override;

protected:
    /// A temperature unit; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double raw;
        double kelvin;
    };
    static_assert(sizeof(Record) == 16);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0, 0.0};
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

} // namespace Orvik::Input::Implementation
