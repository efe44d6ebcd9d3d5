/*
 * Checks unit names, plausible ranges and conversions, then the tests that depend on an input's
 * class or its polynomials, and the profile names the monitor shares with the hardware layer. Most
 * cases sit in tables that a loop runs through both directions or both modes of a function.
 * Refusals are compared by exception text, so rewording a message breaks a test. The profile tests
 * write through CProfile while a CTempProfile is alive and then read back by another route. The
 * custom thermocouples are built without a reference input, which lets the last test reach the
 * path that throws.
 */
#include "Shell/Units.h"

#include <gtest/gtest.h>

#include "HAL/HostServices.h"
#include "HAL/RecordingHost.h"
#include "HAL/Serial/SerialPort.h"
#include "Shell/QtHost.h"
#include "input/DifferentialThermocouple.h"
#include "input/Thermocouple.h"
#include "input/ThermocoupleI.h"
#include "Profile/Profile.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"
#include "qvtest/ThrownText.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Unit::Type;

TEST(Units, Names)
{
    struct Case {
        int code;
        const char* full;
        const char* symbol;
    };
    // The last two codes have no name. 256 is there because its low byte is 0: a code cut down to
    // one byte would come out as "Boolean" instead of "<invalid>".
    const Case cases[] = {
        {0, "Boolean", "T/F"},
        {1, "Celsius", "°C"},
        {2, "Fahrenheit", "°F"},
        {3, "Kelvin", "°K"},
        {4, "Milliamps", "mA"},
        {5, "Millivolts", "mV"},
        {6, "Ohms", "Ohms"},
        {7, "Percent", "%"},
        {8, "Rankine", "°R"},
        {9, "Volts", "V"},
        {10, "<invalid>", "<invalid>"},
        {256, "<invalid>", "<invalid>"},
    };
    for (const Case& c : cases) {
        const auto units = static_cast<Type>(c.code);
        EXPECT_EQ(UnitName(units, true), c.full) << c.code;
        EXPECT_EQ(UnitName(units, false), c.symbol) << c.code;
        // Only codes 0 to 9 can make the round trip, since UnitFromName throws for "<invalid>".
        // "Ohms" is both the full name and the symbol, so both lookups compare the same text.
        if (c.code <= 9) {
            EXPECT_EQ(UnitFromName(c.full), units);
            EXPECT_EQ(UnitFromName(c.symbol), units);
        }
    }
    // The literal is split because C is a hexadecimal digit: written as one piece, the escape
    // would take it in and no longer mean the byte 0xB0 followed by a letter.
    EXPECT_EQ(UnitFromName("\xB0"
                           "C"),
              Orvik::Unit::Celsius)
        << "the old single-byte degree sign";
    EXPECT_EQ(UnitFromName("\xB0"
                           "R"),
              Orvik::Unit::Rankine);
    // Near misses: wrong case, a temperature letter without its degree sign, and empty text.
    // "None" is refused too, as that code has no entry in the name table.
    for (const char* refused : {"None", "MilliAmps", "milliamps", "C", "K", "celsius", ""})
        EXPECT_EQ(qvtest::ThrownText<xstl::unavailable>([&] { UnitFromName(refused); }),
                  std::string("Couldn't resolve units alias '") + refused + "'");
}

