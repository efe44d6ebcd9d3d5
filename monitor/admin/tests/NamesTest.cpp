/*
 * Checks the texts shown for device types, point implementations and calibration polynomials, and
 * the parsing of typed equations. Coefficients are held constant first but written and typed from
 * the highest power down, so formatting and parsing both reverse the order. Two kinds of output
 * are kept apart: formulas rounded for reading, and equation text precise enough to be parsed back
 * to the same value.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Admin/Equation.h"
#include "Admin/Names.h"
#include "qvtest/CommaLocale.h"

namespace {

using namespace Orvik::Quorvane;

TEST(AdminNames, TablesNameEveryCodeAndRefuseOthers)
{
    const char* hardware[] = {"Simulator",
                              "A/D converter model 201",
                              "Parallel DIO",
                              "A/D converter model 301",
                              "A/D converter model 401",
                              "Serial Instrument",
                              "Tarvelo Serial Instrument"};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(HardwareTypeName(code), hardware[code]);
    // The nearest codes on either side of the valid range 0 to 6.
    for (int code : {-1, 7})
        EXPECT_THROW(HardwareTypeName(code), std::invalid_argument);
    EXPECT_THROW(SpecificationsGet(7), std::invalid_argument);

    EXPECT_EQ(InputImplementationName(4), "Signal");
    EXPECT_EQ(InputImplementationName(22), "ThermocoupleI");
    EXPECT_EQ(InputImplementationName(26), "Serial Input Resistor");
    // Unlike device types, an unknown implementation code yields a placeholder instead of
    // throwing; 26 is the last input code with a name.
    EXPECT_EQ(InputImplementationName(27), "<unknown>");
    EXPECT_EQ(InputImplementationName(-1), "<unknown>");
    EXPECT_EQ(OutputImplementationName(0), "Percent");
    EXPECT_EQ(OutputImplementationName(1), "Negative Logic");
    EXPECT_EQ(OutputImplementationName(2), "<unknown>");

    const auto dio = SpecificationsGet(2);
    EXPECT_EQ(dio.analogInputs, 0u);
    EXPECT_EQ(dio.analogOutputs, 0u);
    EXPECT_EQ(dio.digitalInputs, 4u);
    EXPECT_EQ(dio.digitalOutputs, 8u);
    EXPECT_EQ(SpecificationsGet(1).analogInputs, 6u);
    EXPECT_EQ(SpecificationsGet(0).digitalOutputs, 4u);
}

TEST(AdminNames, PolynomialTextRunsFromTheHighestPower)
{
    EXPECT_EQ(PolynomialText({0.0, 1.0}, "x"), "1x^1 + 0");
    // The variable's text is inserted as given, with the power appended.
    EXPECT_EQ(PolynomialText({0.0, 1.0}, "ln (x)"), "1ln (x)^1 + 0");
    EXPECT_EQ(PolynomialText({1.0, 2.0, 3.0}, "x"), "3x^2 + 2x^1 + 1");
    EXPECT_EQ(PolynomialText({2.5}, "x"), "2.5");
    // Numbers are cut to six significant digits, so this text is for display and cannot restore
    // the coefficients.
    EXPECT_EQ(PolynomialText({1234567.0, 0.1}, "x"), "0.1x^1 + 1.23457e+06");
    EXPECT_EQ(PolynomialText({}, "x"), "<empty>");
}

TEST(AdminEquation, ParsesNumbersUpToTheFirstThatIsNone)
{
    struct Case {
        const char* text;
        std::vector<double> coefficients; // constant first; empty: invalid
    };
    // In a decimal-comma locale the comma is a decimal separator besides the
    // point; a grouping separator never is.
    qvtest::CommaLocaleScope comma;
    // The result reverses the text: "3 2 1" gives {1, 2, 3}. Parsing stops at the first word that
    // is not wholly a number, so "3 abc 4" keeps 3 and drops 4, while "1x" fails at once, leaves
    // no coefficient and is invalid.
    const Case cases[] = {
        {"1 0 ", {0.0, 1.0}},
        {"2.5", {2.5}},
        {"3 abc 4", {3.0}},
        {"3 2 1", {1.0, 2.0, 3.0}},
        {"  -1e3\t+2 ", {2.0, -1000.0}},
        {"", {}},
        {"   ", {}},
        {"2,5", comma.system ? std::vector<double>{2.5} : std::vector<double>{}},
        {"1.234,5 1", {}},
        {"nan", {}},
        {"inf 1", {}},
        {"1x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.coefficients.empty())
            EXPECT_THROW(EquationParse(c.text), InvalidEquation);
        else
            EXPECT_EQ(EquationParse(c.text), c.coefficients);
    }
}

TEST(AdminEquation, TextKeepsEveryBitAndFormulaShowsTheFirstSegment)
{
    using Orvik::IO::CCalibration;
    // The second segment, starting at 5.0, must appear in neither text.
    const CCalibration tenth(CCalibration::Segments{{0.0, {0.1}}, {5.0, {7.0}}});
    // Twenty significant digits, more than the seventeen a double needs to survive the round trip
    // checked next. Each coefficient is followed by a space, the last one too.
    EXPECT_EQ(EquationText(tenth), "0.10000000000000000555 ");
    EXPECT_EQ(EquationParse(EquationText(tenth)), std::vector<double>{0.1});
    // An empty calibration gives empty text, which EquationParse refuses, so this case does not
    // round-trip.
    EXPECT_EQ(EquationText(CCalibration()), "");
    EXPECT_EQ(EquationText(CCalibration(CCalibration::Segments{{0.0, {0.0, 1.0}}})), "1 0 ");

    EXPECT_EQ(FormulaText(tenth), "C(x) = 0.1");
    // The flag after the segments changes the variable from x to ln (x).
    EXPECT_EQ(FormulaText(CCalibration(CCalibration::Segments{{0.0, {0.0, 1.0}}}, true)), "C(x) = 1ln (x)^1 + 0");
    EXPECT_EQ(FormulaText(CCalibration()), "<Invalid>");
    // A segment without coefficients counts as invalid, just like no segment; the "<empty>" of
    // PolynomialText does not come through.
    EXPECT_EQ(FormulaText(CCalibration(CCalibration::Segments{{0.0, {}}})), "<Invalid>");
}

} // namespace
