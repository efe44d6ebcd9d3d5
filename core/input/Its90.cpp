// ITS-90 thermocouple tables and conversions.
//
// Coefficients: NIST Standard Reference Database 60 (NIST Monograph 175,
// "Temperature-Electromotive Force Reference Functions and Tables for the
// Letter-Designated Thermocouple Types Based on the ITS-90"), as printed in the
// coefficient sections of the NIST tables. For the types whose tables run in
// µV the reference coefficients carry the factor 10^3 and an inverse
// coefficient d_i the factor 10^(-3i), written into the literal's exponent
// (scaling at run time would change the last bit of some). Types J and K keep
// NIST's mV. The fits T-A, T-B and K-X are this system's own.
#include "input/Its90.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace Orvik::Input::Its90 {
namespace {

// One coefficient a line, as NIST prints them.
// clang-format off
// Type B
// ITS-90 type B reference function, 0 to 630.615 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kBReference[] = {
    0.0,
    -0.246508183460E+00,
    0.590404211710E-02,
    -0.132579316360E-05,
    0.156682919010E-08,
    -0.169445292400E-11,
    0.629903470940E-15,
};
// ITS-90 type B inverse function, 250 to 700 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kBInverse250To700[] = {
    9.8423321E+01,
    6.9971500E-01,
    -8.4765304E-04,
    1.0052644E-06,
    -8.3345952E-10,
    4.5508542E-13,
    -1.5523037E-16,
    2.9886750E-20,
    -2.4742860E-24,
};
// ITS-90 type B inverse function, 700 to 1820 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kBInverse700To1820[] = {
    2.1315071E+02,
    2.8510504E-01,
    -5.2742887E-05,
    9.9160804E-09,
    -1.2965303E-12,
    1.1195870E-16,
    -6.0625199E-21,
    1.8661696E-25,
    -2.4878585E-30,
};

// Type E
// ITS-90 type E reference function, 0 to 1000 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kEReference[] = {
    0.0,
    0.586655087100E+02,
    0.450322755820E-01,
    0.289084072120E-04,
    -0.330568966520E-06,
    0.650244032700E-09,
    -0.191974955040E-12,
    -0.125366004970E-14,
    0.214892175690E-17,
    -0.143880417820E-20,
    0.359608994810E-24,
};
// ITS-90 type E reference function, -270 to 0 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3):
// the emf of a cold junction below 0 °C, and solved for the temperature below -200 °C, where the inverse
// functions end.
constexpr double kEReferenceNegative[] = {
    0.0,
    0.586655087080E+02,
    0.454109771240E-01,
    -0.779980486860E-03,
    -0.258001608430E-04,
    -0.594525830570E-06,
    -0.932140586670E-08,
    -0.102876055340E-09,
    -0.803701236210E-12,
    -0.439794973910E-14,
    -0.164147763550E-16,
    -0.396736195160E-19,
    -0.558273287210E-22,
    -0.346578420130E-25,
};
// ITS-90 type E inverse function, -200 to 0 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kEInverseMinus200To0[] = {
    0.0,
    1.6977288E-02,
    -4.3514970E-07,
    -1.5859697E-10,
    -9.2502871E-14,
    -2.6084314E-17,
    -4.1360199E-21,
    -3.4034030E-25,
    -1.1564890E-29,
    0.0,
};
// ITS-90 type E inverse function, 0 to 1000 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kEInverse0To1000[] = {
    0.0,
    1.7057035E-02,
    -2.3301759E-07,
    6.5435585E-12,
    -7.3562749E-17,
    -1.7896001E-21,
    8.4036165E-26,
    -1.3735879E-30,
    1.0629823E-35,
    -3.2447087E-41,
};

