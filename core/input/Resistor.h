// Resistance input: a resistance and the current through it from the voltage
// across it. The conversion calibration maps 1/volts to 1/amperes, so with
// the line of slope R through the origin (a reference resistor of R ohms) the
// current is volts / R. It is the input that answers Milliamps, which a
// thermistor's reference must. Snapshot (24 bytes): f64 ohms, f64 volts,
// f64 amperes.
#pragma once

#include "input/AAnalogRecord.h"

namespace Orvik::Input::Implementation {

namespace Records {
struct Resistor {
    double ohms;
    double volts;
    double amperes;
};
static_assert(sizeof(Resistor) == 24);
} // namespace Records

class CResistor final : public AAnalogRecord<Records::Resistor> {
public:
    CResistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
              const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible);
    ~CResistor() override;

protected:
    /// Ohms (taken as they are) or Millivolts and Volts; invalid_argument
    /// "Type" for any other unit. No system or user calibration applies.
    void _Convert(Unit::Type units, double raw) override;
    /// Milliamps, Millivolts, Ohms or Volts; "Type" for any other unit.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
};

} // namespace Orvik::Input::Implementation
