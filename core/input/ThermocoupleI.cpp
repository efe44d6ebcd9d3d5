/*
 * Converts an emf to a temperature with two configured polynomials, or with a standard type where
 * these do not apply. _Convert obtains the measured emf and the cold-junction temperature, turns
 * the latter into an emf with the first polynomial and feeds the sum to the second. Each outcome
 * is stored through _Calibrated, so a polynomial result outside the limits is overwritten by the
 * fallback's.
 */
#include "input/ThermocoupleI.h"

#include <cmath>

#include "input/CustomPolynomial.h"

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr short CodeJ = 7; // K, R, S, B, E, N follow; T is 1
} // namespace

// Members are initialised in the order of their declaration: _rangeCheck reads _polynomial and
// _fallback reads _standard, so the class must keep declaring them in this order.
CThermocoupleI::CThermocoupleI(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible, Config::Node::CPolynomial polynomial, short fallbackType)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, nullptr),
      _polynomial(std::move(polynomial)), _rangeCheck(_polynomial.first.rangeEnd != _polynomial.first.rangeStart),
      _fallbackType(fallbackType), _standard(Custom::Fallback::TypeOf(fallbackType, CodeJ)),
      _fallback(Custom::Fallback::Create<CThermocouple>(_standard, id, connection, conversion, user, gain, reference,
                                                        userVisible))
{
}

CThermocoupleI::~CThermocoupleI() = default;

std::pair<double, double> CThermocoupleI::ReferenceRangeGet() const
{
    return {_polynomial.first.rangeStart, _polynomial.first.rangeEnd};
}

std::pair<double, double> CThermocoupleI::PolynomialRangeGet() const
{
    return {_polynomial.second.rangeStart, _polynomial.second.rangeEnd};
}

bool CThermocoupleI::OutOfRangeGet() const
{
    CLock lock(_MutexGet());
    return _outOfRange;
}

void CThermocoupleI::_Convert(Unit::Type units, double raw)
{
    // Cleared first, so a conversion that throws or lacks a reference reading does not keep the
    // previous flag.
    _outOfRange = false;
    const double reference = _EmfAndReferenceGet(units, raw);
    if (!std::isfinite(reference)) {
        _Calibrated(NoReading); // a cold junction without a reading gives none
        return;
    }
    const auto& forward = _polynomial.first;
    const auto& inverse = _polynomial.second;
    // Without coefficients the standard type converts (not flagged: no
    // limit was crossed).
    if (Custom::Usable(_polynomial)) {
        const double x = _ReferenceTemperatureGet(Unit::Celsius);
        if (!_rangeCheck || Custom::Inside(forward, x)) {
            // Volts become microvolts to match the polynomials: 0.004 V gives 4000, and a cold
            // junction worth 1000 makes the total 5000.
            const double emf = _record.volts * 1000000.0 + Custom::Evaluate(forward, reference);
            _Calibrated(Custom::Evaluate(inverse, emf));
            // The limits are tested on the stored temperature, thus after the calibrations: 573.15
            // K is compared as 300 °C.
            if (!_rangeCheck || Custom::Inside(inverse, _record.kelvin - 273.15)) return;
        }
        _outOfRange = true;
    }
    _Calibrated(Custom::Fallback::Convert(*_fallback, _standard, _record.volts, reference));
}

} // namespace Orvik::Input::Implementation
