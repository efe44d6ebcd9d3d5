// Thermocouple inputs: emf and reference probe to temperature, calibrations,
// snapshots, and the custom type with its fallback.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "input/DifferentialThermocouple.h"
#include "input/Its90.h"
#include "input/Thermocouple.h"
#include "input/ThermocoupleI.h"

namespace {

using namespace InputTest;
namespace Impl = Orvik::Input::Implementation;
namespace Its90 = Orvik::Input::Its90;
using Impl::CThermocouple;

// The type's reference function in its own emf unit.
double ReferenceEmf(const Its90::Type& type, double t)
{
    if (&type == &Its90::K) return Its90::ReferenceK(t);
    int degree = 0;
    const double* f = type.Forward(t, degree);
    return Its90::Polynomial(f, degree, t);
}

// Millivolts across a junction at `t` against one at `reference`.
double Millivolts(const Its90::Type& type, double t, double reference)
{
    return (ReferenceEmf(type, t) - ReferenceEmf(type, reference)) * 1000.0 / type.emfPerVolt;
}

using Factory = std::function<std::unique_ptr<CThermocouple>(const CCalibration&, const CCalibration&, double,
                                                             const xstl::handle<AInput>&)>;

template <class T> Factory Make()
{
    return [](const CCalibration& conversion, const CCalibration& user, double gain,
              const xstl::handle<AInput>& reference) {
        return std::make_unique<T>(1, 1, conversion, user, gain, reference, true);
    };
}

struct TypeCase {
    std::string name;
    Factory make;
    const Its90::Type* type;
    double junction; // °C, a temperature inside the type's range
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThermocoupleTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ThermocoupleTypes, ConvertsByItsTypeWithColdJunction)
{
    const TypeCase& c = GetParam();
    auto input = c.make(CCalibration(), CCalibration(), 1.0, Probe(9, 25.0));
    const double mv = Millivolts(*c.type, c.junction, 25.0);
    Feed(*input, Unit::Millivolts, mv);
    const double celsius = input->Get(Unit::Celsius).first;
    EXPECT_NEAR(celsius, c.junction, 0.06);
    EXPECT_NEAR(celsius, c.type->Convert(mv / 1000.0, 25.0), 1e-9);
    EXPECT_NEAR(input->Get(Unit::UserUncalibrated).first, celsius + 273.15, 1e-9);
    EXPECT_NEAR(input->Get(Unit::ConversionCalibrated).first, celsius + 273.15, 1e-9);
    EXPECT_NEAR(input->Get(Unit::Millivolts).first, mv, 1e-12);
    EXPECT_EQ(input->IntrinsicGet().size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ThermocoupleTypes,
                         ::testing::Values(TypeCase{"T", Make<Impl::CThermocoupleT>(), &Its90::T, 300.0},
                                           TypeCase{"J", Make<Impl::CThermocoupleJ>(), &Its90::J, 700.0},
                                           TypeCase{"K", Make<Impl::CThermocoupleK>(), &Its90::K, 1000.0},
                                           TypeCase{"R", Make<Impl::CThermocoupleR>(), &Its90::R, 1000.0},
                                           TypeCase{"S", Make<Impl::CThermocoupleS>(), &Its90::S, 600.0},
                                           TypeCase{"B", Make<Impl::CThermocoupleB>(), &Its90::B, 600.0},
                                           TypeCase{"E", Make<Impl::CThermocoupleE>(), &Its90::E, 500.0},
                                           TypeCase{"N", Make<Impl::CThermocoupleN>(), &Its90::N, 1200.0}),
                         [](const auto& info) { return info.param.name; });

TEST(Thermocouple, GainAndUnits)
{
    Impl::CThermocoupleK input(1, 1, CCalibration(), Identity(), 4.0, Probe(9, 0.0), true);
    EXPECT_EQ(input.DefUnitsGet(), Unit::Celsius);
    EXPECT_EQ(input.UnitsSupported(), (std::set<Unit::Type>{Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin,
                                                            Unit::Millivolts, Unit::Rankine, Unit::Volts}));
    ExpectThrowText<xstl::unavailable>([&] { input.Get(Unit::Celsius); }, "no reading is available.");
    Feed(input, Unit::Volts, 4 * 41.276e-3);
    // The emf after the gain, not the raw reading.
    EXPECT_DOUBLE_EQ(input.Get(Unit::Volts).first, 41.276e-3);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Millivolts).first, 41.276);
    const double kelvin = input.Get(Unit::Kelvin).first;
    EXPECT_NEAR(kelvin - 273.15, 1000.01, 0.005);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Fahrenheit).first, kelvin * 1.8 - 459.67);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Rankine).first, kelvin * 1.8);
    for (Unit::Type units : {Unit::Boolean, Unit::Milliamps, Unit::Ohms, Unit::Percent, Unit::None})
        ExpectThrowText<std::invalid_argument>([&] { input.Get(units); }, "Type");
}

