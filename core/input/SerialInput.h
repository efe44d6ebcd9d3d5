// Temperature reported by a serial instrument in Celsius, Fahrenheit, Kelvin
// or Rankine (the conversion calibration applies except to kelvin; no gain).
// Snapshot (16 bytes): f64 raw reading, f64 kelvin.
#pragma once

#include <cmath>

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct SerialInput {
    double raw;
    double kelvin;
};
static_assert(sizeof(SerialInput) == 16);
} // namespace Records

class CSerialInput final : public AAnalogRecord<Records::SerialInput> {
public:
    CSerialInput(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                 bool userVisible);
    ~CSerialInput() override;

protected:
    /// A temperature unit; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;
    /// Celsius, Fahrenheit, Kelvin, Rankine, 256, 257; "Type" for any other
    /// unit (the raw reading is answered in none).
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// Every reading but none (at or below 0 K) is kept.
    bool _SnapshotKept(const Record& record) const override { return !std::isnan(record.kelvin); }
};

} // namespace Orvik::Input::Implementation