// Type J
// ITS-90 type J reference function, -210 to 760 °C, in mV (NIST SRD 60 / Monograph 175).
constexpr double kJReferenceLow[] = {
    0.0,
    0.503811878150E-01,
    0.304758369300E-04,
    -0.856810657200E-07,
    0.132281952950E-09,
    -0.170529583370E-12,
    0.209480906970E-15,
    -0.125383953360E-18,
    0.156317256970E-22,
};
// ITS-90 type J reference function, 760 to 1200 °C, in mV (NIST SRD 60 / Monograph 175).
constexpr double kJReferenceHigh[] = {
    0.296456256810E+03,
    -0.149761277860E+01,
    0.317871039240E-02,
    -0.318476867010E-05,
    0.157208190040E-08,
    -0.306913690560E-12,
};
// ITS-90 type J inverse function, -210 to 0 °C, E in mV (NIST SRD 60).
constexpr double kJInverseMinus210To0[] = {
    0.0,
    1.9528268E+01,
    -1.2286185E+00,
    -1.0752178E+00,
    -5.9086933E-01,
    -1.7256713E-01,
    -2.8131513E-02,
    -2.3963370E-03,
    -8.3823321E-05,
};
// ITS-90 type J inverse function, 0 to 760 °C, E in mV (NIST SRD 60).
constexpr double kJInverse0To760[] = {
    0.0,
    1.978425E+01,
    -2.001204E-01,
    1.036969E-02,
    -2.549687E-04,
    3.585153E-06,
    -5.344285E-08,
    5.099890E-10,
};
// ITS-90 type J inverse function, 760 to 1200 °C, E in mV (NIST SRD 60).
constexpr double kJInverse760To1200[] = {
    -3.11358187E+03,
    3.00543684E+02,
    -9.94773230E+00,
    1.70276630E-01,
    -1.43033468E-03,
    4.73886084E-06,
};

// Type K
// ITS-90 type K reference function, -270 to 0 °C, in mV (NIST SRD 60 / Monograph 175).
constexpr double kKReferenceNegative[] = {
    0.0,
    0.394501280250E-01,
    0.236223735980E-04,
    -0.328589067840E-06,
    -0.499048287770E-08,
    -0.675090591730E-10,
    -0.574103274280E-12,
    -0.310888728940E-14,
    -0.104516093650E-16,
    -0.198892668780E-19,
    -0.163226974860E-22,
};
// ITS-90 type K reference function, 0 to 1372 °C, in mV (NIST SRD 60 / Monograph 175).
constexpr double kKReferencePositive[] = {
    -0.176004136860E-01,
    0.389212049750E-01,
    0.185587700320E-04,
    -0.994575928740E-07,
    0.318409457190E-09,
    -0.560728448890E-12,
    0.560750590590E-15,
    -0.320207200030E-18,
    0.971511471520E-22,
    -0.121047212750E-25,
};
// ITS-90 type K inverse function, -200 to 0 °C, E in mV (NIST SRD 60).
constexpr double kKInverseMinus200To0[] = {
    0.0,
    2.5173462E+01,
    -1.1662878E+00,
    -1.0833638E+00,
    -8.9773540E-01,
    -3.7342377E-01,
    -8.6632643E-02,
    -1.0450598E-02,
    -5.1920577E-04,
};
// ITS-90 type K inverse function, 0 to 500 °C, E in mV (NIST SRD 60).
constexpr double kKInverse0To500[] = {
    0.0,
    2.508355E+01,
    7.860106E-02,
    -2.503131E-01,
    8.315270E-02,
    -1.228034E-02,
    9.804036E-04,
    -4.413030E-05,
    1.057734E-06,
    -1.052755E-08,
};
// ITS-90 type K inverse function, 500 to 1372 °C, E in mV (NIST SRD 60).
constexpr double kKInverse500To1372[] = {
    -1.318058E+02,
    4.830222E+01,
    -1.646031E+00,
    5.464731E-02,
    -9.650715E-04,
    8.802193E-06,
    -3.110810E-08,
};

