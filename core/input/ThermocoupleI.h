// Custom thermocouple: its characteristic is a pair of polynomials from the
// configuration document (temperature °C to emf µV, and emf µV to temperature
// °C), each valid strictly between its limits. Outside them, or without
// coefficients, it converts as its fallback standard type.
#pragma once

#include <memory>
#include <utility>

#include "config/Polynomial.h"
#include "input/Thermocouple.h"

namespace Orvik::Input::Implementation {

class CThermocoupleI final : public CThermocouple {
public:
    /// `fallbackType` is a thermocouple implementation code: 1 T, 7 J, 8 K,
    /// 9 R, 10 S, 11 B, 12 E, 13 N; any other code gives T.
    CThermocoupleI(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible, Config::Node::CPolynomial polynomial, short fallbackType);
    ~CThermocoupleI() override;

    // What the monitoring program's range tests read; limits in °C.

    /// The reference range: the first polynomial's lower and upper limit.
    std::pair<double, double> ReferenceRangeGet() const;
    /// The validity range: the second polynomial's lower and upper limit.
    std::pair<double, double> PolynomialRangeGet() const;
    /// Whether the limits are tested (the first polynomial's limits differ).
    bool RangeCheckGet() const { return _rangeCheck; }
    /// Whether the last conversion fell back to the standard type because the
    /// reference or the result lay outside the polynomials' limits.
    bool OutOfRangeGet() const;
    const Config::Node::CPolynomial& PolynomialGet() const { return _polynomial; }
    short FallbackTypeGet() const { return _fallbackType; }

protected:
    void _Convert(Unit::Type units, double raw) override;

private:
    const Config::Node::CPolynomial _polynomial;
    const bool _rangeCheck;
    const short _fallbackType;
    const Its90::Type& _standard; // the fallback's type
    const std::unique_ptr<CThermocouple> _fallback;
    // Guarded by the point's lock.
    bool _outOfRange = false;
};

} // namespace Orvik::Input::Implementation
