// Voltage input: the measured voltage divided by the gain, without any
// calibration. Snapshot (8 bytes): f64 volts.
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct VoltMeter {
    double volts;
};
static_assert(sizeof(VoltMeter) == 8);
} // namespace Records

class CVoltMeter final : public AAnalogRecord<Records::VoltMeter> {
public:
    CVoltMeter(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CVoltMeter() override;

protected:
    /// Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;
    /// Millivolts or Volts; "Type" for any other unit.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
};

} // namespace Orvik::Input::Implementation