TEST(Thermocouple, CalibrationChain)
{
    // Conversion on °C, then system and user on kelvin.
    Impl::CThermocoupleK input(1, 1, Line(1.0, 1.0), Line(0.0, 2.0), 1.0, Probe(9, 0.0), true);
    input.SystemCalibrationSet(Line(0.5, 1.0));
    Feed(input, Unit::Millivolts, 0.0);
    const double t = Its90::K.Convert(0.0, 0.0);
    EXPECT_NEAR(input.Get(Unit::ConversionCalibrated).first, t + 1.0 + 273.15, 1e-9);
    EXPECT_NEAR(input.Get(Unit::UserUncalibrated).first, t + 1.5 + 273.15, 1e-9);
    EXPECT_NEAR(input.Get(Unit::Kelvin).first, 2.0 * (t + 1.5 + 273.15), 1e-9);
}

TEST(Thermocouple, SnapshotFilter)
{
    // Type B at 1500 °C is read, but not kept (above 1372 °C).
    Impl::CThermocoupleB b(1, 1, CCalibration(), Identity(), 1.0, Probe(9, 25.0), true);
    // NIST: 10.099 mV at 1500 °C; the reference junction adds its own emf.
    Feed(b, Unit::Millivolts, 10.099 - Millivolts(Its90::B, 25.0, 0.0));
    EXPECT_NEAR(b.Get(Unit::Celsius).first, 1500.0, 0.05);
    EXPECT_TRUE(b.IntrinsicGet().empty());
    // Neither is the high sentinel; the low one is no reading at all.
    Impl::CThermocoupleK k(1, 1, CCalibration(), Identity(), 1.0, Probe(9, 25.0), true);
    Feed(k, Unit::Millivolts, 60.0);
    EXPECT_NEAR(k.Get(Unit::Celsius).first, 50000.0, 1e-9);
    EXPECT_TRUE(k.IntrinsicGet().empty());
    Feed(k, Unit::Millivolts, -10.0);
    EXPECT_TRUE(std::isnan(k.Get(Unit::Kelvin).first));
    EXPECT_TRUE(k.IntrinsicGet().empty());
    Feed(k, Unit::Millivolts, 1.0);
    const xstl::memento snapshot = k.IntrinsicGet();
    ASSERT_EQ(snapshot.size(), 16u);
    ExpectThrowText<xstl::bad_checksum>([&] { k.Get(xstl::memento(snapshot.data(), 8), Unit::Celsius); }, "memento");
    const double live = k.Get(Unit::Celsius).first;
    ExpectThrowText<std::invalid_argument>([&] { k.Get(snapshot, Unit::Ohms); }, "Type");
    EXPECT_EQ(k.Get(Unit::Celsius).first, live);
}

TEST(Thermocouple, WithoutReference)
{
    ValueCounter counter;
    Impl::CThermocoupleK input(1, 1, CCalibration(), Identity(), 2.0, xstl::handle<AInput>(), true);
    counter.Watch(input);
    input.RawValueSet(Unit::Millivolts, 10.0, At(1));
    ExpectThrowText<xstl::unavailable>([&] { input.RawValueProcess(); }, "reference");
    EXPECT_EQ(counter.count, 0);
    // A failed conversion stores nothing: the input still has no reading.
    EXPECT_FALSE(input.Available());
    ExpectThrowText<xstl::unavailable>([&] { input.Get(Unit::Millivolts); }, "no reading is available.");
    // Once a probe is there, the pending reading converts.
    input.ReferenceSet(Probe(9, 0.0));
    input.RawValueProcess();
    EXPECT_EQ(counter.count, 1);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::K.Convert(5.0e-3, 0.0), 1e-9);
}

