/*
 * Makes a kelvin temperature from a sensor's kelvin or voltage reading and answers it in the
 * supported units. _Convert nests its steps, innermost first: the reading is reduced to one value,
 * passed through the calibration chain and stored as _KelvinOrNone returns it. _Express works from
 * the record alone.
 */
#include "input/SolidState.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

CSolidState::CSolidState(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                         const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                         bool userVisible)
    : AAnalogRecord("no reading available.", id, connection, Unit::Celsius,
                    {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts},
                    conversion, user, gain, reference, userVisible)
{
}

CSolidState::~CSolidState() = default;

void CSolidState::_Convert(Unit::Type units, double raw)
{
    // A sensor that delivers kelvin skips the conversion calibration; for a
    // voltage the calibration yields kelvin, nothing is added.
    _record.kelvin = _KelvinOrNone(_CalibrationChain(_DirectOrVoltage(units, raw, Unit::Kelvin, _record.volts)));
}

IO::Reading CSolidState::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    // Kelvin and volts are both handed over because the unit decides which one is expressed; on
    // false, value is not used.
    if (!_TemperatureOrVoltsIn(units, record.kelvin, record.volts, value)) throw std::invalid_argument("Type");
    return RecentValue(value);
}

} // namespace Orvik::Input::Implementation