// Type N
// ITS-90 type N reference function, 0 to 1300 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kNReference[] = {
    0.0,
    0.259293946010E+02,
    0.157101418800E-01,
    0.438256272370E-04,
    -0.252611697940E-06,
    0.643118193390E-09,
    -0.100634715190E-11,
    0.997453389920E-15,
    -0.608632456070E-18,
    0.208492293390E-21,
    -0.306821961510E-25,
};
// ITS-90 type N reference function, -270 to 0 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3):
// the emf of a cold junction below 0 °C, and solved for the temperature below -200 °C.
constexpr double kNReferenceNegative[] = {
    0.0,
    0.261591059620E+02,
    0.109574842280E-01,
    -0.938411115540E-04,
    -0.464120397590E-07,
    -0.263033577160E-08,
    -0.226534380030E-10,
    -0.760893007910E-13,
    -0.934196678350E-16,
};
// ITS-90 type N inverse function, -200 to 0 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kNInverseMinus200To0[] = {
    0.0,
    3.8436847E-02,
    1.1010485E-06,
    5.2229312E-09,
    7.2060525E-12,
    5.8488586E-15,
    2.7754916E-18,
    7.7075166E-22,
    1.1582665E-25,
    7.3138868E-30,
};
// ITS-90 type N inverse function, 0 to 600 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kNInverse0To600[] = {
    0.0,
    3.86896E-02,
    -1.08267E-06,
    4.70205E-11,
    -2.12169E-18,
    -1.17272E-19,
    5.39280E-24,
    -7.98156E-29,
    0.0,
    0.0,
};
// ITS-90 type N inverse function, 600 to 1300 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kNInverse600To1300[] = {
    1.972485E+01,
    3.300943E-02,
    -3.915159E-07,
    9.855391E-12,
    -1.274371E-16,
    7.767022E-22,
    0.0,
    0.0,
    0.0,
    0.0,
};

// Type R
// ITS-90 type R reference function, -50 to 1064.18 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kRReference[] = {
    0.0,
    0.528961729765E+01,
    0.139166589782E-01,
    -0.238855693017E-04,
    0.356916001063E-07,
    -0.462347666298E-10,
    0.500777441034E-13,
    -0.373105886191E-16,
    0.157716482367E-19,
    -0.281038625251E-23,
};
// ITS-90 type R inverse function, -50 to 250 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kRInverseMinus50To250[] = {
    0.0,
    1.8891380E-01,
    -9.3835290E-05,
    1.3068619E-07,
    -2.2703580E-10,
    3.5145659E-13,
    -3.8953900E-16,
    2.8239471E-19,
    -1.2607281E-22,
    3.1353611E-26,
    -3.3187769E-30,
};
// ITS-90 type R inverse function, 250 to 1200 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kRInverse250To1200[] = {
    1.334584505E+01,
    1.472644573E-01,
    -1.844024844E-05,
    4.031129726E-09,
    -6.249428360E-13,
    6.468412046E-17,
    -4.458750426E-21,
    1.994710149E-25,
    -5.313401790E-30,
    6.481976217E-35,
};
// ITS-90 type R inverse function, 1064 to 1664.5 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kRInverse1064To1664[] = {
    -8.199599416E+01,
    1.553962042E-01,
    -8.342197663E-06,
    4.279433549E-10,
    -1.191577910E-14,
    1.492290091E-19,
};
// ITS-90 type R inverse function, 1664.5 to 1768.1 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kRInverse1664To1768[] = {
    3.406177836E+04,
    -7.023729171E+00,
    5.582903813E-04,
    -1.952394635E-08,
    2.560740231E-13,
};

