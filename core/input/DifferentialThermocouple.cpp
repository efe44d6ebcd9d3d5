/*
 * Turns the emf of a thermocouple into the temperature difference between its measuring junction
 * and its reference. A conversion stores the new emf, fetches the reference in °C, lets the
 * standard type compute the junction temperature, subtracts the reference and stores the
 * calibrated result. Expressing a reading in a unit works from that stored record. The reference
 * settings sit under the point's lock, and changing them leaves the stored difference as it is
 * until the next conversion.
 */
#include "input/DifferentialThermocouple.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {

constexpr double FiveNinths = 0.5555555555555556;

std::string AliasOf(const IO::AIO& point)
{
    return static_cast<const tessel::Property::alias<IO::AIO>&>(point).get();
}

} // namespace

CDifferentialThermocouple::CDifferentialThermocouple(unsigned short id, unsigned short connection,
                                                     const IO::CCalibration& conversion, const IO::CCalibration& user,
                                                     double gain, const xstl::handle<IO::AInput>& reference,
                                                     bool userVisible, const Its90::Type* type)
    : AAnalogRecord("no reading is available.", id, connection, Unit::Celsius, _QueryUnitsSupported(), conversion, user,
                    gain, reference, userVisible),
      _type(type)
{
}

CDifferentialThermocouple::CDifferentialThermocouple(const CDifferentialThermocouple& other)
    : AAnalogRecord("no reading is available.", _IdOf(other), other._ConnectionGet(), other.DefUnitsGet(),
                    other.UnitsSupported(), other.CalibrationGet(), other.UserCalibrationGet(), other.GainGet(),
                    other.ReferenceGet(), other.IsUserVisible()),
      _type(other._type)
{
    // The base constructor takes neither the system calibration nor the alias, so both are carried
    // over separately.
    SystemCalibrationSet(other.SystemCalibrationGet());
    static_cast<tessel::Property::alias<IO::AIO>&>(*this).set(AliasOf(other));
    // The new point's lock needs no taking: nobody else knows it yet.
    CLock lock(other._MutexGet());
    // Copied under the source's lock so that the record and the reference settings belong to the
    // same moment.
    _record = other._record;
    _fixedReference = other._fixedReference;
    _useFixed = other._useFixed;
    _IntermediatesFrom(other);
    if (other.Available()) {
        const IO::Reading raw = other.ValueGet();
        ValueSet(raw.first, other.UnitsGet(), raw.second, false);
    }
    if (other.Active()) Activate(true);
}

CDifferentialThermocouple::~CDifferentialThermocouple() = default;

std::set<Unit::Type> CDifferentialThermocouple::_QueryUnitsSupported()
{
    return {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts, Unit::Rankine, Unit::Volts};
}

IO::Reading CDifferentialThermocouple::_Express(const Record& record, Unit::Type units) const
{
    double value = 0.0;
    switch (units) {
    case Unit::Celsius:
    case Unit::Kelvin:
        // One degree Celsius of difference is one kelvin of difference, so neither unit needs the
        // 273.15 offset.
        value = record.difference;
        break;
    case Unit::Fahrenheit:
    case Unit::Rankine:
        // Only the scale applies to a difference, not the Fahrenheit zero point: 10 °C apart is 18
        // °F apart, not 50.
        value = record.difference * 1.8;
        break;
    case Unit::Millivolts:
        value = record.emf * 1000.0;
        break;
    case Unit::Volts:
        value = record.emf;
        break;
    default:
        // Any unit left over must be one of the intermediates; otherwise the request is rejected
        // with an exception.
        if (!_IntermediateIn(units, value)) throw std::invalid_argument("Type");
    }
    return RecentValue(value);
}

void CDifferentialThermocouple::UseFixedRefTemp(bool useFixed)
{
    CLock lock(_MutexGet());
    _useFixed = useFixed;
}

bool CDifferentialThermocouple::IsUsingFixedRefTemp() const
{
    CLock lock(_MutexGet());
    return _useFixed;
}

