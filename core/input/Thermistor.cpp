/*
 * Derives a temperature from a thermistor's voltage, through its resistance when a reference
 * supplies the excitation current. _Convert fills the record and marks an unusable result with
 * NoReading before the calibration chain; _Express answers temperature, voltage or resistance from
 * that record.
 */
#include "input/Thermistor.h"

#include <cmath>
#include <stdexcept>

namespace Orvik::Input::Implementation {

CThermistor::CThermistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                         const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                         bool userVisible)
    : AAnalogRecord(
          "no reading is available.", id, connection, Unit::Celsius,
          {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Ohms, Unit::Rankine, Unit::Volts},
          conversion, user, gain, reference, userVisible)
{
}

CThermistor::~CThermistor() = default;

void CThermistor::_Convert(Unit::Type units, double raw)
{
    double x = 0.0;
    if (units == Unit::Kelvin) {
        // Cleared so that the new temperature is not paired with the voltage and resistance of an
        // earlier reading.
        _record.volts = 0.0;
        _record.ohms = 0.0;
        x = raw;
    } else {
        double volts = 0.0;
        if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
        _record.volts = volts;
        bool usable = true;
        if (_HasReference()) {
            const double milliamps = _ReferenceReadingGet(Unit::Milliamps);
            // 0.5 V at 0.1 mA gives 0.5 / 0.0001 = 5000 ohms; 0 mA gives infinity or NaN, which
            // the finite test catches.
            const double ohms = volts / (milliamps * 0.001);
            // No excitation current (0 mA) or a resistance that is not
            // positive tells no temperature; the reading is out of range.
            usable = std::isfinite(ohms) && ohms > 0.0;
            // A negative but finite resistance is still recorded, although it yields no
            // temperature.
            _record.ohms = std::isfinite(ohms) ? ohms : 0.0;
            if (usable) x = Calibrate(ohms);
        } else {
            x = Calibrate(volts);
        }
        // The calibration gives the reciprocal of the temperature.
        x = x == 0.0 ? 0.0 : 1.0 / x;
        // An unusable resistance leaves x at 0.0, which is finite, so usable must be tested as
        // well or 0.0 would enter the chain as a temperature.
        if (!usable || !std::isfinite(x)) x = NoReading;
    }
    _record.kelvin = _KelvinOrNone(_CalibrationChain(x));
}

IO::Reading CThermistor::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (units == Unit::Ohms)
        value = record.ohms;
    else if (!_TemperatureOrVoltsIn(units, record.kelvin, record.volts, value))
        throw std::invalid_argument("Type");
    return RecentValue(value);
}

} // namespace Orvik::Input::Implementation
