// Resistance reported by a serial instrument in ohms, taken as it is (no
// gain, no calibration). Snapshot (16 bytes): f64 ohms, f64 spare (0.0).
#pragma once

#include "input/AAnalog.h"

namespace Orvik::Input::Implementation {

class CSerialInputRes final : public AAnalog {
public:
    CSerialInputRes(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                    const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                    bool userVisible);
    ~CSerialInputRes() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Ohms only.
    IO::Reading Get(Unit::Type units) const override;
    /// Always the 16-byte snapshot.
    xstl::memento IntrinsicGet() const override;

protected:
    /// Ohms; invalid_argument "Type" for any other unit.
    void _Convert(Unit::Type units, double raw) override;

private:
    struct Record {
        double ohms;
        double spare;
    };
    static_assert(sizeof(Record) == 16);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    // Guarded by the point's lock.
    Record _record{0.0, 0.0};
};

} // namespace Orvik::Input::Implementation
