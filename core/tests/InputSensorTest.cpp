// Conversions of the voltage, resistance, thermistor, solid-state, humidity
// and serial inputs.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "qvtest/InputTestSupport.h"
#include "input/Percent.h"
#include "input/RHTemp.h"
#include "input/Resistor.h"
#include "input/SerialInput.h"
#include "input/SerialInputRes.h"
#include "input/SolidState.h"
#include "input/Thermistor.h"
#include "input/VoltMeter.h"

namespace {

using namespace InputTest;
namespace Impl = Orvik::Input::Implementation;

// A default-constructed handle stands for "no reference input". The tests pass it wherever an
// input has to convert its reading alone.
const xstl::handle<AInput> none;

// 500 mV is 0.5 V, and the gain of 2 brings it to 0.25 V. The conversion calibration Line(5.0,
// 5.0) is there as a trap: if it were applied, its offset would show in both answers.
TEST(InputVoltMeter, DividesByTheGain)
{
    Impl::CVoltMeter meter(1, 1, Line(5.0, 5.0), Identity(), 2.0, none, true);
    Feed(meter, Unit::Millivolts, 500.0);
    // No calibration at all, not even the conversion one.
    EXPECT_DOUBLE_EQ(meter.Get(Unit::Volts).first, 0.25);
    EXPECT_DOUBLE_EQ(meter.Get(Unit::Millivolts).first, 250.0);
}

// The voltage across the resistor gives the current through it: 2 V over the calibrated 1000 ohms
// is 0.002 A, or 2 mA. One fed voltage thus has to answer in volts, milliamps and ohms
// consistently.
TEST(InputResistor, CurrentAndResistanceFromTheVoltage)
{
    Impl::CResistor resistor(1, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true);
    Feed(resistor, Unit::Volts, 2.0);
    EXPECT_DOUBLE_EQ(resistor.Get(Unit::Milliamps).first, 2.0);
    EXPECT_DOUBLE_EQ(resistor.Get(Unit::Ohms).first, 1000.0);
    EXPECT_DOUBLE_EQ(resistor.Get(Unit::Millivolts).first, 2000.0);

    // A resistance from the device is taken as it is.
    Feed(resistor, Unit::Ohms, 470.0);
    EXPECT_EQ(resistor.Get(Unit::Ohms).first, 470.0);
    // The earlier 2 V and 2 mA must not survive a reading in ohms. A resistance alone tells
    // neither voltage nor current, so both answer zero.
    EXPECT_EQ(resistor.Get(Unit::Volts).first, 0.0);
    EXPECT_EQ(resistor.Get(Unit::Milliamps).first, 0.0);
}

// At 0 V the current is 0 mA too, and resistance as the quotient of the two would be 0/0, which is
// NaN. The input has to answer 0 ohms instead, and the reading still counts as valid: its snapshot
// has the full 24 bytes.
TEST(InputResistor, ZeroVoltsReadsZeroOhmsNotNaN)
{
    Impl::CResistor resistor(1, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true);
    Feed(resistor, Unit::Volts, 0.0);
    EXPECT_EQ(resistor.Get(Unit::Milliamps).first, 0.0);
    EXPECT_EQ(resistor.Get(Unit::Ohms).first, 0.0);
    EXPECT_EQ(resistor.IntrinsicGet().size(), 24u);
}

// The thermistor's calibration yields 1/T in reciprocal kelvin, not T, so the input has to invert
// the result. A constant calibration makes the outcome independent of the voltage fed.
TEST(InputThermistor, CalibrationGivesTheReciprocalTemperature)
{
    // A calibration result of 0 has no usable reciprocal. The temperature must then be NaN and the
    // snapshot empty, rather than holding an infinity or 0 K.
    Impl::CThermistor zero(1, 1, Constant(0.0), Identity(), 1.0, none, true);
    Feed(zero, Unit::Volts, 1.0);
    EXPECT_TRUE(std::isnan(zero.Get(Unit::Kelvin).first)) << "0 K is no reading";
    EXPECT_TRUE(zero.IntrinsicGet().empty());

    // 1/300 inverts to 300 K, which is 300 - 273.15 = 26.85 °C, 26.85 × 1.8 + 32 = 80.33 °F and
    // 300 × 1.8 = 540 °R.
    Impl::CThermistor thermistor(1, 1, Constant(1.0 / 300.0), Identity(), 1.0, none, true);
    Feed(thermistor, Unit::Volts, 1.0);
    EXPECT_NEAR(thermistor.Get(Unit::Kelvin).first, 300.0, 1e-9);
    EXPECT_NEAR(thermistor.Get(Unit::Celsius).first, 26.85, 1e-9);
    EXPECT_NEAR(thermistor.Get(Unit::Fahrenheit).first, 80.33, 0.005);
    EXPECT_NEAR(thermistor.Get(Unit::Rankine).first, 540.0, 1e-9);
    EXPECT_NEAR(thermistor.Get(Unit::ConversionCalibrated).first, 300.0, 1e-9);
    EXPECT_EQ(thermistor.Get(Unit::Ohms).first, 0.0); // no reference: no resistance
}

TEST(InputThermistor, SteinhartHartWithAReferenceCurrent)
{
    // The classic 10 kΩ NTC: 1/T = a + b ln R + d (ln R)³.
    const CCalibration steinhartHart({{0.0, {1.129148e-3, 2.34125e-4, 0.0, 8.76741e-8}}}, true);
    // The reference: 0.1 mA through a 1 kΩ resistor.
    auto* resistor = new Impl::CResistor(2, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true);
    // The typed pointer is kept beside the handle so that the test can go on feeding the reference
    // after handing it over. The test itself never deletes it.
    xstl::handle<AInput> reference(resistor);
    Feed(*resistor, Unit::Millivolts, 100.0);

    Impl::CThermistor thermistor(1, 1, steinhartHart, Identity(), 1.0, reference, true);
    Feed(thermistor, Unit::Volts, 1.0);
    // 100 mV over 1000 ohms is 0.1 mA. The same current through the thermistor at 1 V means 1 /
    // 0.0001 = 10000 ohms.
    EXPECT_NEAR(thermistor.Get(Unit::Ohms).first, 10000.0, 1e-6);
    // With ln 10000 = 9.2103 the terms are 0.001129 + 0.002156 + 0.0000685 = 0.003354, whose
    // reciprocal is about 298.15 K. The calibration's zero coefficient is the missing (ln R)²
    // term.
    EXPECT_NEAR(thermistor.Get(Unit::Kelvin).first, 298.15, 0.01);
    EXPECT_EQ(thermistor.GetReferenceID(), 2);
}

// A reference that has no reading yet is a temporary condition, so the conversion throws without
// notifying watchers and without losing the raw value.
TEST(InputThermistor, ReferenceWithoutReadingFailsTheConversion)
{
    auto* resistor = new Impl::CResistor(2, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true);
    xstl::handle<AInput> reference(resistor);
    ValueCounter counter;
    Impl::CThermistor thermistor(1, 1, Constant(1.0 / 300.0), Identity(), 1.0, reference, true);
    counter.Watch(thermistor);
    // Setting and processing are called separately here, so that the exception is pinned on the
    // processing step.
    thermistor.RawValueSet(Unit::Volts, 1.0, At(1));
    ExpectThrowText<xstl::unavailable>([&] { thermistor.RawValueProcess(); }, "reading");
    EXPECT_EQ(counter.count, 0);
    // Still pending: once the reference has a reading the same one converts.
    Feed(*resistor, Unit::Millivolts, 100.0);
    // No new raw value is set before this call. The count of 1 and the 300 K below can only come
    // from the reading left pending by the failed attempt.
    thermistor.RawValueProcess();
    EXPECT_EQ(counter.count, 1);
    EXPECT_NEAR(thermistor.Get(Unit::Kelvin).first, 300.0, 1e-9);
}

// Without a usable resistance (no excitation current, or a resistance that is
// not positive) or with a calibration that gives no number, a thermistor has
// no reading: its temperature is not a number, kept by no snapshot; what it
// measured (volts, ohms) stays a number.
TEST(InputThermistor, NoUsableResistanceGivesNoReading)
{
    const CCalibration steinhartHart({{0.0, {1.129148e-3, 2.34125e-4, 0.0, 8.76741e-8}}}, true);
    auto* resistor = new Impl::CResistor(2, 1, Line(0.0, 1000.0), Identity(), 1.0, none, true);
    xstl::handle<AInput> reference(resistor);
    struct Case {
        const char* what;
        double referenceMillivolts; // 0 mV: 0 mA through the reference
        double volts;
        // Without a reference there is no resistance to compute, and the calibration works on the
        // voltage itself. The last case therefore takes the logarithm of -1 V.
        bool withReference;
    };
    // The cases break the conversion at different places: 0 mA makes the resistance a division by
    // zero, -1 V at 0.1 mA gives -10000 ohms, and 0 V gives 0 ohms, whose logarithm is not finite.
    const Case cases[] = {
        {"no current, a voltage", 0.0, 1.0, true},
        {"no current, no voltage", 0.0, 0.0, true},
        {"negative resistance", 100.0, -1.0, true},
        {"zero resistance", 100.0, 0.0, true},
        {"logarithm of a negative voltage", 100.0, -1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one reference, so it is fed anew before each. The thermistor is built
        // fresh and carries nothing over from the case before.
        Feed(*resistor, Unit::Millivolts, c.referenceMillivolts);
        Impl::CThermistor thermistor(1, 1, steinhartHart, Identity(), 1.0, c.withReference ? reference : none, true);
        Feed(thermistor, Unit::Volts, c.volts);
        EXPECT_TRUE(thermistor.IntrinsicGet().empty());
        for (Unit::Type units : {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Rankine})
            EXPECT_TRUE(std::isnan(thermistor.Get(units).first)) << units;
        // The ohms have to be finite even for 1 V at 0 mA, where a plain quotient would be
        // infinite.
        for (Unit::Type units : {Unit::Millivolts, Unit::Ohms, Unit::Volts})
            EXPECT_TRUE(std::isfinite(thermistor.Get(units).first)) << units;
    }
    // A usable reading afterwards converts as usual.
    Feed(*resistor, Unit::Millivolts, 100.0);
    Impl::CThermistor thermistor(1, 1, steinhartHart, Identity(), 1.0, reference, true);
    Feed(thermistor, Unit::Volts, 1.0);
    EXPECT_NEAR(thermistor.Get(Unit::Kelvin).first, 298.15, 0.01);
}

TEST(InputTemperature, PlausibilityRangeOfTheSnapshot)
{
    struct Case {
        double kelvin;
        bool kept;
    };
    // The bounds are exclusive at both ends: 1645.15 K and 0 K are dropped while 1645.14 K is
    // kept. NaN needs its own case because it compares false with either bound, so a test for
    // "outside the range" alone would let it through.
    for (const Case c : {Case{1645.15, false}, Case{1645.14, true}, Case{0.0, false}, Case{-5.0, false},
                         Case{std::numeric_limits<double>::quiet_NaN(), false}, Case{300.0, true}}) {
        SCOPED_TRACE(c.kelvin);
        Impl::CThermistor thermistor(1, 1, CCalibration(), Identity(), 1.0, none, true);
        Feed(thermistor, Unit::Kelvin, c.kelvin);
        // An implausible temperature shows as an empty snapshot, not as an exception. The full
        // size differs by class: 24 bytes here, 16 for the solid-state input below.
        EXPECT_EQ(thermistor.IntrinsicGet().size(), c.kept ? 24u : 0u);
        Impl::CSolidState solid(1, 1, CCalibration(), Identity(), 1.0, none, true);
        Feed(solid, Unit::Kelvin, c.kelvin);
        EXPECT_EQ(solid.IntrinsicGet().size(), c.kept ? 16u : 0u);
    }
}

TEST(InputSolidState, KelvinAndVoltage)
{
    Impl::CSolidState solid(1, 1, Line(0.0, 100.0), Line(0.5, 1.0), 2.0, none, true);
    Feed(solid, Unit::Kelvin, 300.0);
    // Kelvin skips the conversion calibration, not the system and user ones.
    EXPECT_NEAR(solid.Get(Unit::Celsius).first, 300.5 - 273.15, 1e-9);
    // A reading in kelvin involves no voltage, so volts answer zero.
    EXPECT_EQ(solid.Get(Unit::Volts).first, 0.0);
    EXPECT_EQ(solid.Get(Unit::ConversionCalibrated).first, 300.0);

    solid.SystemCalibrationSet(Line(1.0, 1.0));
    // The stages apply in order: 3 V × 100 gives 300 K, the system calibration adds 1 for 301 K,
    // and the user calibration adds 0.5 for 301.5 K. Each unit queried below stops at a different
    // stage.
    Feed(solid, Unit::Millivolts, 6000.0); // 3 V at gain 2
    EXPECT_NEAR(solid.Get(Unit::ConversionCalibrated).first, 300.0, 1e-9);
    EXPECT_NEAR(solid.Get(Unit::UserUncalibrated).first, 301.0, 1e-9);
    EXPECT_NEAR(solid.Get(Unit::Kelvin).first, 301.5, 1e-9);
    EXPECT_NEAR(solid.Get(Unit::Millivolts).first, 3000.0, 1e-9);
}

TEST(InputPercent, VoltageOrPercent)
{
    Impl::CPercent humidity(1, 1, CCalibration(), Identity(), 1.0, none, true);
    // With an empty conversion calibration the number of volts passes through as the percentage.
    Feed(humidity, Unit::Volts, 0.5);
    EXPECT_DOUBLE_EQ(humidity.Get(Unit::Percent).first, 0.5);
    EXPECT_DOUBLE_EQ(humidity.Get(Unit::Millivolts).first, 500.0);
    Feed(humidity, Unit::Percent, 45.0);
    EXPECT_EQ(humidity.Get(Unit::Percent).first, 45.0);
    EXPECT_EQ(humidity.Get(Unit::Volts).first, 0.0);
}

TEST(InputPercent, PlausibilityRangeOfTheSnapshot)
{
    struct Case {
        double percent;
        bool kept;
    };
    // Ten points of overshoot are tolerated on either side of 0 to 100 %, and here the bounds
    // themselves are kept, unlike those of the temperature inputs.
    for (const Case c : {Case{110.0, true}, Case{-10.0, true}, Case{110.5, false}, Case{-10.5, false},
                         Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
        SCOPED_TRACE(c.percent);
        Impl::CPercent humidity(1, 1, CCalibration(), Identity(), 1.0, none, true);
        Feed(humidity, Unit::Percent, c.percent);
        EXPECT_EQ(humidity.IntrinsicGet().size(), c.kept ? 24u : 0u);
    }
}

TEST(InputRHTemp, CalibrationGivesCelsius)
{
    Impl::CRHTemp probe(1, 1, Constant(25.0), Identity(), 1.0, none, true);
    Feed(probe, Unit::Volts, 1.2);
    EXPECT_NEAR(probe.Get(Unit::Kelvin).first, 298.15, 1e-9);
    EXPECT_NEAR(probe.Get(Unit::Celsius).first, 25.0, 1e-9);
    // A new user calibration shows from the next conversion on.
    probe.UserCalibrationSet(Line(1.0, 1.0));
    // Changing the calibration does not recompute the stored reading, so the old temperature still
    // answers.
    EXPECT_NEAR(probe.Get(Unit::Kelvin).first, 298.15, 1e-9);
    Feed(probe, Unit::Volts, 1.2, 2);
    EXPECT_NEAR(probe.Get(Unit::Kelvin).first, 299.15, 1e-9);
    // It takes no kelvin.
    probe.RawValueSet(Unit::Kelvin, 300.0, At(3));
    // The unit is refused only when the value is processed; setting it does not throw.
    ExpectThrowText<std::invalid_argument>([&] { probe.RawValueProcess(); }, "Type");
}

TEST(InputRHTemp, PlausibilityRangeOfTheSnapshot)
{
    struct Case {
        double celsius;
        bool kept;
    };
    // -273.15 °C is exactly 0 K and is dropped. 1400 °C is 1673.15 K, beyond the upper limit.
    for (const Case c : {Case{25.0, true}, Case{-273.15, false}, Case{-300.0, false}, Case{1400.0, false}}) {
        SCOPED_TRACE(c.celsius);
        Impl::CRHTemp probe(1, 1, Constant(c.celsius), Identity(), 1.0, none, true);
        Feed(probe, Unit::Volts, 1.0);
        EXPECT_EQ(probe.IntrinsicGet().size(), c.kept ? 16u : 0u);
    }
}

TEST(InputSerialInput, TemperatureUnits)
{
    // The gain of 4 must leave no trace in the results, since the device sends finished
    // temperatures and not voltages.
    Impl::CSerialInput serial(1, 1, CCalibration(), Identity(), 4.0, none, true);
    Feed(serial, Unit::Fahrenheit, 77.0);
    EXPECT_NEAR(serial.Get(Unit::Kelvin).first, 298.15, 1e-9);
    EXPECT_NEAR(serial.Get(Unit::Celsius).first, 25.0, 1e-9);
    Feed(serial, Unit::Rankine, 540.0);
    EXPECT_NEAR(serial.Get(Unit::Kelvin).first, 300.0, 1e-9);
    Feed(serial, Unit::Celsius, 20.0);
    EXPECT_NEAR(serial.Get(Unit::Kelvin).first, 293.15, 1e-9);
    // 5/9 is multiplied as the double 0.5555555555555556, not divided as 1.8:
    // readings where the two differ in the last bit.
    Feed(serial, Unit::Rankine, 600.0);
    EXPECT_EQ(serial.Get(Unit::Kelvin).first, 333.33333333333337); // 600 / 1.8 is 333.3333333333333
    Feed(serial, Unit::Fahrenheit, 1.0);
    EXPECT_EQ(serial.Get(Unit::Kelvin).first, 255.9277777777778); // 460.67 / 1.8 is 255.92777777777778
    Feed(serial, Unit::Celsius, 20.0);
    // The raw reading travels in the snapshot but no unit answers it.
    const xstl::memento snapshot = serial.IntrinsicGet();
    double raw = 0.0;
    // The raw value occupies the first bytes of the snapshot, still in the unit it was fed in:
    // 20.0, not 293.15. Changing that layout breaks this check.
    std::memcpy(&raw, snapshot.data(), sizeof raw);
    EXPECT_EQ(raw, 20.0);
    ExpectThrowText<std::invalid_argument>([&] { serial.Get(Unit::Volts); }, "Type");

    Impl::CSerialInput doubled(1, 1, Line(0.0, 2.0), Identity(), 1.0, none, true);
    Feed(doubled, Unit::Kelvin, 300.0);
    EXPECT_EQ(doubled.Get(Unit::Kelvin).first, 300.0); // no calibration for kelvin
    Feed(doubled, Unit::Celsius, 10.0);
    // The calibration works on the Celsius value: 10 °C doubles to 20 °C. Doubling 283.15 K
    // instead would give 293.15 °C.
    EXPECT_NEAR(doubled.Get(Unit::Celsius).first, 20.0, 1e-9);
}

TEST(InputSerialInputRes, OhmsOnly)
{
    // Both calibrations and the gain are chosen so that applying any of them would alter the
    // value, yet 1234.5 ohms has to come back exactly.
    Impl::CSerialInputRes serial(1, 1, Line(1.0, 2.0), Line(1.0, 2.0), 3.0, none, true);
    Feed(serial, Unit::Ohms, 1234.5);
    EXPECT_EQ(serial.Get(Unit::Ohms).first, 1234.5);
    ExpectThrowText<std::invalid_argument>([&] { serial.Get(Unit::UserUncalibrated); }, "Type");
    ExpectThrowText<std::invalid_argument>([&] { serial.Get(Unit::ConversionCalibrated); }, "Type");
}

} // namespace
