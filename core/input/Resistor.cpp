/*
 * Derives current and resistance from a voltage, or stores a resistance given directly. _Convert
 * writes all three record fields on each path that does not throw, so _Express only picks one and
 * scales it.
 */
#include "input/Resistor.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

CResistor::CResistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                     const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                     bool userVisible)
    : AAnalogRecord("reading", id, connection, Unit::Ohms, {Unit::Milliamps, Unit::Millivolts, Unit::Ohms, Unit::Volts},
                    conversion, user, gain, reference, userVisible)
{
}

CResistor::~CResistor() = default;

void CResistor::_Convert(Unit::Type units, double raw)
{
    if (units == Unit::Ohms) {
        // Volts and amperes are cleared with the new resistance, so no values of an earlier
        // voltage reading remain beside it.
        _record = {raw, 0.0, 0.0};
        return;
    }
    double volts = 0.0;
    if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
    _record.volts = volts;
    if (volts == 0.0) {
        // No voltage, no current: volts / amperes has no value. The input
        // reports 0 ohms, a finite reading, rather than not-a-number.
        _record.amperes = 0.0;
        _record.ohms = 0.0;
        return;
    }
    // Calibrate works on reciprocals, which is why zero volts must have returned above. With slope
    // 100 and offset 50, 0.5 V gives 1/volts = 2, calibrated 250, so 0.004 A and 0.5 / 0.004 = 125
    // ohms.
    _record.amperes = 1.0 / Calibrate(1.0 / volts);
    _record.ohms = volts / _record.amperes;
}

IO::Reading CResistor::_Express(const Record& record, Unit::Type units) const
{
    switch (units) {
    case Unit::Milliamps:
        return RecentValue(record.amperes * 1000.0);
    case Unit::Millivolts:
        return RecentValue(record.volts * 1000.0);
    case Unit::Ohms:
        return RecentValue(record.ohms);
    case Unit::Volts:
        return RecentValue(record.volts);
    default:
        throw std::invalid_argument("Type");
    }
}

} // namespace Orvik::Input::Implementation
