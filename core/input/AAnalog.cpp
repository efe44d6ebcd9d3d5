#include "input/AAnalog.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "xstl/exceptions.h"

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;
using Plintho::System::Time::CTime;

namespace {

// An input that takes a voltage divides it by its gain: a gain of 0, NaN or
// infinity would turn every reading into infinity, NaN or a sentinel.
// Inputs that take no voltage (the serial instruments) never use theirs.
double UsableGain(unsigned short id, const std::set<Unit::Type>& unitsSupported, double gain)
{
    const bool divides = unitsSupported.count(Unit::Millivolts) != 0 || unitsSupported.count(Unit::Volts) != 0;
    if (!divides || (std::isfinite(gain) && gain != 0.0)) return gain;
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, gain);
    // Not invalid_argument: the engine's Initialize would replace the text by
    // "file", and this one names the input and what is wrong with it.
    throw std::out_of_range("Input " + std::to_string(id) + ": the gain " + std::string(number, written.ptr) +
                            " cannot divide its voltage; it must be a finite number other than 0.");
}

} // namespace

AAnalog::AAnalog(unsigned short id, unsigned short connection, Unit::Type defaultUnits,
                 std::set<Unit::Type> unitsSupported, const IO::CCalibration& conversion, const IO::CCalibration& user,
                 double gain, const xstl::handle<IO::AInput>& reference, bool userVisible)
    : IO::AInput(id, connection, defaultUnits, std::move(unitsSupported), conversion, user, userVisible),
      _gain(UsableGain(id, UnitsSupported(), gain)), _reference(reference)
{
}

AAnalog::~AAnalog() = default;

unsigned short AAnalog::GetReferenceID() const
{
    CLock lock(_MutexGet());
    if (!_reference) return 0;
    return _IdOf(*_reference);
}

void AAnalog::RawValueProcess()
{
    CLock lock(_MutexGet());
    if (!_pending) return;
    _ConvertOrKeep(_raw.units, _raw.value);
    _pending = false;
    _ReadingStore(_raw.value, _raw.units, _raw.time, true);
}

void AAnalog::ReferenceSet(const xstl::handle<IO::AInput>& reference)
{
    // The previous share is released after the lock: releasing the last
    // handle deletes that input, which must not run under this point's lock.
    xstl::handle<IO::AInput> previous;
    {
        CLock lock(_MutexGet());
        previous = _reference;
        _reference = reference;
    }
}

void AAnalog::RawValueSet(Unit::Type units, double value, CTime time)
{
    // The point's value and time stay as its last conversion left them (none
    // before the first): a conversion the engine skips, or one that fails,
    // leaves no reading dated by a raw value that was never converted.
    CLock lock(_MutexGet());
    _pending = true;
    _raw = {units, value, time};
}

std::pair<bool, CTime> AAnalog::DigitalGet()
{
    throw std::invalid_argument("Get ()");
}

xstl::handle<IO::AInput> AAnalog::ReferenceGet() const
{
    CLock lock(_MutexGet());
    return _reference;
}

bool AAnalog::_HasReference() const
{
    return static_cast<bool>(_reference);
}

double AAnalog::_ReferenceReadingGet(Unit::Type units) const
{
    if (!_reference) throw xstl::unavailable("reference");
    return _reference->Get(units).first;
}

bool AAnalog::_VoltsFrom(Unit::Type units, double raw, double& volts) const
{
    switch (units) {
    case Unit::Millivolts:
        volts = raw * 0.001 / _gain;
        return true;
    case Unit::Volts:
        volts = raw / _gain;
        return true;
    default:
        return false;
    }
}

double AAnalog::_DirectOrVoltage(Unit::Type units, double raw, Unit::Type direct, double& volts) const
{
    if (units == direct) {
        volts = 0.0;
        return raw;
    }
    double measured = 0.0;
    if (!_VoltsFrom(units, raw, measured)) throw std::invalid_argument("Type");
    volts = measured;
    return Calibrate(measured);
}

void AAnalog::_RequireAvailable(const char* text) const
{
    // Built only on failure: a reading on the normal path allocates nothing.
    if (!_AvailableHeld()) throw xstl::unavailable(text);
}

double AAnalog::_CalibrationChain(double conversionCalibrated)
{
    _conversionCalibrated = conversionCalibrated;
    _userUncalibrated = SystemCalibrate(conversionCalibrated);
    return UserCalibrate(_userUncalibrated);
}

bool AAnalog::_IntermediateIn(Unit::Type units, double& value) const
{
    switch (units) {
    case Unit::UserUncalibrated:
        value = _userUncalibrated;
        return true;
    case Unit::ConversionCalibrated:
        value = _conversionCalibrated;
        return true;
    default:
        return false;
    }
}

void AAnalog::_IntermediatesFrom(const AAnalog& other)
{
    _userUncalibrated = other._userUncalibrated;
    _conversionCalibrated = other._conversionCalibrated;
}

unsigned short AAnalog::_IdOf(const IO::AIO& point)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(point).get();
}

bool AAnalog::_TemperatureIn(Unit::Type units, double kelvin, double& value)
{
    switch (units) {
    case Unit::Celsius:
        value = kelvin - 273.15;
        return true;
    case Unit::Fahrenheit:
        value = kelvin * 1.8 - 459.67;
        return true;
    case Unit::Kelvin:
        value = kelvin;
        return true;
    case Unit::Rankine:
        value = kelvin * 1.8;
        return true;
    default:
        return false;
    }
}

bool AAnalog::_TemperatureOrVoltsIn(Unit::Type units, double kelvin, double volts, double& value) const
{
    switch (units) {
    case Unit::Millivolts:
        value = volts * 1000.0;
        return true;
    case Unit::Volts:
        value = volts;
        return true;
    default:
        return _TemperatureIn(units, kelvin, value) || _IntermediateIn(units, value);
    }
}

} // namespace Orvik::Input::Implementation
