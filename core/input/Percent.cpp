/*
 * Turns a raw humidity value into a stored percentage and answers it in the unit asked for.
 * _Convert fills _record, and _Express reads only the record passed to it, so a change of unit
 * never converts the raw value again.
 */
#include "input/Percent.h"

namespace Orvik::Input::Implementation {

CPercent::CPercent(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible)
    : AAnalogRecord("no reading available.", id, connection, Unit::Percent,
                    {Unit::Millivolts, Unit::Percent, Unit::Volts}, conversion, user, gain, reference, userVisible)
{
}

CPercent::~CPercent() = default;

void CPercent::_Convert(Unit::Type units, double raw)
{
    // A percentage from the instrument takes neither gain nor conversion
    // calibration.
    _record.percent = _CalibrationChain(_DirectOrVoltage(units, raw, Unit::Percent, _record.volts));
}

IO::Reading CPercent::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    switch (units) {
    case Unit::Millivolts:
        value = record.volts * 1000.0;
        break;
    case Unit::Percent:
        value = record.percent;
        break;
    case Unit::Volts:
        value = record.volts;
        break;
    default:
        // Other units go to _IntermediateIn, which supplies value when it accepts the unit. A
        // refusal does not throw, so a caller tells it from a true 0.0 by the zero time.
        if (!_IntermediateIn(units, value)) return {0.0, Plintho::System::Time::CTime()};
    }
    return RecentValue(value);
}

} // namespace Orvik::Input::Implementation
