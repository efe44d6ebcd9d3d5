// Custom differential thermocouple: the characteristic comes from the
// polynomial pair of the configuration document, as for CThermocoupleI;
// outside the polynomials' limits, or without coefficients, the input
// converts as its fallback standard differential type.
#pragma once

#include <memory>
#include <utility>

#include "config/Polynomial.h"
#include "input/DifferentialThermocouple.h"

namespace Orvik::Input::Implementation {

class CDifferentialThermocoupleI final : public CDifferentialThermocouple {
public:
    /// `fallbackType` is a differential implementation code: 15 J, 16 K,
    /// 17 R, 18 S, 19 B, 20 E, 21 N; any other code (14 included) gives T.
    CDifferentialThermocoupleI(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible, Config::Node::CPolynomial polynomial, short fallbackType);
    /// With a fallback of its own.
    CDifferentialThermocoupleI(const CDifferentialThermocoupleI& other);
    ~CDifferentialThermocoupleI() override;

    // What the monitoring program's range tests read; limits in °C.

    /// The reference range: the first polynomial's lower and upper limit.
    std::pair<double, double> ReferenceRangeGet() const;
    /// Whether the limits are tested (the second polynomial's limits differ).
    bool RangeCheckGet() const { return _rangeCheck; }
    const Config::Node::CPolynomial& PolynomialGet() const { return _polynomial; }
    short FallbackTypeGet() const { return _fallbackType; }

protected:
    void _Convert(Unit::Type units, double raw) override;

private:
    const Config::Node::CPolynomial _polynomial;
    const bool _rangeCheck;
    const short _fallbackType;
    const Its90::Type& _standard; // the fallback's type
    const std::unique_ptr<CDifferentialThermocouple> _fallback;
};

} // namespace Orvik::Input::Implementation
