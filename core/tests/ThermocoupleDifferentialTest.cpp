// Differential thermocouples: the difference against a fixed temperature or
// a probe, the reference operations, snapshots and the custom type.
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "input/DifferentialThermocouple.h"
#include "input/DifferentialThermocoupleI.h"
#include "input/Its90.h"

namespace {

using namespace InputTest;
namespace Impl = Orvik::Input::Implementation;
namespace Its90 = Orvik::Input::Its90;

const xstl::handle<AInput> none;

// Millivolts of a type K junction at `t` against one at `reference`.
double KMillivolts(double t, double reference)
{
    return Its90::ReferenceK(t) - Its90::ReferenceK(reference);
}

TEST(ThermocoupleDifferential, FixedReferenceOperations)
{
    Impl::CDifferentialThermocoupleK input(1, 1, CCalibration(), Identity(), 1.0, none, true);
    EXPECT_TRUE(input.IsUsingFixedRefTemp());
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Celsius), 0.0);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Kelvin), 273.15);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Fahrenheit), 31.999999999999943);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Rankine), 273.15 * 1.8);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Millivolts), -1000000.0);

    input.SetFixedRefTemp(300.0, Unit::Kelvin);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Celsius), 26.850000000000023);
    input.SetFixedRefTemp(5.0, Unit::Volts); // ignored, without error
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Celsius), 26.850000000000023);
    input.SetFixedRefTemp(32.0, Unit::Fahrenheit);
    EXPECT_NEAR(input.GetFixedRefTemp(Unit::Celsius), 5.7e-14, 0.1e-14);
    input.SetFixedRefTemp(491.67, Unit::Rankine);
    EXPECT_NEAR(input.GetFixedRefTemp(Unit::Celsius), 0.0, 1e-12);
    // 5/9 is multiplied as the double 0.5555555555555556, not divided as 1.8:
    // values where the two differ in the last bit.
    input.SetFixedRefTemp(600.0, Unit::Rankine);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Celsius), 60.183333333333394); // by 1.8: 60.18333333333334
    input.SetFixedRefTemp(1.0, Unit::Fahrenheit);
    EXPECT_EQ(input.GetFixedRefTemp(Unit::Celsius), -17.22222222222217); // by 1.8: -17.2222222222222
    input.SetFixedRefTemp(-40.0, Unit::Celsius);
    EXPECT_NEAR(input.GetFixedRefTemp(Unit::Fahrenheit), -40.0, 1e-12);

    input.UseFixedRefTemp(false);
    EXPECT_FALSE(input.IsUsingFixedRefTemp());
    for (Unit::Type units : {Unit::Celsius, Unit::Volts, Unit::None})
        for (double value : {-1e9, 0.0, 1e9})
            EXPECT_FALSE(input.IsOutOfRange(units, value));
}

TEST(ThermocoupleDifferential, AgainstAFixedTemperatureAndAProbe)
{
    ValueCounter counter;
    Impl::CDifferentialThermocoupleK input(1, 1, CCalibration(), Identity(), 1.0, none, true);
    counter.Watch(input);
    Feed(input, Unit::Millivolts, 0.0);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 0.0, 0.001);

    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, KMillivolts(100.0, 25.0), 2);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 75.0, 0.002);

    // Probe mode without a probe: the next conversion fails.
    input.UseFixedRefTemp(false);
    input.RawValueSet(Unit::Millivolts, KMillivolts(100.0, 25.0), At(3));
    ExpectThrowText<xstl::unavailable>([&] { input.RawValueProcess(); }, "reference");
    EXPECT_EQ(counter.count, 2);

    xstl::handle<AInput> probe = Probe(9, 25.0);
    input.SetRefProbe(probe);
    EXPECT_EQ(input.GetReferenceID(), 9);
    input.RawValueProcess();
    EXPECT_EQ(counter.count, 3);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 75.0, 0.002);

    // A probe is used only in probe mode.
    input.SetFixedRefTemp(100.0, Unit::Celsius);
    input.UseFixedRefTemp(true);
    Feed(input, Unit::Millivolts, 0.0, 4);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 0.0, 0.002);
}

TEST(ThermocoupleDifferential, DifferenceInEveryUnit)
{
    // A constant conversion calibration: the difference is 10.
    Impl::CDifferentialThermocoupleT input(1, 1, Constant(10.0), Identity(), 1.0, none, true);
    input.SystemCalibrationSet(Line(1.0, 1.0));
    Feed(input, Unit::Volts, 2.0e-3);
    EXPECT_EQ(input.Get(Unit::ConversionCalibrated).first, 10.0);
    EXPECT_EQ(input.Get(Unit::UserUncalibrated).first, 11.0);
    EXPECT_EQ(input.Get(Unit::Celsius).first, 11.0);
    EXPECT_EQ(input.Get(Unit::Kelvin).first, 11.0);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Fahrenheit).first, 19.8);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Rankine).first, 19.8);
    EXPECT_DOUBLE_EQ(input.Get(Unit::Millivolts).first, 2.0);
    EXPECT_EQ(input.Get(Unit::Volts).first, 2.0e-3);
    for (Unit::Type units : {Unit::Boolean, Unit::Milliamps, Unit::Ohms, Unit::Percent, Unit::None})
        ExpectThrowText<std::invalid_argument>([&] { input.Get(units); }, "Type");
}