// Type S
// ITS-90 type S reference function, -50 to 1064.18 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kSReference[] = {
    0.0,
    0.540313308631E+01,
    0.125934289740E-01,
    -0.232477968689E-04,
    0.322028823036E-07,
    -0.331465196389E-10,
    0.255744251786E-13,
    -0.125068871393E-16,
    0.271443176145E-20,
};
// ITS-90 type S inverse function, -50 to 250 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kSInverseMinus50To250[] = {
    0.0,
    1.84949460E-01,
    -8.00504062E-05,
    1.02237430E-07,
    -1.52248592E-10,
    1.88821343E-13,
    -1.59085941E-16,
    8.23027880E-20,
    -2.34181944E-23,
    2.79786260E-27,
};
// ITS-90 type S inverse function, 250 to 1200 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kSInverse250To1200[] = {
    1.291507177E+01,
    1.466298863E-01,
    -1.534713402E-05,
    3.145945973E-09,
    -4.163257839E-13,
    3.187963771E-17,
    -1.291637500E-21,
    2.183475087E-26,
    -1.447379511E-31,
    8.211272125E-36,
};
// ITS-90 type S inverse function, 1064 to 1664.5 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kSInverse1064To1664[] = {
    -8.087801117E+01,
    1.621573104E-01,
    -8.536869453E-06,
    4.719686976E-10,
    -1.441693666E-14,
    2.081618890E-19,
};
// ITS-90 type S inverse function, 1664.5 to 1768.1 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kSInverse1664To1768[] = {
    5.333875126E+04,
    -1.235892298E+01,
    1.092657613E-03,
    -4.265693686E-08,
    6.247205420E-13,
};

// Type T
// ITS-90 type T reference function, 0 to 400 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3).
constexpr double kTReference[] = {
    0.0,
    0.387481063640E+02,
    0.332922278800E-01,
    0.206182434040E-03,
    -0.218822568460E-05,
    0.109968809280E-07,
    -0.308157587720E-10,
    0.454791352900E-13,
    -0.275129016730E-16,
};
// ITS-90 type T reference function, -270 to 0 °C, in µV (NIST SRD 60 / Monograph 175, coefficients × 10^3):
// the emf of a cold junction below 0 °C, and solved for the temperature below -200 °C.
constexpr double kTReferenceNegative[] = {
    0.0,
    0.387481063640E+02,
    0.441944343470E-01,
    0.118443231050E-03,
    0.200329735540E-04,
    0.901380195590E-06,
    0.226511565930E-07,
    0.360711542050E-09,
    0.384939398830E-11,
    0.282135219250E-13,
    0.142515947790E-15,
    0.487686622860E-18,
    0.107955392700E-20,
    0.139450270620E-23,
    0.797951539270E-27,
};
// ITS-90 type T inverse function, -200 to 0 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kTInverseMinus200To0[] = {
    0.0,
    2.5949192E-02,
    -2.1316967E-07,
    7.9018692E-10,
    4.2527777E-13,
    1.3304473E-16,
    2.0241446E-20,
    1.2668171E-24,
};
// ITS-90 type T inverse function, 0 to 400 °C, E in µV (NIST SRD 60; d_i × 10^(-3i)).
constexpr double kTInverse0To400[] = {
    0.0,
    2.592800E-02,
    -7.602961E-07,
    4.637791E-11,
    -2.165394E-15,
    6.048144E-20,
    -7.293422E-25,
    0.0,
};

// Type T, -20 to 20 °C (-756.837614 <= E < 789.6116371 µV): this system's fit.
constexpr double kTFitA[] = {
    0.0,
    0.0258218567135767,
    -6.80330080431119e-07,
    1.48918294314462e-10,
    -5.41180205741783e-14,
    -5.95413182737911e-17,
};
// Type T, 20 to 120 °C (789.6116371 <= E < 5228.44883 µV): this system's fit.
constexpr double kTFitB[] = {
    -0.0351840051495143,
    0.0259168979737086,
    -7.06196821976422e-07,
    1.93791976683236e-11,
    2.76029445524652e-15,
    -2.55422828194935e-19,
};
// clang-format on

// Type K below -5.891 mV (-270 to -200 °C, outside the ITS-90 inverse): a
// coarse estimate, which the refinement with a wide bracket corrects.
constexpr double kKFitX[] = {
    6855217.309, 2601279.254,  7233.914174,  -56396.51333, 9150.148714,
    1911.146654, -289.4910818, -46.89319321, 1.587725225,  0.295176508,
};

