#include "input/Percent.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading available.";
} // namespace

CPercent::CPercent(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible)
    : AAnalog(id, connection, Unit::Percent, {Unit::Millivolts, Unit::Percent, Unit::Volts}, conversion, user, gain,
              reference, userVisible)
{
}

CPercent::~CPercent() = default;

IO::Reading CPercent::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CPercent::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CPercent::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    if (_record.percent >= -10.0 && _record.percent <= 110.0) return _Snapshot(_record);
    return xstl::memento();
}

void CPercent::_Convert(Unit::Type units, double raw)
{
    if (units == Unit::Percent) {
        _record.volts = 0.0;
        _conversionCalibrated = raw;
    } else {
        double volts = 0.0;
        if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
        _record.volts = volts;
        _conversionCalibrated = Calibrate(volts);
    }
    _userUncalibrated = SystemCalibrate(_conversionCalibrated);
    _record.percent = UserCalibrate(_userUncalibrated);
}

IO::Reading CPercent::_Express(const Record& record, Unit::Type units) const
{
    switch (units) {
    case Unit::Millivolts:
        return RecentValue(record.volts * 1000.0);
    case Unit::Percent:
        return RecentValue(record.percent);
    case Unit::Volts:
        return RecentValue(record.volts);
    case Unit::UserUncalibrated:
        return RecentValue(_userUncalibrated);
    case Unit::ConversionCalibrated:
        return RecentValue(_conversionCalibrated);
    default:
        return {0.0, Plintho::System::Time::CTime()};
    }
}

} // namespace Orvik::Input::Implementation
