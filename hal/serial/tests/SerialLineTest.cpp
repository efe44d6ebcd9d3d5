// The line rules of the serial instruments on captured text: numbers as atof
// reads them (in the C locale), the generic and Tarvelo line formats, and the
// assembly of bytes into lines with its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "HAL/Serial/SerialLine.h"
#include "qvtest/CommaLocale.h"

namespace {

using Orvik::HAL::Implementation::CLineAssembler;
namespace L = Orvik::HAL::Implementation::SerialLine;

TEST(SerialLine, NumbersAreReadAsAtofReadsThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
    };
    // The longest readable start of the text counts. "1e" has no exponent digits and gives 1,
    // "0xg" gives the 0 before the x, and "-0x.8p1" is -(0.5 * 2). Text without a number gives 0,
    // and a number too large gives infinity.
    const Case cases[] = {
        {"20.5", 20.5},      {"  \t-1.5e1", -15.0}, {"+3", 3.0},     {"20.5 degC", 20.5},   {"7,5", 7.0},
        {".5", 0.5},         {"1e", 1.0},           {"0x1A", 26.0},  {"-0x.8p1", -1.0},     {"0xg", 0.0},
        {"", 0.0},           {"abc", 0.0},          {"--5", 0.0},    {"+-5", 0.0},          {"- 5", 0.0},
        {"1e999", infinity}, {"-1e999", -infinity}, {"1e-999", 0.0}, {"1e99999", infinity}, {"1e-99999", 0.0},
        {"inf", infinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(L::NumberRead(c.text), c.value);
    }
    // NaN is unequal even to itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(L::NumberRead(" nan")));
}

TEST(SerialLine, DecimalCommaLocaleReadsTheSameNumbers)
{
    qvtest::CommaLocaleScope scope;
    if (!scope.system) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup makes one)";
    // Proves that the locale is in force: atof now stops at the point. Without this the checks
    // below could pass under a locale with a decimal point.
    ASSERT_EQ(std::atof("20.5"), 20.0) << "the C library reads with a comma now";
    EXPECT_EQ(L::NumberRead("20.5"), 20.5);
    EXPECT_EQ(L::NumberRead("20,5"), 20.0);
}

TEST(SerialLine, GenericAndTarveloLines)
{
    struct KeyCase {
        const char* line;
        const char* key;
        const char* value;
        std::optional<double> reading;
    };
    // The line is split at its first '=', so "T4=1=2" has the value "1=2", which reads as 1. A
    // line without '=' is all value with an empty key. "O/R" anywhere in the value wins over a
    // number, as in "12 O/R!".
    const KeyCase keyCases[] = {
        {"S/N=123", "S/N", "123", 123.0},
        {"T1=20.5", "T1", "20.5", 20.5},
        {"T2=O/R", "T2", "O/R", L::OverRange},
        {"T3=12 O/R!", "T3", "12 O/R!", L::OverRange},
        {"T4=1=2", "T4", "1=2", 1.0},
        {"S/N =1", "S/N ", "1", 1.0},
        {"-2.5", "", "-2.5", -2.5},
        {"=", "", "", 0.0},
        // Outside numbers are numbers: what is none is no reading.
        {"T5=nan", "T5", "nan", std::nullopt},
        {"T6=-inf", "T6", "-inf", std::nullopt},
        {"T7=1e999", "T7", "1e999", std::nullopt},
        {"T8=1e-999", "T8", "1e-999", 0.0},
    };
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.line);
        const L::KeyValue parts = L::KeyValueSplit(c.line);
        EXPECT_EQ(parts.key, c.key);
        EXPECT_EQ(parts.value, c.value);
        EXPECT_EQ(L::ValueRead(parts.value), c.reading);
    }

    struct PairCase {
        const char* line;
        std::optional<double> a;
        std::optional<double> b;
    };
    // A number that is missing or unreadable is 0.0, while nan and infinity give none. In "1,2,3"
    // the second number ends at the next comma, so the 3 is ignored.
    const PairCase pairCases[] = {
        {"1.5,2.5", 1.5, 2.5},
        {" -1e1 , 3", -10.0, 3.0},
        {"7", 7.0, 0.0},
        {",4", 0.0, 4.0},
        {"1,2,3", 1.0, 2.0},
        {"x,y", 0.0, 0.0},
        {"nan,2.5", std::nullopt, 2.5},
        {"1.5,-inf", 1.5, std::nullopt},
        {"inf", std::nullopt, 0.0},
    };
    for (const PairCase& c : pairCases) {
        SCOPED_TRACE(c.line);
        const L::Pair pair = L::PairRead(c.line);
        EXPECT_EQ(pair.a, c.a);
        EXPECT_EQ(pair.b, c.b);
    }
}

/// The lines (and "dropped" marks) a byte sequence gives.
std::vector<std::string> Lines(CLineAssembler& assembler, const std::string& bytes)
{
    std::vector<std::string> lines;
    for (char byte : bytes) {
        switch (assembler.Feed(byte)) {
        case CLineAssembler::Event::Line:
            // The text is copied at the event, because later bytes go on changing it.
            lines.push_back(assembler.Text());
            break;
        case CLineAssembler::Event::Dropped:
            lines.push_back("<dropped>");
            break;
        case CLineAssembler::Event::None:
            break;
        }
    }
    return lines;
}

TEST(SerialLine, BytesBecomeLines)
{
    const std::string limit(L::LineLimit, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A carriage return reports the line but does not empty it; the line feed does. So "a\rb\r\n"
    // gives "a" and then "ab", and "T1=2\n" vanishes unreported. Past the bound the first extra
    // byte reports the drop, and everything up to the line feed is then ignored, so the z of "yz"
    // gives no second mark.
    const std::vector<Case> cases = {
        {"carriage return and line feed", "S/N=1\r\nT1=2\r\n", {"S/N=1", "T1=2"}},
        {"line feed alone ends nothing", "T1=2\nT2=3\r\n", {"T2=3"}},
        {"a carriage return on an empty line is kept", "\r\r\n", {"\r"}},
        {"the line lasts until the line feed", "a\rb\r\n", {"a", "ab"}},
        {"a line at the bound is kept", limit + "\r\n", {limit}},
        {"one byte more drops it", limit + "yz\r\nT1=2\r\n", {"<dropped>", "T1=2"}},
        {"a dropped line ignores its carriage returns", limit + "y\rT9=9\r\nT1=2\r\n", {"<dropped>", "T1=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new assembler for each case, as text and a drop carry over from one byte to the next.
        CLineAssembler assembler;
        EXPECT_EQ(Lines(assembler, c.bytes), c.lines);
    }

    // Clear forgets a drop in progress.
    CLineAssembler assembler;
    // No line feed follows, so the assembler is still dropping when Clear is called; otherwise
    // "T1=2" would be swallowed as the rest of the long line.
    EXPECT_EQ(Lines(assembler, limit + "y"), std::vector<std::string>{"<dropped>"});
    assembler.Clear();
    EXPECT_EQ(Lines(assembler, "T1=2\r\n"), std::vector<std::string>{"T1=2"});
}

} // namespace
