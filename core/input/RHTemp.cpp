#include "input/RHTemp.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading available.";
} // namespace

CRHTemp::CRHTemp(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference, bool userVisible)
    : AAnalog(id, connection, Unit::Celsius,
              {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts}, conversion,
              user, gain, reference, userVisible)
{
}

CRHTemp::~CRHTemp() = default;

IO::Reading CRHTemp::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CRHTemp::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CRHTemp::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    if (_record.kelvin > 0.0 && _record.kelvin < 1645.15) return _Snapshot(_record);
    return xstl::memento();
}

void CRHTemp::_Convert(Unit::Type units, double raw)
{
    double volts = 0.0;
    if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
    _record.volts = volts;
    _conversionCalibrated = Calibrate(volts) + 273.15;
    _userUncalibrated = SystemCalibrate(_conversionCalibrated);
    _record.kelvin = UserCalibrate(_userUncalibrated);
}

IO::Reading CRHTemp::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (_TemperatureIn(units, record.kelvin, value)) return RecentValue(value);
    switch (units) {
    case Unit::Millivolts:
        return RecentValue(record.volts * 1000.0);
    case Unit::Volts:
        return RecentValue(record.volts);
    case Unit::UserUncalibrated:
        return RecentValue(_userUncalibrated);
    case Unit::ConversionCalibrated:
        return RecentValue(_conversionCalibrated);
    default:
        throw std::invalid_argument("Type");
    }
}

} // namespace Orvik::Input::Implementation