TEST(Units, Ranges)
{
    struct Case {
        int code;
        double value;
        bool valid;
    };
    // Temperature limits are themselves refused, so the cases sit on a limit and 0.01 inside it:
    // 1820 °C fails and 1819.99 passes. Percent includes its ends, so 110 and -10 pass and 110.01
    // fails. Boolean takes just 0 and 1, Ohms starts at 0, and the remaining codes, None among
    // them, accept even -1e9.
    const Case cases[] = {
        {1, 1819.99, true}, {1, 1820, false},    {1, -273.15, false}, {1, -273.14, true}, {2, 2501.6, false},
        {2, 2501.5, true},  {2, -459.67, false}, {3, 0, false},       {3, 1645.14, true}, {3, 1645.15, false},
        {6, 0, true},       {6, -0.01, false},   {7, 110, true},      {7, -10, true},     {7, 110.01, false},
        {8, 0, false},      {8, 2961.26, true},  {8, 2961.27, false}, {0, 0.5, false},    {0, 0, true},
        {0, 1, true},       {5, -1e9, true},     {4, 1e9, true},      {9, -5, true},      {10, -1e9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitValueInRange(static_cast<Type>(c.code), c.value), c.valid) << c.code << " " << c.value;
}

TEST(Units, ConversionsGoThroughKelvin)
{
    // (32 + 459.67) / 1.8 is 273.15 only up to rounding, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(UnitToKelvin(Orvik::Unit::Fahrenheit, 32), 273.15, 1e-9);
    EXPECT_DOUBLE_EQ(UnitFromKelvin(Orvik::Unit::Rankine, 100), 180);
    EXPECT_DOUBLE_EQ(UnitToKelvin(Orvik::Unit::Celsius, 0), 273.15);
    EXPECT_DOUBLE_EQ(UnitFromKelvin(Orvik::Unit::Celsius, 273.15), 0);
    // The two calls chained are an absolute conversion: 100 °C is 373.15 K, and 373.15 * 1.8 -
    // 459.67 gives 212 °F.
    EXPECT_NEAR(UnitFromKelvin(Orvik::Unit::Fahrenheit, UnitToKelvin(Orvik::Unit::Celsius, 100)), 212, 1e-9);
    EXPECT_DOUBLE_EQ(UnitToKelvin(Orvik::Unit::Rankine, 180), 100);
    // Units without a conversion of their own come back bit for bit, so exact equality is right
    // here. Neither function reports that Millivolts or Ohms is not a temperature; UnitConvert
    // does that.
    for (Type other : {Orvik::Unit::Kelvin, Orvik::Unit::Millivolts, Orvik::Unit::Ohms}) {
        EXPECT_EQ(UnitToKelvin(other, 12.5), 12.5);
        EXPECT_EQ(UnitFromKelvin(other, 12.5), 12.5);
    }
}

TEST(Units, DifferencesConvertByTheSizeOfTheDegree)
{
    using Orvik::Unit::Celsius, Orvik::Unit::Fahrenheit, Orvik::Unit::Kelvin, Orvik::Unit::Rankine;
    struct Case {
        Type from;
        Type to;
        double value;
        double absolute;
        double difference;
    };
    // The same number gives two answers when the zeros of the scales differ: 10 °C is 50 °F as a
    // reading (283.15 * 1.8 - 459.67) but 18 °F as a difference (10 * 1.8). Rankine and Kelvin
    // share their zero, so 18 gives 10 either way. Celsius to Celsius must return -5 untouched in
    // both modes.
    const Case cases[] = {
        {Celsius, Fahrenheit, 10, 50, 18},     {Fahrenheit, Celsius, 18, -7.777777777777778, 10},
        {Celsius, Kelvin, 10, 283.15, 10},     {Kelvin, Celsius, 10, -263.15, 10},
        {Fahrenheit, Rankine, 18, 477.67, 18}, {Rankine, Kelvin, 18, 10, 10},
        {Kelvin, Fahrenheit, 10, -441.67, 18}, {Celsius, Celsius, -5, -5, -5},
    };
    for (const Case& c : cases) {
        // An empty result makes value() throw, so a pair wrongly taken as not convertible fails
        // the test as well.
        EXPECT_NEAR(UnitConvert(c.from, c.to, c.value, false).value(), c.absolute, 1e-9) << c.from << " " << c.to;
        EXPECT_NEAR(UnitConvert(c.from, c.to, c.value, true).value(), c.difference, 1e-9) << c.from << " " << c.to;
    }
    // Other quantities do not convert; a unit stays itself.
    EXPECT_FALSE(UnitConvert(Celsius, Orvik::Unit::Millivolts, 1, false));
    // Volts and millivolts measure the same quantity, yet no scaling between them is offered; only
    // temperatures convert.
    EXPECT_FALSE(UnitConvert(Orvik::Unit::Volts, Orvik::Unit::Millivolts, 1, true));
    EXPECT_EQ(UnitConvert(Orvik::Unit::Ohms, Orvik::Unit::Ohms, 12.5, false), 12.5);

    for (int code = 0; code <= 10; ++code) {
        const auto units = static_cast<Type>(code);
        EXPECT_EQ(UnitIsTemperature(units),
                  units == Celsius || units == Fahrenheit || units == Kelvin || units == Rankine)
            << code;
    }
    // A difference is plausible within the span of its unit's range.
    EXPECT_FALSE(UnitValueInRange(Kelvin, -5));
    EXPECT_TRUE(UnitDifferenceInRange(Kelvin, -5));
    // The Celsius span is 1820 + 273.15 = 2093.15, its ends excluded, so -2093.14 is the last step
    // inside and 2093.15 is already out. For Fahrenheit the span is 2961.27.
    EXPECT_TRUE(UnitDifferenceInRange(Celsius, -2093.14));
    EXPECT_FALSE(UnitDifferenceInRange(Celsius, 2093.15));
    EXPECT_FALSE(UnitDifferenceInRange(Fahrenheit, 25125));
    EXPECT_TRUE(UnitDifferenceInRange(Orvik::Unit::Millivolts, 25125));
    // Percent has no span of its own: a difference is held to the ordinary -10 to 110, which 111
    // exceeds.
    EXPECT_FALSE(UnitDifferenceInRange(Orvik::Unit::Percent, 111));
}

TEST(Units, OnlyADifferentialThermocoupleReadsDifferences)
{
    // Both inputs are of type K and are held through the same base handle, so only the class of
    // the object can tell them apart.
    const xstl::handle<Orvik::IO::AInput> differential(new Orvik::Input::Implementation::CDifferentialThermocoupleK(
        1, 1, Orvik::IO::CCalibration(), Orvik::IO::CCalibration(), 1.0, {}, true));
    const xstl::handle<Orvik::IO::AInput> thermocouple(new Orvik::Input::Implementation::CThermocoupleK(
        3, 1, Orvik::IO::CCalibration(), Orvik::IO::CCalibration(), 1.0, {}, true));
    EXPECT_TRUE(UnitsAreDifferences(*differential));
    EXPECT_FALSE(UnitsAreDifferences(*thermocouple));
}

TEST(Units, SetsAndTheProfileDefault)
{
    using S = std::set<Type>;
    // The result is what both sets share. An empty intersection is an exception, not an empty set,
    // as the next two checks show.
    EXPECT_EQ(
        UnitsCompatible(S{Orvik::Unit::Celsius, Orvik::Unit::Kelvin}, S{Orvik::Unit::Kelvin, Orvik::Unit::Millivolts}),
        S{Orvik::Unit::Kelvin});
    EXPECT_EQ(
        qvtest::ThrownText<xstl::unavailable>([] { UnitsCompatible(S{Orvik::Unit::Celsius}, S{Orvik::Unit::Volts}); }),
        "compatible units not available");
    EXPECT_EQ(qvtest::ThrownText<xstl::unavailable>([] { UnitsCompatible(UnitsAll(), S{Orvik::Unit::Boolean}); }),
              "compatible units not available");
    EXPECT_EQ(UnitsAll().size(), 9u);
    EXPECT_FALSE(UnitsAll().contains(Orvik::Unit::Boolean));
    EXPECT_FALSE(UnitsAll().contains(Orvik::Unit::None));

    qvtest::Application();
    qvtest::CTempProfile profile;
    // With nothing stored the answer is 1, Celsius. After 8 is written the same call must give 8,
    // so the setting cannot be remembered from the first read.
    EXPECT_EQ(DefUnitsProfileGet(), 1);
    Orvik::Profile::CProfile().IntegerSet("Settings", "DefUnits", 8);
    EXPECT_EQ(DefUnitsProfileGet(), 8);
}

TEST(Profile, TheHardwareLayerReadsTheSameNames)
{
    // The characters are compared, not the pointers. If a name differed between the layers, one
    // would look up an entry that the other never writes.
    EXPECT_STREQ(Orvik::Profile::Settings, Orvik::HAL::Host::Profile::Settings);
    EXPECT_STREQ(Orvik::Profile::ComPort, Orvik::HAL::Host::Profile::ComPort);
    EXPECT_STREQ(Orvik::Profile::OffsetValues, Orvik::HAL::Host::Profile::OffsetValues);
    EXPECT_STREQ(Orvik::Profile::IpAddress401, Orvik::HAL::Host::Profile::IpAddress401);
    EXPECT_STREQ(Orvik::Profile::Ports, Orvik::HAL::Host::Profile::Ports);
}

// A port's device file set in the monitor's profile reaches the hardware
// layer through the program's host.
TEST(Profile, PortsReachTheHardwareLayer)
{
    qvtest::Application();
    qvtest::CTempProfile profile;
    // The port checks below mean nothing unless this entry was stored, so a failure ends the test
    // here.
    ASSERT_TRUE(Orvik::Profile::CProfile().TextSet(Orvik::Profile::Ports, "COM2", "/dev/ttyUSB0"));
    Orvik::HAL::Host::CHostScope scope(std::make_shared<CQtHost>());
    EXPECT_EQ(Orvik::HAL::Implementation::CSerialPort::PathGet(2), "/dev/ttyUSB0");
    // COM1 has no entry, so its path is the default, whose number is one lower than the port's.
    EXPECT_EQ(Orvik::HAL::Implementation::CSerialPort::PathGet(1), "/dev/ttyS0");
}

} // namespace