TEST(Thermocouple, ReferenceWithoutReading)
{
    auto* probe = new Impl::CSolidState(9, 1, CCalibration(), Identity(), 1.0, xstl::handle<AInput>(), true);
    Impl::CThermocoupleT input(1, 1, CCalibration(), Identity(), 1.0, xstl::handle<AInput>(probe), true);
    input.RawValueSet(Unit::Millivolts, 1.0, At(1));
    ExpectThrowText<xstl::unavailable>([&] { input.RawValueProcess(); }, "no reading available.");
}

TEST(Thermocouple, UnknownRawUnitKeepsTheEmf)
{
    Impl::CThermocoupleK input(1, 1, CCalibration(), Identity(), 2.0, Probe(9, 0.0), true);
    Feed(input, Unit::Millivolts, 8.0);
    ASSERT_DOUBLE_EQ(input.Get(Unit::Millivolts).first, 4.0);
    // No new emf, and the last one is not divided by the gain again.
    Feed(input, Unit::Ohms, 100.0, 2);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Millivolts).first, 4.0);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::K.Convert(4.0e-3, 0.0), 1e-9);
}

// Where the inverse polynomials end before the reference function does: the
// input classes read the true temperature (exact emf of NIST's reference
// function, reference junction at 0 °C). Type B below 50 °C gives the low
// sentinel, no reading: there the emf does not tell the temperature. At the top of a
// range, the inverse polynomial's own error applies.
struct RangeEndCase {
    std::string name;
    Factory make;
    double millivolts;
    double expected;         // °C
    double tolerance = 0.01; // °C
};