// Above the type's range the high sentinel stands as the difference; below
// it (an open or broken thermocouple) there is no reading, and no snapshot.
TEST(ThermocoupleDifferential, SentinelIsTheDifferenceOrNoReading)
{
    for (double reference : {0.0, 25.0, -40.0}) {
        SCOPED_TRACE(reference);
        Impl::CDifferentialThermocoupleK input(1, 1, CCalibration(), CCalibration(), 1.0, none, true);
        input.SetFixedRefTemp(reference, Unit::Celsius);
        Feed(input, Unit::Millivolts, 60.0);
        EXPECT_EQ(input.Get(Unit::ConversionCalibrated).first, 50000.0);
        EXPECT_EQ(input.Get(Unit::Celsius).first, 50000.0);
        EXPECT_EQ(input.IntrinsicGet().size(), 16u);
        Feed(input, Unit::Millivolts, -10.0);
        EXPECT_TRUE(std::isnan(input.Get(Unit::ConversionCalibrated).first));
        EXPECT_TRUE(std::isnan(input.Get(Unit::Celsius).first));
        EXPECT_TRUE(input.IntrinsicGet().empty());
    }
    // J tests its estimate, T its emf, as in the standard conversion.
    Impl::CDifferentialThermocoupleJ j(1, 1, CCalibration(), CCalibration(), 1.0, none, true);
    Feed(j, Unit::Millivolts, 80.0);
    EXPECT_EQ(j.Get(Unit::Celsius).first, 50000.0);
    Impl::CDifferentialThermocoupleT t(1, 1, CCalibration(), CCalibration(), 1.0, none, true);
    Feed(t, Unit::Millivolts, -7.0);
    EXPECT_TRUE(std::isnan(t.Get(Unit::Celsius).first));
}

TEST(ThermocoupleDifferential, Snapshots)
{
    Impl::CDifferentialThermocoupleK input(1, 1, CCalibration(), Identity(), 1.0, none, true);
    Feed(input, Unit::Millivolts, KMillivolts(50.0, 0.0), 1);
    const xstl::memento snapshot = input.IntrinsicGet();
    ASSERT_EQ(snapshot.size(), 16u);
    Feed(input, Unit::Millivolts, KMillivolts(80.0, 0.0), 2);
    EXPECT_NEAR(input.Get(snapshot, Unit::Fahrenheit).first, 90.0, 0.005);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 80.0, 0.002);
    ExpectThrowText<std::invalid_argument>([&] { input.Get(snapshot, Unit::Ohms); }, "Type");
    ExpectThrowText<xstl::bad_checksum>([&] { input.Get(xstl::memento(), Unit::Celsius); }, "memento");
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 80.0, 0.002);
}

TEST(ThermocoupleDifferential, CopySharesTheProbeNotTheReadings)
{
    xstl::handle<AInput> probe = Probe(9, 25.0);
    Impl::CDifferentialThermocoupleK source(1, 3, CCalibration(), Identity(), 2.0, probe, true);
    source.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(source, Unit::Millivolts, 2.0 * KMillivolts(100.0, 25.0));
    ASSERT_EQ(probe.use_count(), 2);

    Impl::CDifferentialThermocoupleK copy(source);
    EXPECT_EQ(probe.use_count(), 3);
    EXPECT_EQ(copy.GetReferenceID(), 9);
    EXPECT_EQ(copy.GainGet(), 2.0);
    EXPECT_EQ(copy.GetFixedRefTemp(Unit::Celsius), 25.0);
    EXPECT_TRUE(copy.Available());
    EXPECT_EQ(copy.Get(Unit::Celsius), source.Get(Unit::Celsius));

    Feed(copy, Unit::Millivolts, 0.0, 2);
    EXPECT_NEAR(copy.Get(Unit::Celsius).first, 0.0, 0.002);
    EXPECT_NEAR(source.Get(Unit::Celsius).first, 75.0, 0.002);
}

// ---------------------------------------------------------------------------
// Custom type: a linear characteristic of 40 µV/°C.

Orvik::Config::Node::CPolynomial Linear(double referenceLow, double referenceHigh, double low, double high)
{
    Orvik::Config::Node::CPolynomial polynomial;
    polynomial.first.rangeStart = referenceLow;
    polynomial.first.rangeEnd = referenceHigh;
    polynomial.first.coefficients = {0.0, 40.0};
    polynomial.second.rangeStart = low;
    polynomial.second.rangeEnd = high;
    polynomial.second.coefficients = {0.0, 0.025};
    return polynomial;
}

