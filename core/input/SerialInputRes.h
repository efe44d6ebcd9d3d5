// Resistance reported by a serial instrument in ohms, taken as it is (no
// gain, no calibration). Snapshot (16 bytes): f64 ohms, f64 spare (0.0).
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct SerialInputRes {
    double ohms;
    double spare;
};
static_assert(sizeof(SerialInputRes) == 16);
} // namespace Records

class CSerialInputRes final : public AAnalogRecord<Records::SerialInputRes> {
public:
    CSerialInputRes(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                    const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                    bool userVisible);
    ~CSerialInputRes() override;

protected:
    /// Ohms; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;
    /// Ohms only; "Type" for any other unit, 256 and 257 included.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
};

} // namespace Orvik::Input::Implementation
