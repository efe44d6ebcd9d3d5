// Evaluation of the polynomials of a custom thermocouple's configuration
// record, shared by the custom thermocouple and differential thermocouple.
#pragma once

#include "config/Polynomial.h"
#include "input/Its90.h"

namespace Orvik::Input::Implementation::Custom {

using Polynomial = Config::Node::CPolynomial::Polynomial;

/// Every coefficient, c0 included; the caller has checked there is one.
inline double Evaluate(const Polynomial& polynomial, double x)
{
    return Its90::Polynomial(polynomial.coefficients.data(), static_cast<int>(polynomial.coefficients.size()) - 1, x);
}

/// Strictly between the polynomial's lower and upper limit.
inline bool Inside(const Polynomial& polynomial, double x)
{
    return polynomial.rangeStart < x && x < polynomial.rangeEnd;
}

/// Both polynomials have coefficients.
inline bool Usable(const Config::Node::CPolynomial& record)
{
    return !record.first.coefficients.empty() && !record.second.coefficients.empty();
}

} // namespace Orvik::Input::Implementation::Custom
