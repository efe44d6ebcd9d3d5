// Relative-humidity input in percent: from a voltage that the conversion
// calibration maps to percent, or from an instrument that reports percent.
// Snapshot (24 bytes): f64 percent, f64 volts, f64 spare (always 0.0).
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct Percent {
    double percent;
    double volts;
    double spare;
};
static_assert(sizeof(Percent) == 24);
} // namespace Records

class CPercent final : public AAnalogRecord<Records::Percent> {
public:
    CPercent(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
             const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CPercent() override;

protected:
    /// Percent, Millivolts or Volts; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;
    /// Millivolts, Percent, Volts, 256, 257; any other unit answers 0.0
    /// with the zero time.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// While -10 % <= humidity <= 110 % (not-a-number is not kept).
    bool _SnapshotKept(const Record& record) const override
    {
        return record.percent >= -10.0 && record.percent <= 110.0;
    }
};

} // namespace Orvik::Input::Implementation
