#include "input/Thermistor.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading is available.";
} // namespace

CThermistor::CThermistor(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                         const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                         bool userVisible)
    : AAnalog(id, connection, Unit::Celsius,
              {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Ohms, Unit::Rankine, Unit::Volts},
              conversion, user, gain, reference, userVisible)
{
}

CThermistor::~CThermistor() = default;

IO::Reading CThermistor::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CThermistor::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CThermistor::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    // Also keeps a not-a-number temperature out.
    if (_record.kelvin > 0.0 && _record.kelvin < 1645.15) return _Snapshot(_record);
    return xstl::memento();
}

void CThermistor::_Convert(Unit::Type units, double raw)
{
    double x = 0.0;
    if (units == Unit::Kelvin) {
        _record.volts = 0.0;
        _record.ohms = 0.0;
        x = raw;
    } else {
        double volts = 0.0;
        if (!_VoltsFrom(units, raw, volts)) throw std::invalid_argument("Type");
        _record.volts = volts;
        if (_HasReference()) {
            const double milliamps = _ReferenceReadingGet(Unit::Milliamps);
            _record.ohms = volts / (milliamps * 0.001);
            x = Calibrate(_record.ohms);
        } else {
            x = Calibrate(volts);
        }
        // The calibration gives the reciprocal of the temperature.
        x = x == 0.0 ? 0.0 : 1.0 / x;
    }
    _conversionCalibrated = x;
    _userUncalibrated = SystemCalibrate(x);
    _record.kelvin = UserCalibrate(_userUncalibrated);
}

IO::Reading CThermistor::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (_TemperatureIn(units, record.kelvin, value)) return RecentValue(value);
    switch (units) {
    case Unit::Millivolts:
        return RecentValue(record.volts * 1000.0);
    case Unit::Volts:
        return RecentValue(record.volts);
    case Unit::Ohms:
        return RecentValue(record.ohms);
    case Unit::UserUncalibrated:
        return RecentValue(_userUncalibrated);
    case Unit::ConversionCalibrated:
        return RecentValue(_conversionCalibrated);
    default:
        throw std::invalid_argument("Type");
    }
}

} // namespace Orvik::Input::Implementation
