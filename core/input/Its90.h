// ITS-90 thermocouple mathematics: the reference functions (temperature to
// emf) and inverse functions (emf to temperature) of the letter-designated
// thermocouple types, the sentinels for emfs out of a type's range and the
// safeguarded Newton refinement of types J and K.
//
// Where a type's inverse polynomials end before its reference function does
// (E, K, N, T below -200 °C; B from 50 to 250 °C) the reference function is
// solved for the temperature. Type B below 50 °C, whose emf does not tell the
// temperature, reads the low sentinel.
//
// Temperatures are in °C. Emfs are in µV for types B, E, N, R, S and T and in
// mV for J and K, the unit of the respective coefficient tables. Everything
// here reads constant tables only: no state, no allocation, any thread.
#pragma once

namespace Orvik::Input::Its90 {

/// Result of a conversion whose emf lies below the type's range.
inline constexpr double LowSentinel = -274.15;
/// Result of a conversion whose emf lies above the type's range.
inline constexpr double HighSentinel = 50000.0;
/// Stop criterion of the refinement, °C.
inline constexpr double RefineTolerance = 0.001;

/// c0 + c1·x + ... + cn·x^n, by Horner's rule from cn downwards.
inline double Polynomial(const double* c, int degree, double x)
{
    double r = c[degree];
    for (int i = degree - 1; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

/// The operations of one thermocouple type. The function pointers are those
/// the input classes answer through their virtual slots.
struct Type {
    char letter;
    /// Emf units per volt of the type's tables: 1e6 (µV) or 1e3 (mV).
    double emfPerVolt;
    /// Reference-function table to use at a temperature (the one of the
    /// temperature's own range: below 0 °C E, N and T have their own), with
    /// its degree; null (degree untouched) for type K, whose function is not
    /// a polynomial.
    const double* (*Forward)(double temperature, int& degree);
    /// Inverse table chosen by the total emf, with its degree; null for K.
    const double* (*Inverse)(double emf, int& degree);
    /// The type's last step: B, E, N, R, S, T test the total emf against the
    /// limits (and solve the reference function where the inverse polynomials
    /// end); J tests the estimate and refines it; K takes the measured emf in
    /// volts and the reference temperature and does the whole conversion.
    double (*Temperature)(double emf, double temperature);
    /// Measuring-junction temperature from the measured emf in volts (after
    /// the gain) and the reference-junction temperature; or a sentinel.
    double (*Convert)(double volts, double reference);
};

extern const Type B;
extern const Type E;
extern const Type J;
extern const Type K;
extern const Type N;
extern const Type R;
extern const Type S;
extern const Type T;

/// Type K reference function in mV: the negative table below 0 °C, the
/// positive table plus the exponential term from 0 °C on.
double ReferenceK(double temperature);

/// Type K inverse table chosen by the total emf in mV, with its degree (the
/// fit K-X below -5.891 mV). Type K's own slot answers null instead.
const double* InverseTableK(double emf, int& degree);

/// The temperature near `estimate` at which the polynomial c meets `emf`:
/// Newton steps with the slope c1 + c2·x + ... + cn·x^(n-1), kept inside the
/// bracket estimate ± halfWidth by bisection; at most 8 passes, no error.
double TemperatureRefine(const double* c, int degree, double emf, double estimate, double halfWidth,
                         double tolerance = RefineTolerance);

/// The same against the type K reference function.
double TemperatureRefineK(double emf, double estimate, double halfWidth, double tolerance = RefineTolerance);

} // namespace Orvik::Input::Its90