void CDifferentialThermocouple::SetFixedRefTemp(const double& value, const Unit::Type& units)
{
    CLock lock(_MutexGet());
    switch (units) {
    case Unit::Celsius:
        // Passing through kelvin can round the last digits, so the stored value may differ
        // minutely from the one entered.
        _fixedReference = (value + 273.15) - 273.15;
        break;
    case Unit::Kelvin:
        _fixedReference = value - 273.15;
        break;
    case Unit::Fahrenheit:
        // Goes through Rankine and kelvin: 212 °F gives 671.67 °R, then 373.15 K, stored as 100
        // °C.
        _fixedReference = (value + 459.67) * FiveNinths - 273.15;
        break;
    case Unit::Rankine:
        _fixedReference = value * FiveNinths - 273.15;
        break;
    default:
        break;
    }
}

double CDifferentialThermocouple::GetFixedRefTemp(const Unit::Type& units) const
{
    CLock lock(_MutexGet());
    const double x = _fixedReference;
    switch (units) {
    case Unit::Celsius:
        return (x + 273.15) - 273.15;
    case Unit::Kelvin:
        return x + 273.15;
    case Unit::Fahrenheit:
        // The inverse of the setter's path: 100 °C gives 373.15 K, then 671.67 °R, returned as 212
        // °F.
        return (x + 273.15) * 1.8 - 459.67;
    case Unit::Rankine:
        return (x + 273.15) * 1.8;
    default:
        return -1000000.0;
    }
}

void CDifferentialThermocouple::SetRefProbe(const xstl::handle<IO::AInput>& probe)
{
    // Leaves the choice of reference alone: while the fixed temperature is selected, conversions
    // do not read the probe.
    ReferenceSet(probe);
}

bool CDifferentialThermocouple::IsOutOfRange(Unit::Type, double) const
{
    return false;
}

void CDifferentialThermocouple::_Convert(Unit::Type units, double raw)
{
    // Must come first, because it also stores the emf that the conversion below reads from the
    // record.
    const double reference = _EmfAndReferenceGet(units, raw);
    // A reference that is not finite never reaches the type's conversion. The type is used without
    // a null check, so a class built with a null type has to override this method. With a junction
    // at 100 °C and a reference of 25 °C the difference is 75.
    _Calibrated(
        _DifferenceOf(std::isfinite(reference) ? _type->Convert(_record.emf, reference) : NoReading, reference));
}

const double* CDifferentialThermocouple::_ForwardPolynomialGet(double temperature, int& degree) const
{
    return _type ? _type->Forward(temperature, degree) : nullptr;
}

const double* CDifferentialThermocouple::_InversePolynomialGet(double emf, int& degree) const
{
    return _type ? _type->Inverse(emf, degree) : nullptr;
}

double CDifferentialThermocouple::_TemperatureGet(double emf, double temperature) const
{
    return _type ? _type->Temperature(emf, temperature) : 0.0;
}

double CDifferentialThermocouple::_EmfAndReferenceGet(Unit::Type units, double raw)
{
    // A reading in another unit brings no new emf: the last one stays.
    double volts = 0.0;
    if (_VoltsFrom(units, raw, volts)) _record.emf = volts;
    // With the fixed reference selected, the probe is not consulted, so its state cannot affect
    // the result.
    if (_useFixed) return _fixedReference;
    return _ReferenceReadingGet(Unit::Celsius);
}

double CDifferentialThermocouple::_DifferenceOf(double junction, double reference)
{
    // Below the type's range (an open or broken thermocouple), or against a
    // reference probe without a reading, there is no difference to give.
    if (junction == Its90::LowSentinel || !std::isfinite(junction) || !std::isfinite(reference)) return NoReading;
    // Subtracting the reference would turn the sentinel into an ordinary-looking number that could
    // no longer be recognised.
    if (junction == Its90::HighSentinel) return junction;
    return junction - reference;
}

void CDifferentialThermocouple::_Calibrated(double difference)
{
    // Only the difference is calibrated here; the emf in the record stays as it was, and so do the
    // millivolts and volts expressed from it.
    _record.difference = _CalibrationChain(Calibrate(difference));
}

} // namespace Orvik::Input::Implementation
