#include "input/Thermocouple.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

CThermocouple::CThermocouple(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                             const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                             bool userVisible, const Its90::Type* type)
    : AAnalog(id, connection, Unit::Celsius, _QueryUnitsSupported(), conversion, user, gain, reference, userVisible),
      _type(type)
{
}

CThermocouple::~CThermocouple() = default;

std::set<Unit::Type> CThermocouple::_QueryUnitsSupported()
{
    return {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts};
}

IO::Reading CThermocouple::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable("no reading is available.");
    return _Express(record, units);
}

IO::Reading CThermocouple::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable("no reading is available.");
    return _Express(_record, units);
}

xstl::memento CThermocouple::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    // Sentinel readings (about -1 K and 50273.15 K after calibration) and
    // anything beyond 1372 °C are not kept.
    if (_record.temperature > 0.0 && _record.temperature < 1645.15) return _Snapshot(_record);
    return xstl::memento();
}

IO::Reading CThermocouple::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (!_TemperatureIn(units, record.temperature, value)) {
        switch (units) {
        case Unit::Millivolts:
            value = record.emf * 1000.0;
            break;
        case Unit::Volts:
            value = record.emf;
            break;
        case Unit::UserUncalibrated:
            value = _userUncalibrated;
            break;
        case Unit::ConversionCalibrated:
            value = _conversionCalibrated;
            break;
        default:
            throw std::invalid_argument("Type");
        }
    }
    return RecentValue(value);
}

void CThermocouple::_Convert(Unit::Type units, double raw)
{
    const double reference = _EmfAndReferenceGet(units, raw);
    _Calibrated(_type->Convert(_record.emf, reference));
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
    if (_VoltsFrom(units, raw, volts)) _record.emf = volts;
    return _ReferenceReadingGet(Unit::Celsius);
}

void CThermocouple::_Calibrated(double celsius)
{
    _conversionCalibrated = Calibrate(celsius) + 273.15;
    _userUncalibrated = SystemCalibrate(_conversionCalibrated);
    _record.temperature = UserCalibrate(_userUncalibrated);
}

CThermocoupleT::CThermocoupleT(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::T)
{
}

CThermocoupleJ::CThermocoupleJ(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::J)
{
}

CThermocoupleK::CThermocoupleK(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::K)
{
}

CThermocoupleR::CThermocoupleR(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::R)
{
}

CThermocoupleS::CThermocoupleS(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::S)
{
}

CThermocoupleB::CThermocoupleB(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::B)
{
}

CThermocoupleE::CThermocoupleE(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::E)
{
}

CThermocoupleN::CThermocoupleN(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, &Its90::N)
{
}

} // namespace Orvik::Input::Implementation
