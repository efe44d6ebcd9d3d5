// What the custom thermocouple and the custom differential thermocouple share:
// the evaluation of their configuration record's polynomials and the fallback
// to a standard type outside the polynomials' limits.
#pragma once

#include <memory>

#include "config/Polynomial.h"
#include "input/Its90.h"
#include "input/ThermocoupleOf.h"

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

/// Both polynomials have coefficients. A record without them describes no
/// characteristic: the input then always converts as its fallback type.
inline bool Usable(const Config::Node::CPolynomial& record)
{
    return !record.first.coefficients.empty() && !record.second.coefficients.empty();
}

/// The fallback standard type of a custom input, and its conversion.
struct Fallback {
    /// The standard type of a fallback code: `codeJ` is the family's code of
    /// type J, the six codes after it K, R, S, B, E, N; any other code T.
    static const Its90::Type& TypeOf(short code, short codeJ)
    {
        static const Its90::Type* const following[] = {&Its90::J, &Its90::K, &Its90::R, &Its90::S,
                                                       &Its90::B, &Its90::E, &Its90::N};
        const int index = code - codeJ;
        return index >= 0 && index < 7 ? *following[index] : Its90::T;
    }

    /// The input of the family `Base` (thermocouple or differential) of the
    /// standard type.
    template <class Base, class... Args>
    static std::unique_ptr<Base> Create(const Its90::Type& type, const Args&... args)
    {
        if (&type == &Its90::J) return std::make_unique<CThermocoupleOf<Base, Its90::J>>(args...);
        if (&type == &Its90::K) return std::make_unique<CThermocoupleOf<Base, Its90::K>>(args...);
        if (&type == &Its90::R) return std::make_unique<CThermocoupleOf<Base, Its90::R>>(args...);
        if (&type == &Its90::S) return std::make_unique<CThermocoupleOf<Base, Its90::S>>(args...);
        if (&type == &Its90::B) return std::make_unique<CThermocoupleOf<Base, Its90::B>>(args...);
        if (&type == &Its90::E) return std::make_unique<CThermocoupleOf<Base, Its90::E>>(args...);
        if (&type == &Its90::N) return std::make_unique<CThermocoupleOf<Base, Its90::N>>(args...);
        return std::make_unique<CThermocoupleOf<Base, Its90::T>>(args...);
    }

    /// The measuring-junction temperature (°C or a sentinel) of the measured
    /// emf in volts against the reference in °C, through the type operations
    /// of the fallback input, which is of the standard type `type`: type K's
    /// last step is its whole conversion; the others add the reference emf
    /// (in mV for J, µV otherwise) and invert.
    template <class Input>
    static double Convert(const Input& fallback, const Its90::Type& type, double emf, double reference)
    {
        if (&type == &Its90::K) return fallback._TemperatureGet(emf, reference);
        int degree = 0;
        const double* forward = fallback._ForwardPolynomialGet(reference, degree);
        const double total =
            Its90::Polynomial(forward, degree, reference) + emf * (&type == &Its90::J ? 1000.0 : 1000000.0);
        const double* inverse = fallback._InversePolynomialGet(total, degree);
        return fallback._TemperatureGet(total, Its90::Polynomial(inverse, degree, total));
    }
};

} // namespace Orvik::Input::Implementation::Custom
