/*
 * Takes temperatures that arrive already in a temperature unit and keeps them in kelvin. _Convert
 * calibrates and scales the value, passes it through the calibration chain and stores it, and
 * _Express converts the stored kelvin to the unit requested.
 */
#include "input/SerialInput.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

namespace {
// Multiplied, not a division by 1.8: the stored readings depend on the bits.
constexpr double FiveNinths = 0.5555555555555556;
} // namespace

CSerialInput::CSerialInput(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                           const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                           bool userVisible)
    : AAnalogRecord("no reading is available.", id, connection, Unit::Celsius,
                    {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Rankine}, conversion, user, gain, reference,
                    userVisible)
{
}

CSerialInput::~CSerialInput() = default;

void CSerialInput::_Convert(Unit::Type units, double raw)
{
    double conversionCalibrated = 0.0;
    switch (units) {
    case Unit::Celsius:
        conversionCalibrated = Calibrate(raw) + 273.15;
        break;
    case Unit::Fahrenheit:
        // Calibrate sees the value in Fahrenheit, before offset and scale, so its coefficients
        // must suit the incoming unit. A calibrated 212 becomes 671.67 * 5/9, about 373.15 K.
        conversionCalibrated = (Calibrate(raw) + 459.67) * FiveNinths;
        break;
    case Unit::Kelvin:
        // Kelvin skips Calibrate but still passes through _CalibrationChain below.
        conversionCalibrated = raw;
        break;
    case Unit::Rankine:
        conversionCalibrated = Calibrate(raw) * FiveNinths;
        break;
    default:
        throw std::invalid_argument("Type");
    }
    _record.kelvin = _KelvinOrNone(_CalibrationChain(conversionCalibrated));
    // Keeps the value as received, in its incoming unit and before any calibration.
    _record.raw = raw;
}

IO::Reading CSerialInput::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    // _IntermediateIn is asked only when _TemperatureIn refuses the unit; the exception needs both
    // to refuse.
    if (!_TemperatureIn(units, record.kelvin, value) && !_IntermediateIn(units, value))
        throw std::invalid_argument("Type");
    return RecentValue(value);
}

} // namespace Orvik::Input::Implementation