// Type K exponential term of the positive range: a0·exp(a1·(t − a2)²), and
// k = 2·a0·a1 for its derivative.
constexpr double kKA0 = 0.1185976;
constexpr double kKA1 = -0.0001183432;
constexpr double kKA2 = 126.9686;
constexpr double kKK = -2.807043899264e-05;
constexpr int kKNegativeDegree = static_cast<int>(std::size(kKReferenceNegative)) - 1;
constexpr int kKPositiveDegree = static_cast<int>(std::size(kKReferencePositive)) - 1;

template <std::size_t Size> const double* Table(const double (&table)[Size], int& degree)
{
    degree = static_cast<int>(Size) - 1;
    return table;
}

// Slope used by the refinement: c1 + c2·x + ... + cn·x^(n-1). Not the
// derivative; it fixes the sequence of iterates.
inline double Slope(const double* c, int degree, double x)
{
    return degree < 1 ? 0.0 : Polynomial(c + 1, degree - 1, x);
}

double SentinelOr(double emf, double low, double high, double estimate)
{
    if (emf < low) return LowSentinel;
    if (emf > high) return HighSentinel;
    return estimate;
}

// The temperature in [low, high] at which an increasing function meets `emf`;
// `eval` gives the function and its derivative. Newton steps from the
// estimate, bisection whenever a step would leave the bracket; the bracket
// shrinks at every pass, so flat stretches (the emf curves flatten towards
// -270 °C) cannot stall it. An emf beyond the function's values at the ends
// reads as the end.
template <class Eval> double SolveIncreasing(Eval eval, double emf, double low, double high, double estimate)
{
    constexpr double tolerance = 1e-7; // °C
    double p = 0.0;
    double slope = 0.0;
    eval(low, p, slope);
    if (p >= emf) return low;
    eval(high, p, slope);
    if (p <= emf) return high;
    double x = estimate > low && estimate < high ? estimate : (low + high) / 2.0;
    for (int pass = 0; pass < 100 && high - low > tolerance; ++pass) {
        eval(x, p, slope);
        const double f = p - emf;
        if (f == 0.0) return x;
        if (f < 0.0)
            low = x;
        else
            high = x;
        double next = x - f / slope;
        if (!(next > low && next < high)) next = (low + high) / 2.0; // also for a zero slope
        if (std::fabs(next - x) < tolerance) return next;
        x = next;
    }
    return x;
}

// The same for one polynomial table, its derivative by Horner's rule.
double SolveTable(const double* c, int degree, double emf, double low, double high, double estimate)
{
    return SolveIncreasing(
        [&](double x, double& p, double& slope) {
            p = c[degree];
            slope = 0.0;
            for (int i = degree - 1; i >= 0; --i) {
                slope = slope * x + p;
                p = p * x + c[i];
            }
        },
        emf, low, high, estimate);
}
template <std::size_t Size>
double SolveTable(const double (&table)[Size], double emf, double low, double high, double estimate)
{
    return SolveTable(table, static_cast<int>(Size) - 1, emf, low, high, estimate);
}

// Safeguarded Newton iteration; `eval` gives f(x) = P(x) − E and the slope.
template <class Eval> double Refine(Eval eval, double estimate, double halfWidth, double tolerance)
{
    const double x1 = estimate - halfWidth;
    const double x2 = estimate + halfWidth;
    double f = 0.0;
    double g = 0.0;
    eval(x1, f, g);
    double xl = x2;
    double xh = x1;
    if (f < 0.0) {
        xl = x1;
        xh = x2;
    }
    double r = (xl + xh) / 2.0;
    double dxold = std::fabs(xh - xl);
    double dx = dxold;
    eval(r, f, g);
    for (int pass = 0; pass < 8; ++pass) {
        if (((r - xh) * g - f) * ((r - xl) * g - f) >= 0.0 || std::fabs(2.0 * f) > std::fabs(dxold * g)) {
            dxold = dx;
            dx = (xh - xl) / 2.0;
            r = xl + dx;
            if (r == xl) return r;
        } else {
            dxold = dx;
            dx = f / g;
            const double next = r - dx;
            if (next == r) return r;
            r = next;
        }
        if (std::fabs(dx) < tolerance) return r;
        eval(r, f, g);
        if (f < 0.0)
            xl = r;
        else
            xh = r;
    }
    return r;
}

