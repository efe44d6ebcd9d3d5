#include "input/SerialInput.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading is available.";
// Multiplied, not a division by 1.8: the stored readings depend on the bits.
constexpr double FiveNinths = 0.5555555555555556;
} // namespace

CSerialInput::CSerialInput(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                           const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                           bool userVisible)
    : AAnalog(id, connection, Unit::Celsius, {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Rankine}, conversion,
              user, gain, reference, userVisible)
{
}

CSerialInput::~CSerialInput() = default;

IO::Reading CSerialInput::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CSerialInput::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CSerialInput::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    return _Snapshot(_record);
}

void CSerialInput::_Convert(Unit::Type units, double raw)
{
    switch (units) {
    case Unit::Celsius:
        _conversionCalibrated = Calibrate(raw) + 273.15;
        break;
    case Unit::Fahrenheit:
        _conversionCalibrated = (Calibrate(raw) + 459.67) * FiveNinths;
        break;
    case Unit::Kelvin:
        _conversionCalibrated = raw;
        break;
    case Unit::Rankine:
        _conversionCalibrated = Calibrate(raw) * FiveNinths;
        break;
    default:
        throw std::invalid_argument("Type");
    }
    _userUncalibrated = SystemCalibrate(_conversionCalibrated);
    _record.kelvin = UserCalibrate(_userUncalibrated);
    _record.raw = raw;
}

IO::Reading CSerialInput::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    if (_TemperatureIn(units, record.kelvin, value)) return RecentValue(value);
    switch (units) {
    case Unit::UserUncalibrated:
        return RecentValue(_userUncalibrated);
    case Unit::ConversionCalibrated:
        return RecentValue(_conversionCalibrated);
    default:
        throw std::invalid_argument("Type");
    }
}

} // namespace Orvik::Input::Implementation
