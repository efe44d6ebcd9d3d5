#include "input/Thermocouple.h"

#include <cmath>
#include <stdexcept>

namespace Orvik::Input::Implementation {

CThermocouple::CThermocouple(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                             const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                             bool userVisible, const Its90::Type* type)
    : AAnalogRecord("no reading is available.", id, connection, Unit::Celsius, _QueryUnitsSupported(), conversion, user,
                    gain, reference, userVisible),
      _type(type)
{
}

CThermocouple::~CThermocouple() = default;

std::set<Unit::Type> CThermocouple::_QueryUnitsSupported()
{
    return {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts};
}

IO::Reading CThermocouple::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (!_TemperatureOrVoltsIn(units, record.kelvin, record.volts, value)) throw std::invalid_argument("Type");
    return RecentValue(value);
}

void CThermocouple::_Convert(Unit::Type units, double raw)
{
    const double reference = _EmfAndReferenceGet(units, raw);
    _Calibrated(std::isfinite(reference) ? _type->Convert(_record.volts, reference) : NoReading);
}

const double* CThermocouple::_ForwardPolynomialGet(double temperature, int& degree) const
{
    return _type ? _type->Forward(temperature, degree) : nullptr;
}

const double* CThermocouple::_InversePolynomialGet(double emf, int& degree) const
{
    return _type ? _type->Inverse(emf, degree) : nullptr;
}

double CThermocouple::_TemperatureGet(double emf, double temperature) const
{
    return _type ? _type->Temperature(emf, temperature) : 0.0;
}

double CThermocouple::_EmfAndReferenceGet(Unit::Type units, double raw)
{
    // A reading in another unit brings no new emf: the last one stays as it
    // is (dividing it by the gain again would shrink it at every such reading).
    double volts = 0.0;
    if (_VoltsFrom(units, raw, volts)) _record.volts = volts;
    return _ReferenceReadingGet(Unit::Celsius);
}

void CThermocouple::_Calibrated(double celsius)
{
    // The low sentinel (an emf below the type's range: an open or broken
    // thermocouple, or a cold junction near absolute zero) is no temperature,
    // whatever a calibration makes of it.
    if (celsius == Its90::LowSentinel) celsius = NoReading;
    _record.kelvin = _KelvinOrNone(_CalibrationChain(Calibrate(celsius) + 273.15));
}

} // namespace Orvik::Input::Implementation
