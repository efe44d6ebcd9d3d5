#include "input/SolidState.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading available.";
} // namespace

CSolidState::CSolidState(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                         const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                         bool userVisible)
    : AAnalog(id, connection, Unit::Celsius,
              {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts}, conversion,
              user, gain, reference, userVisible)
{
}

CSolidState::~CSolidState() = default;

IO::Reading CSolidState::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CSolidState::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CSolidState::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    if (_record.kelvin > 0.0 && _record.kelvin < 1645.15) return _Snapshot(_record);
    return xstl::memento();
}

void CSolidState::_Convert(Unit::Type units, double raw)
{
    if (units == Unit::Kelvin) {
        _record.volts = 0.0;
        _conversionCalibrated = raw;
    } else {
        double volts = 0.0;
        if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
        _record.volts = volts;
        _conversionCalibrated = Calibrate(volts);
    }
    _userUncalibrated = SystemCalibrate(_conversionCalibrated);
    _record.kelvin = UserCalibrate(_userUncalibrated);
}

IO::Reading CSolidState::_Express(const Record& record, Unit::Type units) const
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
