// Typed numbers: the user's decimal separator or a point, never a grouping
// separator, and the text a dialog shows for typing.
#include "text/TypedNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "qvtest/CommaLocale.h"

namespace {

using Orvik::Text::TypedNumberRead;
using Orvik::Text::TypedNumberText;

TEST(TypedNumber, RealsTakeTheLocalesSeparatorOrAPoint)
{
    struct Case {
        const char* text;
        const char* decimal;
        std::optional<double> value;
    };
    // The separator is passed in, so these rows don't depend on the process's locale. With ",",
    // "1.234,5" becomes "1.234.5"; parsing stops at the second point, short of the end, and gives
    // nullopt. The two-byte separator checks that its leftover byte is erased once the point is in
    // place.
    const Case cases[] = {
        {"25.125", ",", 25.125},
        {"25,125", ",", 25.125},
        {"25.125", ".", 25.125},
        {"25,125", ".", std::nullopt}, // a grouping separator, never taken
        {"1.234,5", ",", std::nullopt},
        {"1,234.5", ".", std::nullopt},
        {"1,2,3", ",", std::nullopt},
        {"1.2.3", ",", std::nullopt},
        {" \t-1,5e3 ", ",", -1500.0},
        {"+7", ".", 7.0},
        {"+-7", ".", std::nullopt},
        {"++7", ".", std::nullopt},
        {".5", ".", 0.5},
        {",5", ",", 0.5},
        {"2\u066B5", "\u066B", 2.5}, // a separator of two bytes
        {"", ".", std::nullopt},
        {"  ", ".", std::nullopt},
        {"-", ".", std::nullopt},
        {"12 5", ".", std::nullopt},
        {"12abc", ".", std::nullopt},
        {"0x10", ".", std::nullopt},
        {"inf", ".", std::nullopt},
        {"nan", ".", std::nullopt},
        {"1e999", ".", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedNumberRead<double>(c.text, c.decimal), c.value) << "'" << c.text << "' with " << c.decimal;
    EXPECT_EQ(TypedNumberRead<float>("3,5", ","), 3.5f);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the range check follows
    // the requested type.
    EXPECT_EQ(TypedNumberRead<float>("1e39", "."), std::nullopt) << "beyond a float";
}

TEST(TypedNumber, IntegersAreDigitsOnly)
{
    // For integers the separator is ignored: only the floating-point branch replaces it.
    EXPECT_EQ(TypedNumberRead<std::int32_t>(" 42 ", ","), 42);
    EXPECT_EQ(TypedNumberRead<std::int32_t>("+42", ","), 42);
    EXPECT_EQ(TypedNumberRead<std::int32_t>("-42", ","), -42);
    // "4,2" stops after the 4, and 2147483648 is one past the largest int32.
    for (const char* refused : {"4,2", "4.2", "1.000", "1,000", "2147483648", "42x", ""})
        EXPECT_EQ(TypedNumberRead<std::int32_t>(refused, ","), std::nullopt) << refused;
    // from_chars takes no minus for an unsigned type, so "-1" is refused and doesn't wrap to
    // 65535.
    EXPECT_EQ(TypedNumberRead<std::uint16_t>("-1", "."), std::nullopt);
    EXPECT_EQ(TypedNumberRead<std::uint16_t>("65536", "."), std::nullopt);
}

TEST(TypedNumber, TheUsersLocaleGivesTheSeparator)
{
    // These checks rely on the C locale a program starts in, so they must precede the scope below.
    EXPECT_EQ(Orvik::Text::DecimalSeparator(), ".");
    EXPECT_EQ(TypedNumberRead<double>("2,5"), std::nullopt);
    EXPECT_EQ(TypedNumberText(25.125, 6), "25.125");
    qvtest::CommaLocaleScope german;
    if (!german.system) GTEST_SKIP() << "no German locale on this system";
    EXPECT_EQ(Orvik::Text::DecimalSeparator(), ",");
    EXPECT_EQ(TypedNumberRead<double>("2,5"), 2.5);
    EXPECT_EQ(TypedNumberRead<double>("2.5"), 2.5);
    EXPECT_EQ(TypedNumberText(25.125, 6), "25,125");
    // Six significant digits; the leading zero doesn't count.
    EXPECT_EQ(TypedNumberText(1.0 / 3.0, 6), "0,333333");
    // General format writes no point here, so there is nothing to replace.
    EXPECT_EQ(TypedNumberText(32.0, 6), "32");
}

} // namespace
