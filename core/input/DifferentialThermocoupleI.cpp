/*
 * Converts with a configured pair of polynomials: the first gives the reference emf, the second
 * the junction temperature from the total emf. When the coefficients are missing or a limit is not
 * met, the same emf and reference go through a privately owned input of a standard type instead.
 * Both routes end in the base class's calibration step, which stores the difference.
 */
#include "input/DifferentialThermocoupleI.h"

#include <cmath>

#include "input/CustomPolynomial.h"

namespace Orvik::Input::Implementation {

namespace {

constexpr short CodeJ = 15; // K, R, S, B, E, N follow; T is 14

std::unique_ptr<CDifferentialThermocouple> FallbackCreate(const Its90::Type& type, unsigned short id,
                                                          unsigned short connection, const IO::CCalibration& conversion,
                                                          const IO::CCalibration& user, double gain,
                                                          const xstl::handle<IO::AInput>& reference, bool userVisible)
{
    return Custom::Fallback::Create<CDifferentialThermocouple>(type, id, connection, conversion, user, gain, reference,
                                                               userVisible);
}

} // namespace

// The member order in the class matters: the range check reads the polynomial member after the
// parameter has been moved from, and the fallback is built from the standard type chosen just
// before it.
CDifferentialThermocoupleI::CDifferentialThermocoupleI(unsigned short id, unsigned short connection,
                                                       const IO::CCalibration& conversion, const IO::CCalibration& user,
                                                       double gain, const xstl::handle<IO::AInput>& reference,
                                                       bool userVisible, Config::Node::CPolynomial polynomial,
                                                       short fallbackType)
    : CDifferentialThermocouple(id, connection, conversion, user, gain, reference, userVisible, nullptr),
      _polynomial(std::move(polynomial)), _rangeCheck(_polynomial.second.rangeEnd != _polynomial.second.rangeStart),
      _fallbackType(fallbackType), _standard(Custom::Fallback::TypeOf(fallbackType, CodeJ)),
      _fallback(FallbackCreate(_standard, id, connection, conversion, user, gain, reference, userVisible))
{
}

// The fallback is uniquely owned, so the copy builds another one from the source's settings; the
// standard type is a shared constant and is only referred to.
CDifferentialThermocoupleI::CDifferentialThermocoupleI(const CDifferentialThermocoupleI& other)
    : CDifferentialThermocouple(other), _polynomial(other._polynomial), _rangeCheck(other._rangeCheck),
      _fallbackType(other._fallbackType), _standard(other._standard),
      _fallback(FallbackCreate(_standard, _IdOf(other), other._ConnectionGet(), other.CalibrationGet(),
                               other.UserCalibrationGet(), other.GainGet(), other.ReferenceGet(),
                               other.IsUserVisible()))
{
}

CDifferentialThermocoupleI::~CDifferentialThermocoupleI() = default;

std::pair<double, double> CDifferentialThermocoupleI::ReferenceRangeGet() const
{
    return {_polynomial.first.rangeStart, _polynomial.first.rangeEnd};
}

void CDifferentialThermocoupleI::_Convert(Unit::Type units, double raw)
{
    const double reference = _EmfAndReferenceGet(units, raw);
    if (!std::isfinite(reference)) {
        _Calibrated(NoReading); // a probe without a reading gives no difference
        return;
    }
    if (Custom::Usable(_polynomial)) {
        const auto& forward = _polynomial.first;
        const auto& inverse = _polynomial.second;
        const double x = _UsingFixed() ? reference : _ReferenceReadingGet(Unit::Celsius);
        // Equal limits on the second polynomial switch off both tests. Otherwise the limits
        // themselves are excluded: with 0 to 50, a reference of exactly 0 °C takes the fallback.
        if (!_rangeCheck || Custom::Inside(forward, x)) {
            // The polynomials work in µV. With forward coefficients 0 and 40, a 25 °C reference
            // adds 1000 to the 3000 µV of a 0.003 V emf; inverse coefficients 0 and 0.025 then
            // turn 4000 into 100 °C, a difference of 75.
            const double emf = _record.emf * 1000000.0 + Custom::Evaluate(forward, reference);
            const double junction = Custom::Evaluate(inverse, emf);
            // The polynomial gives a temperature, never a sentinel.
            _Calibrated(junction - reference);
            // The second polynomial's limits apply to the temperature it yields, not to the emf it
            // takes. If the junction lies outside, the fallback below replaces the difference just
            // stored.
            if (!_rangeCheck || Custom::Inside(inverse, junction)) return;
        }
    }
    // The fallback gets the measured emf in volts, without the polynomial's reference emf, because
    // it adds its own type's.
    const double junction = Custom::Fallback::Convert(*_fallback, _standard, _record.emf, reference);
    // Unlike the polynomial, a standard type can return sentinels, which must not simply have the
    // reference subtracted.
    _Calibrated(_DifferenceOf(junction, reference));
}

} // namespace Orvik::Input::Implementation
