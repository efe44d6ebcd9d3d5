#include "input/DifferentialThermocoupleI.h"

#include "input/CustomPolynomial.h"

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {

constexpr short FallbackJ = 15;
constexpr short FallbackK = 16;

std::unique_ptr<CDifferentialThermocouple> FallbackCreate(short type, unsigned short id, unsigned short connection,
                                                          const IO::CCalibration& conversion,
                                                          const IO::CCalibration& user, double gain,
                                                          const xstl::handle<IO::AInput>& reference, bool userVisible)
{
    switch (type) {
    case 15:
        return std::make_unique<CDifferentialThermocoupleJ>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 16:
        return std::make_unique<CDifferentialThermocoupleK>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 17:
        return std::make_unique<CDifferentialThermocoupleR>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 18:
        return std::make_unique<CDifferentialThermocoupleS>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 19:
        return std::make_unique<CDifferentialThermocoupleB>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 20:
        return std::make_unique<CDifferentialThermocoupleE>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    case 21:
        return std::make_unique<CDifferentialThermocoupleN>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    default:
        return std::make_unique<CDifferentialThermocoupleT>(id, connection, conversion, user, gain, reference,
                                                            userVisible);
    }
}

} // namespace

CDifferentialThermocoupleI::CDifferentialThermocoupleI(unsigned short id, unsigned short connection,
                                                       const IO::CCalibration& conversion, const IO::CCalibration& user,
                                                       double gain, const xstl::handle<IO::AInput>& reference,
                                                       bool userVisible, Config::Node::CPolynomial polynomial,
                                                       short fallbackType)
    : CDifferentialThermocouple(id, connection, conversion, user, gain, reference, userVisible, nullptr),
      _polynomial(std::move(polynomial)), _rangeCheck(_polynomial.second.rangeEnd != _polynomial.second.rangeStart),
      _fallbackType(fallbackType),
      _fallback(FallbackCreate(fallbackType, id, connection, conversion, user, gain, reference, userVisible))
{
}

CDifferentialThermocoupleI::CDifferentialThermocoupleI(const CDifferentialThermocoupleI& other)
    : CDifferentialThermocouple(other), _polynomial(other._polynomial), _rangeCheck(other._rangeCheck),
      _fallbackType(other._fallbackType),
      _fallback(FallbackCreate(other._fallbackType, _IdOf(other), other._ConnectionGet(), other.CalibrationGet(),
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
    if (Custom::Usable(_polynomial)) {
        const auto& forward = _polynomial.first;
        const auto& inverse = _polynomial.second;
        const double x = _useFixed ? reference : _ReferenceReadingGet(Unit::Celsius);
        if (!_rangeCheck || Custom::Inside(forward, x)) {
            const double emf = _EmfGet() * 1000000.0 + Custom::Evaluate(forward, reference);
            const double junction = Custom::Evaluate(inverse, emf);
            _Difference(junction, reference);
            if (!_rangeCheck || Custom::Inside(inverse, junction)) return;
        }
    }
    _Difference(_FallbackConvert(_EmfGet(), reference), reference);
}

double CDifferentialThermocoupleI::_FallbackConvert(double emf, double reference) const
{
    if (_fallbackType == FallbackK) return _fallback->_TemperatureGet(emf, reference);
    int degree = 0;
    const double* forward = _fallback->_ForwardPolynomialGet(reference, degree);
    const double total =
        Its90::Polynomial(forward, degree, reference) + emf * (_fallbackType == FallbackJ ? 1000.0 : 1000000.0);
    const double* inverse = _fallback->_InversePolynomialGet(total, degree);
    return _fallback->_TemperatureGet(total, Its90::Polynomial(inverse, degree, total));
}

} // namespace Orvik::Input::Implementation
