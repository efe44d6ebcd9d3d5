// Numbers as the programs show and export them: fixed decimals without a
// minus zero, and a double at the 15 digits it holds.
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "qvtest/CommaLocale.h"

namespace {

using Orvik::Text::DoubleText;
using Orvik::Text::FixedText;

constexpr double Infinity = std::numeric_limits<double>::infinity();

TEST(NumberText, FixedDecimalsAndNoMinusBeforeZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {12.345, 1, "12.3"},
        {23.456789, 4, "23.4568"},
        {1234567.0, 0, "1234567"},
        {-0.0001, 3, "0.000"},
        {-0.0005, 3, "-0.001"}, // -0.0005 is stored as a little more than 0.0005
        {-0.0004999, 3, "0.000"},
        {-0.0, 3, "0.000"},
        {-0.0, 0, "0"},
        {-0.4, 0, "0"},
        {-0.6, 0, "-1"},
        {-1e-20, 2, "0.00"},
        {-1.5, 1, "-1.5"},
        {-10.0, 2, "-10.00"},
        {0.1, 20, "0.10000000000000000555"},
        {2.5, -3, "2"},                                // below 0 decimals: none
        {1.0, 99, "1.000000000000000000000000000000"}, // 30 at most
        {-1.5e20, 2, "-150000000000000000000.00"},
        {Infinity, 2, ""},
        {-Infinity, 2, ""},
        {std::nan(""), 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
    // The largest double, whole, with the most decimals.
    EXPECT_EQ(FixedText(-std::numeric_limits<double>::max(), 99).size(), 1u + 309 + 1 + 30);
}

TEST(NumberText, ADoubleAtTheDigitsItHolds)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        // What arithmetic leaves beyond 15 digits goes.
        {0.08489999999999999, "0.0849"},
        {0.023483333333333335, "0.0234833333333333"},
        {0.1 + 0.2, "0.3"},
        {7.0 / 60.0, "0.116666666666667"},
        {-1.0 / 3.0, "-0.333333333333333"},
        // Whole numbers stay whole, up to 15 digits.
        {12.0, "12"},
        {-7.0, "-7"},
        {100000.0, "100000"},
        {123456789012345.0, "123456789012345"},
        {25569.5, "25569.5"},
        // Beyond, an exponent, as for small values.
        {1e15, "1e+15"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {1e300, "1e+300"},
        {0.0001, "0.0001"},
        {0.00011574074074074075, "0.000115740740740741"},
        {1e-7, "1e-07"},
        {-2.5e-300, "-2.5e-300"},
        {-1e-20, "-1e-20"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
        // Zero has no sign.
        {0.0, "0"},
        {-0.0, "0"},
        {Infinity, "inf"},
        {-Infinity, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleText(c.value), c.text) << c.text;
}

TEST(NumberText, TheUsersLocaleChangesNothing)
{
    qvtest::CommaLocaleScope german;
    EXPECT_EQ(FixedText(-1234.5678, 2), "-1234.57");
    EXPECT_EQ(DoubleText(1234.5678), "1234.5678");
}

} // namespace
