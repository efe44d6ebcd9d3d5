/*
 * Converts a probe voltage to a temperature held in kelvin and derives the other units from it on
 * request. _Convert stores kelvin and volts together, and _Express reads both from the record it
 * is given.
 */
#include "input/RHTemp.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

CRHTemp::CRHTemp(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible)
    : AAnalogRecord("no reading available.", id, connection, Unit::Celsius,
                    {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts},
                    conversion, user, gain, reference, userVisible)
{
}

CRHTemp::~CRHTemp() = default;

void CRHTemp::_Convert(Unit::Type units, double raw)
{
    double volts = 0.0;
    // Volts land in a local first, so a refused unit throws before _record is changed.
    if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
    // This is the voltage before Calibrate, so voltage readings do not show the calibration.
    _record.volts = volts;
    // The calibration yields °C.
    _record.kelvin = _KelvinOrNone(_CalibrationChain(Calibrate(volts) + 273.15));
}

IO::Reading CRHTemp::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (!_TemperatureOrVoltsIn(units, record.kelvin, record.volts, value)) throw std::invalid_argument("Type");
    return RecentValue(value);
}

} // namespace Orvik::Input::Implementation