// B, R, S: one reference table whatever the temperature (R and S reach down
// to -50 °C; B has none below 0 °C). E, N, T: the table of the temperature's
// own range, so that a cold junction below 0 °C is compensated with the
// -270 to 0 °C function (at 0 °C both give 0). All six take the sentinels by
// the total emf, with strict comparisons.
template <const auto& table> const double* SingleTable(double, int& degree)
{
    return Table(table, degree);
}
template <const auto& negative, const auto& positive> const double* SplitTable(double temperature, int& degree)
{
    return temperature < 0.0 ? Table(negative, degree) : Table(positive, degree);
}
// A type's emf limits in its tables' unit (the sentinels beyond them) and,
// for E, N and T, where the inverse functions end: they end at -200 °C, the
// reference function at -270 °C. Below `inverseEnd` (the emf at -200 °C,
// rounded down so that -200 °C itself stays with the inverse) the -270 to
// 0 °C reference function is solved. (Limits travel in objects: a template
// argument of floating type is not taken by every compiler.)
struct EmfLimits {
    double low;
    double high;
    double inverseEnd; // E, N, T only
};
template <const EmfLimits& limits> double EmfLimited(double emf, double estimate)
{
    return SentinelOr(emf, limits.low, limits.high, estimate);
}
template <const EmfLimits& limits, const auto& below> double EmfLimitedBelow(double emf, double estimate)
{
    if (emf < limits.low) return LowSentinel;
    if (emf > limits.high) return HighSentinel;
    if (emf < limits.inverseEnd) return SolveTable(below, emf, -270.0, -200.0, estimate);
    return estimate;
}

// Inverse tables, chosen by the total emf in µV.
const double* InverseB(double emf, int& degree)
{
    return emf < 2431.0 ? Table(kBInverse250To700, degree) : Table(kBInverse700To1820, degree);
}
const double* InverseE(double emf, int& degree)
{
    return emf < 0.0 ? Table(kEInverseMinus200To0, degree) : Table(kEInverse0To1000, degree);
}
const double* InverseN(double emf, int& degree)
{
    if (emf < 0.0) return Table(kNInverseMinus200To0, degree);
    if (emf < 20613.0) return Table(kNInverse0To600, degree);
    return Table(kNInverse600To1300, degree);
}
const double* InverseR(double emf, int& degree)
{
    if (emf < 1923.0) return Table(kRInverseMinus50To250, degree);
    if (emf < 13228.0) return Table(kRInverse250To1200, degree);
    if (emf < 19739.0) return Table(kRInverse1064To1664, degree);
    return Table(kRInverse1664To1768, degree);
}
const double* InverseS(double emf, int& degree)
{
    if (emf < 1874.0) return Table(kSInverseMinus50To250, degree);
    if (emf < 11950.0) return Table(kSInverse250To1200, degree);
    if (emf < 17536.0) return Table(kSInverse1064To1664, degree);
    return Table(kSInverse1664To1768, degree);
}
// The thresholds are the type T emfs at -20, 20 and 120 °C.
const double* InverseT(double emf, int& degree)
{
    if (emf < -756.837614) return Table(kTInverseMinus200To0, degree);
    if (emf < 789.6116371) return Table(kTFitA, degree);
    if (emf < 5228.44883) return Table(kTFitB, degree);
    return Table(kTInverse0To400, degree);
}