namespace {

using Orvik::Config::Node::CPolynomial;
using Orvik::Input::Implementation::CThermocoupleI;

// Builds a thermocouple with two polynomials and an empty reference handle. The arguments set the
// first polynomial's range, which is the reference range; the second's fixed 0 to 100 is the range
// that PolynomialRangeExceeded tests in Celsius. Equal arguments leave the reference range empty
// and switch range checking off.
std::unique_ptr<CThermocoupleI> CustomThermocouple(double referenceLow, double referenceHigh)
{
    CPolynomial polynomial;
    polynomial.first = {22, referenceLow, referenceHigh, {0.0, 40.0}};
    polynomial.second = {22, 0.0, 100.0, {0.0, 0.025}};
    return std::make_unique<CThermocoupleI>(9, 1, Orvik::IO::CCalibration(), Orvik::IO::CCalibration(), 1.0,
                                            xstl::handle<Orvik::IO::AInput>(), true, polynomial, 8);
}

TEST(Units, CustomThermocoupleRanges)
{
    // Range checking off (the reference range is empty): never outside.
    const auto unchecked = CustomThermocouple(0.0, 0.0);
    // 500 lies far beyond the 0 to 100 range and there is no reference, yet both calls answer
    // false: the switch is looked at before anything else.
    EXPECT_FALSE(PolynomialRangeExceeded(*unchecked, Orvik::Unit::Celsius, 500.0));
    EXPECT_FALSE(ReferenceOutOfRange(*unchecked));

    const auto checked = CustomThermocouple(-10.0, 50.0);
    struct Case {
        Type units;
        double value;
        bool exceeded;
    };
    // Each temperature is brought to Celsius first: 373.15 K is 100, on the limit and so exceeded,
    // while 323.15 K and 122 °F are both 50 and inside. 50 mV is compared as the plain number 50.
    for (const Case& c : {Case{Orvik::Unit::Celsius, 50.0, false}, Case{Orvik::Unit::Celsius, 100.0, true},
                          Case{Orvik::Unit::Celsius, 0.0, true}, Case{Orvik::Unit::Kelvin, 373.15, true},
                          Case{Orvik::Unit::Kelvin, 323.15, false}, Case{Orvik::Unit::Fahrenheit, 122.0, false},
                          Case{Orvik::Unit::Rankine, 1000.0, true}, Case{Orvik::Unit::Millivolts, 50.0, false}})
        EXPECT_EQ(PolynomialRangeExceeded(*checked, c.units, c.value), c.exceeded) << c.units << " " << c.value;
    EXPECT_FALSE(ReferenceAvailable(*checked));
    // With checking on, a missing reference is an exception and not a false answer.
    EXPECT_EQ(qvtest::ThrownText<xstl::unavailable>([&] { ReferenceOutOfRange(*checked); }), "reference");
}

} // namespace