void PrintTo(const RangeEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThermocoupleRangeEnds : public ::testing::TestWithParam<RangeEndCase> {};

TEST_P(ThermocoupleRangeEnds, ReadTheTrueTemperature)
{
    const RangeEndCase& c = GetParam();
    auto input = c.make(CCalibration(), Identity(), 1.0, Probe(9, 0.0));
    Feed(*input, Unit::Millivolts, c.millivolts);
    const double celsius = input->Get(Unit::Celsius).first;
    if (c.expected == Its90::LowSentinel)
        EXPECT_TRUE(std::isnan(celsius)) << celsius;
    else
        EXPECT_NEAR(celsius, c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Types, ThermocoupleRangeEnds,
                         ::testing::Values(RangeEndCase{"T265", Make<Impl::CThermocoupleT>(), -6.248197485785, -265.0},
                                           RangeEndCase{"T250", Make<Impl::CThermocoupleT>(), -6.180433123952, -250.0},
                                           RangeEndCase{"E268", Make<Impl::CThermocoupleE>(), -9.830834807909, -268.0},
                                           RangeEndCase{"N269", Make<Impl::CThermocoupleN>(), -4.344739910813, -269.0},
                                           RangeEndCase{"K270", Make<Impl::CThermocoupleK>(), -6.457737952738, -270.0},
                                           RangeEndCase{"K269", Make<Impl::CThermocoupleK>(), -6.457349244184, -269.5},
                                           RangeEndCase{"B100", Make<Impl::CThermocoupleB>(), 0.033204177955, 100.0},
                                           RangeEndCase{"B150", Make<Impl::CThermocoupleB>(), 0.092061877941, 150.0},
                                           RangeEndCase{"B0", Make<Impl::CThermocoupleB>(), 0.0, Its90::LowSentinel},
                                           RangeEndCase{"E1000", Make<Impl::CThermocoupleE>(), 76.372826454, 1000.0,
                                                        0.02}),
                         [](const auto& info) { return info.param.name; });

// A type T junction at 100 °C against a cold junction at -40 °C: NIST's
// emfs, 4278.8 µV at 100 °C and -1474.7 µV at -40 °C (the -270 to 0 °C
// reference function), exactly.
TEST(Thermocouple, ColdJunctionBelowZero)
{
    constexpr double millivolts = 5.7535104856930355;
    auto input = Make<Impl::CThermocoupleT>()(CCalibration(), Identity(), 1.0, Probe(9, -40.0));
    Feed(*input, Unit::Millivolts, millivolts);
    EXPECT_NEAR(input->Get(Unit::Celsius).first, 100.0, 0.02);

    Impl::CDifferentialThermocoupleT differential(1, 1, CCalibration(), Identity(), 1.0, xstl::handle<AInput>(), true);
    differential.SetFixedRefTemp(-40.0, Unit::Celsius);
    Feed(differential, Unit::Millivolts, millivolts);
    EXPECT_NEAR(differential.Get(Unit::Celsius).first, 140.0, 0.02);
}

// ---------------------------------------------------------------------------
// Custom type: a linear characteristic of 40 µV/°C.

Orvik::Config::Node::CPolynomial Linear(double referenceLow, double referenceHigh, double low, double high)
{
    Orvik::Config::Node::CPolynomial polynomial;
    polynomial.first.code = 22;
    polynomial.first.rangeStart = referenceLow;
    polynomial.first.rangeEnd = referenceHigh;
    polynomial.first.coefficients = {0.0, 40.0};
    polynomial.second.code = 22;
    polynomial.second.rangeStart = low;
    polynomial.second.rangeEnd = high;
    polynomial.second.coefficients = {0.0, 0.025};
    return polynomial;
}

std::unique_ptr<Impl::CThermocoupleI> Custom(const Orvik::Config::Node::CPolynomial& polynomial, short fallback,
                                             double reference)
{
    return std::make_unique<Impl::CThermocoupleI>(1, 1, CCalibration(), Identity(), 1.0, Probe(9, reference), true,
                                                  polynomial, fallback);
}

TEST(ThermocoupleCustom, PolynomialInsideItsLimits)
{
    auto input = Custom(Linear(-50.0, 100.0, -50.0, 500.0), 8, 25.0);
    Feed(*input, Unit::Millivolts, 4.0); // 4000 µV + 1000 µV for the reference
    EXPECT_NEAR(input->Get(Unit::Celsius).first, 125.0, 1e-9);
    EXPECT_FALSE(input->OutOfRangeGet());
    EXPECT_TRUE(input->RangeCheckGet());
    EXPECT_EQ(input->ReferenceRangeGet(), (std::pair<double, double>{-50.0, 100.0}));
    EXPECT_EQ(input->PolynomialRangeGet(), (std::pair<double, double>{-50.0, 500.0}));
    EXPECT_EQ(input->GetReferenceID(), 9);
    EXPECT_EQ(input->FallbackTypeGet(), 8);
}

struct FallbackCase {
    std::string name;
    short code;
    const Its90::Type* type;
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThermocoupleCustomFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ThermocoupleCustomFallback, OutsideTheLimitsConvertsAsTheStandardType)
{
    const FallbackCase& c = GetParam();
    // Reference outside the first polynomial's limits.
    auto cold = Custom(Linear(-50.0, 20.0, -50.0, 500.0), c.code, 25.0);
    Feed(*cold, Unit::Millivolts, 4.0);
    EXPECT_NEAR(cold->Get(Unit::Celsius).first, c.type->Convert(4.0e-3, 25.0), 1e-9);
    EXPECT_TRUE(cold->OutOfRangeGet());
    // Result outside the second polynomial's limits (125 °C).
    auto hot = Custom(Linear(-50.0, 100.0, -50.0, 100.0), c.code, 25.0);
    Feed(*hot, Unit::Millivolts, 4.0);
    EXPECT_NEAR(hot->Get(Unit::Celsius).first, c.type->Convert(4.0e-3, 25.0), 1e-9);
    EXPECT_TRUE(hot->OutOfRangeGet());
    // The flag is cleared by the next conversion that stays inside.
    Feed(*hot, Unit::Millivolts, 1.0, 2); // 50 °C
    EXPECT_NEAR(hot->Get(Unit::Celsius).first, 50.0, 1e-9);
    EXPECT_FALSE(hot->OutOfRangeGet());
}

INSTANTIATE_TEST_SUITE_P(Codes, ThermocoupleCustomFallback,
                         ::testing::Values(FallbackCase{"T", 1, &Its90::T}, FallbackCase{"J", 7, &Its90::J},
                                           FallbackCase{"K", 8, &Its90::K}, FallbackCase{"R", 9, &Its90::R},
                                           FallbackCase{"S", 10, &Its90::S}, FallbackCase{"B", 11, &Its90::B},
                                           FallbackCase{"E", 12, &Its90::E}, FallbackCase{"N", 13, &Its90::N},
                                           FallbackCase{"Unknown", 99, &Its90::T}),
                         [](const auto& info) { return info.param.name; });

TEST(ThermocoupleCustom, EqualReferenceLimitsNeverFallBack)
{
    // Neither the reference (150 °C) nor the result is tested.
    auto input = Custom(Linear(0.0, 0.0, -50.0, 100.0), 8, 150.0);
    EXPECT_FALSE(input->RangeCheckGet());
    Feed(*input, Unit::Millivolts, 4.0);
    EXPECT_NEAR(input->Get(Unit::Celsius).first, 250.0, 1e-9);
    EXPECT_FALSE(input->OutOfRangeGet());
}

TEST(ThermocoupleCustom, WithoutCoefficientsConvertsAsTheStandardType)
{
    auto input = Custom(Orvik::Config::Node::CPolynomial(), 12, 25.0);
    Feed(*input, Unit::Millivolts, 4.0);
    EXPECT_NEAR(input->Get(Unit::Celsius).first, Its90::E.Convert(4.0e-3, 25.0), 1e-9);
    EXPECT_FALSE(input->OutOfRangeGet());
}

TEST(ThermocoupleCustom, CalibrationsApplyOnBothPaths)
{
    auto input = std::make_unique<Impl::CThermocoupleI>(1, 1, Line(2.0, 1.0), Identity(), 1.0, Probe(9, 25.0), true,
                                                        Linear(-50.0, 100.0, -50.0, 500.0), 1);
    Feed(*input, Unit::Millivolts, 4.0);
    EXPECT_NEAR(input->Get(Unit::Celsius).first, 127.0, 1e-9);
    // 500 °C + 2 lies above the result's limit: the fallback, calibrated too.
    Feed(*input, Unit::Millivolts, 19.0, 2);
    EXPECT_TRUE(input->OutOfRangeGet());
    EXPECT_NEAR(input->Get(Unit::Celsius).first, Its90::T.Convert(19.0e-3, 25.0) + 2.0, 1e-9);
}

// Both limit tests are strict: a reference or a result equal to a limit falls
// back; one a step inside converts by the polynomials. The limits are taken
// from the very numbers the tests compare (the probe's reading, the result).
TEST(ThermocoupleCustom, LimitsAreStrict)
{
    const double reference = Probe(9, 25.0)->Get(Unit::Celsius).first;
    auto open = Custom(Linear(0.0, 0.0, 0.0, 0.0), 8, 25.0); // no range check
    Feed(*open, Unit::Millivolts, 4.0);
    const double result = open->Get(Unit::Celsius).first;
    const double fallback = Its90::K.Convert(4.0e-3, reference);
    ASSERT_GT(std::fabs(result - fallback), 1.0);
    for (const LimitCase& c : StrictLimitCases(reference, result)) {
        SCOPED_TRACE(c.what);
        auto input = Custom(Linear(c.firstLow, c.firstHigh, c.secondLow, c.secondHigh), 8, 25.0);
        Feed(*input, Unit::Millivolts, 4.0);
        EXPECT_EQ(input->OutOfRangeGet(), c.fallsBack);
        EXPECT_NEAR(input->Get(Unit::Celsius).first, c.fallsBack ? fallback : result, 1e-9);
    }
}

TEST(ThermocoupleCustom, FallbackReadsTheRangeEndsToo)
{
    // The fallback's own steps (reference table, inverse, last step) reach
    // the solved range ends as the standard input does.
    const auto polynomial = Linear(-50.0, -20.0, -50.0, 500.0); // the reference (0 °C) is outside
    auto t = Custom(polynomial, 1, 0.0);
    Feed(*t, Unit::Millivolts, -6.248197485785);
    EXPECT_NEAR(t->Get(Unit::Celsius).first, -265.0, 0.01);
    auto b = Custom(polynomial, 11, 0.0);
    Feed(*b, Unit::Millivolts, 0.033204177955);
    EXPECT_NEAR(b->Get(Unit::Celsius).first, 100.0, 0.01);
}

} // namespace
