/*
 * Reads a voltage: _Convert reduces a raw reading to volts and keeps it in the record, from which
 * _Express answers in volts or millivolts.
 */
#include "input/VoltMeter.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

CVoltMeter::CVoltMeter(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                       const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                       bool userVisible)
    : AAnalogRecord("no reading is available.", id, connection, Unit::Volts, {Unit::Millivolts, Unit::Volts},
                    conversion, user, gain, reference, userVisible)
{
}

CVoltMeter::~CVoltMeter() = default;

void CVoltMeter::_Convert(Unit::Type units, double raw)
{
    double volts = 0.0;
    // The result goes to a local first, so a refused unit leaves the last voltage in the record.
    if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
    _record.volts = volts;
}

IO::Reading CVoltMeter::_Express(const Record& record, Unit::Type units) const
{
    // Volts are the one stored form: 0.25 is answered as 250 in millivolts.
    switch (units) {
    case Unit::Millivolts:
        return RecentValue(record.volts * 1000.0);
    case Unit::Volts:
        return RecentValue(record.volts);
    default:
        throw std::invalid_argument("Type");
    }
}

} // namespace Orvik::Input::Implementation