TEST(ThermocoupleDifferentialCustom, PolynomialAndFallback)
{
    Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), Identity(), 1.0, none, true,
                                           Linear(-50.0, 100.0, -50.0, 500.0), 16);
    EXPECT_TRUE(input.RangeCheckGet());
    EXPECT_EQ(input.ReferenceRangeGet(), (std::pair<double, double>{-50.0, 100.0}));
    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 4.0); // 125 °C against 25 °C
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 100.0, 1e-9);

    // The reference outside the first polynomial's limits: differential K.
    input.SetFixedRefTemp(150.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 4.0, 2);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::K.Convert(4.0e-3, 150.0) - 150.0, 1e-9);

    // The junction outside the second polynomial's limits (25 + 500 °C).
    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 20.0, 3);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::K.Convert(20.0e-3, 25.0) - 25.0, 1e-9);

    // Probe mode reads the probe for the range test too.
    input.UseFixedRefTemp(false);
    input.SetRefProbe(Probe(9, 150.0));
    Feed(input, Unit::Millivolts, 4.0, 4);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::K.Convert(4.0e-3, 150.0) - 150.0, 1e-9);
}

TEST(ThermocoupleDifferentialCustom, RangeCheckFollowsTheSecondPolynomial)
{
    // Equal second limits: no range test at all, even with the reference far out.
    Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), Identity(), 1.0, none, true,
                                           Linear(-50.0, 20.0, 0.0, 0.0), 15);
    EXPECT_FALSE(input.RangeCheckGet());
    input.SetFixedRefTemp(150.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 4.0);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, 100.0, 1e-9);
}

// The limit tests are strict: a reference (the probe's reading) or a junction
// temperature equal to a limit falls back; one a step inside does not.
TEST(ThermocoupleDifferentialCustom, LimitsAreStrict)
{
    const xstl::handle<AInput> probe = Probe(9, 25.0);
    const double reference = probe->Get(Unit::Celsius).first;
    // The junction temperature the second limits are tested on: 40 µV/°C out
    // and 0.025 °C/µV back, from the emf of 4 mV plus the reference's emf.
    const double junction = 0.025 * (4.0 * 0.001 * 1000000.0 + 40.0 * reference);
    const double fallback = Its90::K.Convert(4.0e-3, reference) - reference;
    for (const LimitCase& c : StrictLimitCases(reference, junction)) {
        SCOPED_TRACE(c.what);
        Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), Identity(), 1.0, none, true,
                                               Linear(c.firstLow, c.firstHigh, c.secondLow, c.secondHigh), 16);
        input.UseFixedRefTemp(false);
        input.SetRefProbe(probe);
        Feed(input, Unit::Millivolts, 4.0);
        EXPECT_NEAR(input.Get(Unit::Celsius).first, c.fallsBack ? fallback : junction - reference, 1e-9);
    }
}

TEST(ThermocoupleDifferentialCustom, FallbackSentinelStaysTheSentinel)
{
    Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), CCalibration(), 1.0, none, true,
                                           Linear(-50.0, 100.0, -50.0, 500.0), 16);
    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 60.0);
    EXPECT_EQ(input.Get(Unit::Celsius).first, 50000.0);
}

TEST(ThermocoupleDifferentialCustom, PolynomialResultIsNeverASentinel)
{
    // A junction temperature that equals a sentinel's number, from the
    // polynomial: still a temperature, so the reference is subtracted.
    Orvik::Config::Node::CPolynomial polynomial = Linear(0.0, 0.0, 0.0, 0.0);
    polynomial.second.coefficients = {50000.0};
    Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), CCalibration(), 1.0, none, true, polynomial, 16);
    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 1.0);
    EXPECT_EQ(input.Get(Unit::Celsius).first, 49975.0);
}

TEST(ThermocoupleDifferentialCustom, WithoutCoefficientsAndItsCopy)
{
    Impl::CDifferentialThermocoupleI input(1, 1, CCalibration(), Identity(), 1.0, none, true,
                                           Orvik::Config::Node::CPolynomial(), 14);
    input.SetFixedRefTemp(25.0, Unit::Celsius);
    Feed(input, Unit::Millivolts, 4.0);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::T.Convert(4.0e-3, 25.0) - 25.0, 1e-9);

    Impl::CDifferentialThermocoupleI copy(input);
    EXPECT_EQ(copy.FallbackTypeGet(), 14);
    Feed(copy, Unit::Millivolts, 2.0, 2);
    EXPECT_NEAR(copy.Get(Unit::Celsius).first, Its90::T.Convert(2.0e-3, 25.0) - 25.0, 1e-9);
    EXPECT_NEAR(input.Get(Unit::Celsius).first, Its90::T.Convert(4.0e-3, 25.0) - 25.0, 1e-9);
}

} // namespace
