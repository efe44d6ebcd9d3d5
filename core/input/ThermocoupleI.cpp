#include "input/ThermocoupleI.h"

#include "input/CustomPolynomial.h"

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {

constexpr short FallbackJ = 7;
constexpr short FallbackK = 8;

std::unique_ptr<CThermocouple> FallbackCreate(short type, unsigned short id, unsigned short connection,
                                              const IO::CCalibration& conversion, const IO::CCalibration& user,
                                              double gain, const xstl::handle<IO::AInput>& reference, bool userVisible)
{
    switch (type) {
    case 7:
        return std::make_unique<CThermocoupleJ>(id, connection, conversion, user, gain, reference, userVisible);
    case 8:
        return std::make_unique<CThermocoupleK>(id, connection, conversion, user, gain, reference, userVisible);
    case 9:
        return std::make_unique<CThermocoupleR>(id, connection, conversion, user, gain, reference, userVisible);
    case 10:
        return std::make_unique<CThermocoupleS>(id, connection, conversion, user, gain, reference, userVisible);
    case 11:
        return std::make_unique<CThermocoupleB>(id, connection, conversion, user, gain, reference, userVisible);
    case 12:
        return std::make_unique<CThermocoupleE>(id, connection, conversion, user, gain, reference, userVisible);
    case 13:
        return std::make_unique<CThermocoupleN>(id, connection, conversion, user, gain, reference, userVisible);
    default:
        return std::make_unique<CThermocoupleT>(id, connection, conversion, user, gain, reference, userVisible);
    }
}

} // namespace

CThermocoupleI::CThermocoupleI(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible, Config::Node::CPolynomial polynomial, short fallbackType)
    : CThermocouple(id, connection, conversion, user, gain, reference, userVisible, nullptr),
      _polynomial(std::move(polynomial)), _rangeCheck(_polynomial.first.rangeEnd != _polynomial.first.rangeStart),
      _fallbackType(fallbackType),
      _fallback(FallbackCreate(fallbackType, id, connection, conversion, user, gain, reference, userVisible))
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
    _outOfRange = false;
    const double reference = _EmfAndReferenceGet(units, raw);
    const auto& forward = _polynomial.first;
    const auto& inverse = _polynomial.second;
    // A polynomial without coefficients describes nothing: the standard type
    // converts instead (not flagged, as no limit was crossed).
    if (Custom::Usable(_polynomial)) {
        const double x = _ReferenceTemperatureGet(Unit::Celsius);
        if (!_rangeCheck || Custom::Inside(forward, x)) {
            const double emf = _EmfGet() * 1000000.0 + Custom::Evaluate(forward, reference);
            _Calibrated(Custom::Evaluate(inverse, emf));
            if (!_rangeCheck || Custom::Inside(inverse, _KelvinGet() - 273.15)) return;
        }
        _outOfRange = true;
    }
    _Calibrated(_FallbackConvert(_EmfGet(), reference));
}

double CThermocoupleI::_FallbackConvert(double emf, double reference) const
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