// Emf limits: the reference-function values at the ends of each type's range
// (B: 1820 °C; E, N, T: -270 °C and the top; R, S: -50 and 1768.1 °C), the
// upper ones rounded up in their last digit so that the top of the range
// itself converts, also from an emf one unit in the last place above it (as
// millivolts × 0.001 make E's 76.372826454 mV at 1000 °C).
constexpr auto ForwardB = SingleTable<kBReference>;
constexpr auto ForwardE = SplitTable<kEReferenceNegative, kEReference>;
constexpr auto ForwardN = SplitTable<kNReferenceNegative, kNReference>;
constexpr auto ForwardR = SingleTable<kRReference>;
constexpr auto ForwardS = SingleTable<kSReference>;
constexpr auto ForwardT = SplitTable<kTReferenceNegative, kTReference>;
constexpr EmfLimits kLimitsE{-9834.9508562, 76372.826455, -8824.58105185};
constexpr EmfLimits kLimitsN{-4345.13544718, 47512.7721809, -3990.37607928};
constexpr EmfLimits kLimitsR{-226.465188174, 21102.7023479, 0.0};
constexpr EmfLimits kLimitsS{-235.555071493, 18693.541327, 0.0};
constexpr EmfLimits kLimitsT{-6257.50503787, 20871.9700506, -5602.96069957};
constexpr auto TemperatureE = EmfLimitedBelow<kLimitsE, kEReferenceNegative>;
constexpr auto TemperatureN = EmfLimitedBelow<kLimitsN, kNReferenceNegative>;
constexpr auto TemperatureR = EmfLimited<kLimitsR>;
constexpr auto TemperatureS = EmfLimited<kLimitsS>;
constexpr auto TemperatureT = EmfLimitedBelow<kLimitsT, kTReferenceNegative>;

// B: the inverse functions start at 250 °C, where the emf is 291.2795406 µV;
// from 50 °C (2.2782450 µV) up to there the reference function is solved.
// Below 50 °C the emf hardly changes and is not monotonic (zero at 0 °C and
// near 41 °C, -2.6 µV near 21 °C): it does not tell the temperature, so the
// reading is the low sentinel.
double TemperatureB(double emf, double estimate)
{
    if (emf < 2.27824498) return LowSentinel;
    if (emf > 13820.2792152) return HighSentinel;
    if (emf < 291.27954063) return SolveTable(kBReference, emf, 50.0, 250.0, estimate);
    return estimate;
}

// The conversion of every type but K: the total emf (the reference emf plus
// the measured emf in the tables' unit), its inverse estimate, then the type's
// last step.
constexpr double kMicrovoltsPerVolt = 1000000.0;
constexpr double kMillivoltsPerVolt = 1000.0;
template <const double* (*Forward)(double, int&), const double* (*Inverse)(double, int&),
          double (*Temperature)(double, double), const double& emfPerVolt>
double ConvertTotal(double volts, double reference)
{
    int degree = 0;
    const double* f = Forward(reference, degree);
    const double emf = Polynomial(f, degree, reference) + volts * emfPerVolt;
    const double* g = Inverse(emf, degree);
    return Temperature(emf, Polynomial(g, degree, emf));
}
template <const double* (*Forward)(double, int&), const double* (*Inverse)(double, int&),
          double (*Temperature)(double, double)>
constexpr auto ConvertMicrovolts = ConvertTotal<Forward, Inverse, Temperature, kMicrovoltsPerVolt>;

// ---- J ----
const double* ForwardJ(double temperature, int& degree)
{
    return temperature > 760.0 ? Table(kJReferenceHigh, degree) : Table(kJReferenceLow, degree);
}
const double* InverseJ(double emf, int& degree)
{
    if (emf < 0.0) return Table(kJInverseMinus210To0, degree);
    if (emf < 42.919) return Table(kJInverse0To760, degree);
    return Table(kJInverse760To1200, degree);
}
double TemperatureJ(double emf, double estimate)
{
    if (estimate <= -210.0) return LowSentinel;
    if (estimate >= 1200.0) return HighSentinel;
    int degree = 0;
    const double* c = estimate <= 760.0 ? Table(kJReferenceLow, degree) : Table(kJReferenceHigh, degree);
    return TemperatureRefine(c, degree, emf, estimate, 0.05);
}
// The cold junction always uses the low table, whatever its temperature.
constexpr auto ConvertJ = ConvertTotal<SingleTable<kJReferenceLow>, InverseJ, TemperatureJ, kMillivoltsPerVolt>;

// ---- K ----
const double* ForwardK(double, int&)
{
    return nullptr;
}
const double* InverseK(double, int&)
{
    return nullptr;
}
} // namespace

const double* InverseTableK(double emf, int& degree)
{
    if (emf < -5.891) return Table(kKFitX, degree);
    if (emf < 0.0) return Table(kKInverseMinus200To0, degree);
    if (emf < 20.644) return Table(kKInverse0To500, degree);
    return Table(kKInverse500To1372, degree);
}

namespace {

double ConvertK(double volts, double reference)
{
    const double emf = ReferenceK(reference) + volts * 1000.0;
    int degree = 0;
    const double* g = InverseTableK(emf, degree);
    const double estimate = Polynomial(g, degree, emf);
    if (emf < -6.458) return LowSentinel;
    if (emf > 54.8863641) return HighSentinel; // the emf at 1372 °C, rounded up
    // Below -200 °C (-5.8914036 mV, rounded down so that -200 °C itself stays
    // with the refinement) the fit K-X only starts the solution of the -270 to
    // 0 °C reference function: the bracket of a refinement around it can miss
    // the root near -270 °C, where the curve is flat.
    if (emf < -5.8914036) return SolveTable(kKReferenceNegative, emf, -270.0, -200.0, estimate);
    return TemperatureRefineK(emf, estimate, emf > -5.891 ? 0.06 : 2.43);
}
// K's last step is its whole conversion (measured emf in volts, reference °C).
double TemperatureK(double volts, double reference)
{
    return ConvertK(volts, reference);
}

} // namespace

double ReferenceK(double temperature)
{
    if (temperature < 0.0) return Polynomial(kKReferenceNegative, kKNegativeDegree, temperature);
    const double d = temperature - kKA2;
    return Polynomial(kKReferencePositive, kKPositiveDegree, temperature) + kKA0 * std::exp(kKA1 * d * d);
}

double TemperatureRefine(const double* c, int degree, double emf, double estimate, double halfWidth, double tolerance)
{
    return Refine(
        [&](double x, double& f, double& g) {
            f = Polynomial(c, degree, x) - emf;
            g = Slope(c, degree, x);
        },
        estimate, halfWidth, tolerance);
}

double TemperatureRefineK(double emf, double estimate, double halfWidth, double tolerance)
{
    return Refine(
        [&](double x, double& f, double& g) {
            if (x < 0.0) {
                f = Polynomial(kKReferenceNegative, kKNegativeDegree, x) - emf;
                g = Slope(kKReferenceNegative, kKNegativeDegree, x);
            } else {
                const double d = x - kKA2;
                const double e = std::exp(kKA1 * d * d);
                f = Polynomial(kKReferencePositive, kKPositiveDegree, x) + kKA0 * e - emf;
                g = Slope(kKReferencePositive, kKPositiveDegree, x) + kKK * d * e;
            }
        },
        estimate, halfWidth, tolerance);
}

const Type B{'B', 1000000.0, ForwardB, InverseB, TemperatureB, ConvertMicrovolts<ForwardB, InverseB, TemperatureB>};
const Type E{'E', 1000000.0, ForwardE, InverseE, TemperatureE, ConvertMicrovolts<ForwardE, InverseE, TemperatureE>};
const Type J{'J', 1000.0, ForwardJ, InverseJ, TemperatureJ, ConvertJ};
const Type K{'K', 1000.0, ForwardK, InverseK, TemperatureK, ConvertK};
const Type N{'N', 1000000.0, ForwardN, InverseN, TemperatureN, ConvertMicrovolts<ForwardN, InverseN, TemperatureN>};
const Type R{'R', 1000000.0, ForwardR, InverseR, TemperatureR, ConvertMicrovolts<ForwardR, InverseR, TemperatureR>};
const Type S{'S', 1000000.0, ForwardS, InverseS, TemperatureS, ConvertMicrovolts<ForwardS, InverseS, TemperatureS>};
const Type T{'T', 1000000.0, ForwardT, InverseT, TemperatureT, ConvertMicrovolts<ForwardT, InverseT, TemperatureT>};

} // namespace Orvik::Input::Its90
