// The hardware settings file: the reading rule with its clamping, comments and
// the optional fifth value; the writer's exact bytes; both in the C locale
// whatever the program's locale is.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "HAL/Model201/HardwareSettingsFile.h"
#include "qvtest/CommaLocale.h"
#include "TempPath.h"

namespace {

using Orvik::HAL::Implementation::CHardwareSettingsFile;
using Orvik::HAL::Implementation::HardwareSettings;

// The settings baud 0, averaging 8, filter 2, rate 10 and interval 0.5 as the writer must put them
// out, byte for byte. The same text is fed to the reader further down, so a change of layout here
// has to hold for both directions: each value ends at a tab and its comment runs to the end of the
// line.
const char WrittenForm[] = "; Quorvane Hardware Settings\n"
                           "\n"
                           "0\t; Baud rate -- 0 = 9600 bps, 1 = 4800 bps, ..., 5 = 300 bps\n"
                           "8\t; Averaging -- 1, 2, 4, ... 32768 samples per reading\n"
                           "2\t; Filtering -- 0 = 4 Hz, 1 = 40 Hz, 2 = 400 Hz (low freq filter cutoff)\n"
                           "10\t; Scan Rate -- 10 Hz to 1027 Hz\n"
                           "0.5\t; Scan Interval -- Hardware min to Hardware Max (s)\n"
                           "\n";

// Reads the text on top of `start`, which is passed by value, so the caller's settings stay as
// they were. What the reader does not reach comes back with its starting value, except the
// interval, and `count` receives the number of values taken.
HardwareSettings ReadText(const std::string& text, std::size_t* count = nullptr,
                          HardwareSettings start = HardwareSettings{})
{
    std::istringstream in(text);
    const std::size_t n = CHardwareSettingsFile::Read(in, start);
    if (count) *count = n;
    return start;
}

using qvtest::CommaLocaleScope;

TEST(HardwareSettingsFileTest, WriterProducesTheExactBytes)
{
    HardwareSettings settings;
    // Only the rate and the interval are set. The 0, 8 and 2 in the expected text come from the
    // defaults of HardwareSettings, so this test pins those too.
    settings.scanRate = 10.0f;
    settings.scanInterval = 0.5;
    std::ostringstream out;
    CHardwareSettingsFile::Write(out, settings);
    EXPECT_EQ(out.str(), WrittenForm);

    // Default stream formatting: six significant digits.
    settings = {5, 32768, 0, 123.456789f, 1234567.0};
    std::ostringstream other;
    CHardwareSettingsFile::Write(other, settings);
    // 123.456789 is rounded to 123.457, and 1234567 has seven digits, one too many, so it goes to
    // exponent form. The newline before and the tab after make the search match the whole value
    // and not a part of a longer one.
    EXPECT_NE(other.str().find("\n123.457\t; Scan Rate"), std::string::npos) << other.str();
    EXPECT_NE(other.str().find("\n1.23457e+06\t; Scan Interval"), std::string::npos) << other.str();
}

TEST(HardwareSettingsFileTest, WrittenFormReadsBack)
{
    std::size_t count = 0;
    const HardwareSettings read = ReadText(WrittenForm, &count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(read, (HardwareSettings{0, 8, 2, 10.0f, 0.5}));
}

TEST(HardwareSettingsFileTest, ValuesAreClampedToTheirRanges)
{
    struct Case {
        const char* text;
        HardwareSettings expected;
    };
    // Each value goes to the nearer end of its range: in the first case 7 becomes 5, 0 becomes 1,
    // -1 becomes 0 and 2000 becomes 1027. That also holds for integers too large for 32 bits and
    // for rates too large or too small for a float. With four values in the text the interval
    // stays empty.
    const Case cases[] = {
        {"7\t; comment\n0\n-1\n2000\n", {5, 1, 0, 1027.0f, std::nullopt}},
        {"-3 40000 9 5", {0, 32768, 2, 10.0f, std::nullopt}},
        {"99999999999 -99999999999 2 1e40", {5, 1, 2, 1027.0f, std::nullopt}},
        {"+2 +64 +1 +15.5 +0.25", {2, 64, 1, 15.5f, 0.25}},
        {"1 2 1 -1e40 3", {1, 2, 1, 10.0f, 3.0}},
        {"1 2 1 1e-60 3", {1, 2, 1, 10.0f, 3.0}},
        {"1 2 1 1024.9", {1, 2, 1, 1024.9f, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadText(c.text), c.expected) << c.text;
}

TEST(HardwareSettingsFileTest, RatesBeyondADoubleGoToTheBoundTheirSizeIsNearer)
{
    // The digits decide, not the sign of the exponent.
    const std::string digits(400, '7');
    // "0.", these 400 zeros and a 1 make 1e-401. With e50 that is 1e-351, still too small for a
    // double, so the lower bound is due; with e500 it is 1e99, so the upper one is. In the same
    // way 400 sevens with e-5 are about 7.8e394, too large despite the negative exponent.
    const std::string zeros(400, '0');
    struct Case {
        std::string rate;
        float expected;
    };
    const Case cases[] = {
        {digits + "e-5", 1027.0f},
        {digits, 1027.0f},
        {"-" + digits + "e-5", 10.0f},
        {"1e400", 1027.0f},
        {"0." + zeros + "1", 10.0f},
        {"0." + zeros + "1e50", 10.0f},
        {"0." + zeros + "1e500", 1027.0f}, // 1e99: float overflow only
        {"0." + zeros + "1e99999999999999999999999", 1027.0f},
        {"1e-400", 10.0f},
        {"0e99999", 10.0f},
    };
    for (const Case& c : cases) {
        std::size_t count = 0;
        // The 3 behind the rate shows that the reader consumed the whole number: had it stopped
        // inside the digits or the exponent, the interval would be wrong or the count below five.
        const HardwareSettings read = ReadText("1 2 1 " + c.rate + " 3", &count);
        // Just the first 20 characters go into the message, because a rate here can be over 400
        // characters long.
        EXPECT_EQ(read.scanRate, c.expected) << c.rate.substr(0, 20) << "... (" << c.rate.size() << " characters)";
        EXPECT_EQ(count, 5u) << c.rate.substr(0, 20);
    }
}

TEST(HardwareSettingsFileTest, IntervalIsReadAsAFloatAndWidened)
{
    const HardwareSettings read = ReadText("0 8 2 10 0.1");
    ASSERT_TRUE(read.scanInterval);
    // 0.1 has no exact float, so the widened value is about 0.1000000015. The second check makes
    // sure that the difference is really there and the first does not pass by chance.
    EXPECT_EQ(*read.scanInterval, static_cast<double>(0.1f));
    EXPECT_NE(*read.scanInterval, 0.1);
    // Not limited here.
    EXPECT_EQ(ReadText("0 8 2 10 50000").scanInterval, 50000.0);
    // Unlike the rate, the interval passes through unclamped, even when negative. The device
    // compares it with the library's limits when it loads the file.
    EXPECT_EQ(ReadText("0 8 2 10 -4").scanInterval, -4.0);
}

TEST(HardwareSettingsFileTest, CommentsAndBlankLinesMayStandBetweenValues)
{
    // Mixes what a hand-edited file may hold: indented comments, a value behind a tab, a semicolon
    // directly after a digit, and lines ending in a carriage return and newline.
    const char text[] = "; Quorvane Hardware Settings\n\n\n"
                        "; a note\n"
                        "   ;another\n"
                        "\t1\t; Baud\n"
                        "\n\n; more\n"
                        "16 ; Averaging\n"
                        "1;no space before the comment\n"
                        "; x\n"
                        "100.5\n"
                        "\r\n"
                        "2.25\t; interval\r\n";
    EXPECT_EQ(ReadText(text), (HardwareSettings{1, 16, 1, 100.5f, 2.25}));
}

TEST(HardwareSettingsFileTest, ReadingStopsAtTheFirstTextThatIsNotANumber)
{
    // These values differ from the ones in the texts, so a field that was not read shows by
    // keeping its old value. The interval of 9 must be gone in every case, even when nothing was
    // read.
    const HardwareSettings start{3, 64, 1, 50.0f, 9.0};
    struct Case {
        const char* text;
        std::size_t count;
        HardwareSettings expected;
    };
    // In "1 7.5" the averaging takes the 7 and leaves ".5", which is no integer for the filter, so
    // the count is 2. "1e" has no exponent digits and leaves the rate at 50. An interval of 1e99
    // does not fit a float and is refused, whereas a rate of that size would be clamped.
    const Case cases[] = {
        {"", 0, {3, 64, 1, 50.0f, std::nullopt}},
        {"; only a header\n", 0, {3, 64, 1, 50.0f, std::nullopt}},
        {"x 8 2 10 1", 0, {3, 64, 1, 50.0f, std::nullopt}},
        {"1 abc 2 10 1", 1, {1, 64, 1, 50.0f, std::nullopt}},
        // An integer stops before the fraction, which then is not a number.
        {"1 7.5 2 10 1", 2, {1, 7, 1, 50.0f, std::nullopt}},
        {"1 8 2 1e 1", 3, {1, 8, 2, 50.0f, std::nullopt}},
        // Four values: the interval is cleared.
        {"1 8 2 20", 4, {1, 8, 2, 20.0f, std::nullopt}},
        {"1 8 2 20 ; no interval\n", 4, {1, 8, 2, 20.0f, std::nullopt}},
        {"1 8 2 20 soon", 4, {1, 8, 2, 20.0f, std::nullopt}},
        {"1 8 2 20 1e99", 4, {1, 8, 2, 20.0f, std::nullopt}},
    };
    for (const Case& c : cases) {
        std::size_t count = 99;
        EXPECT_EQ(ReadText(c.text, &count, start), c.expected) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(HardwareSettingsFileTest, CommentLineOverTheLimitEndsTheReading)
{
    // The semicolon counts towards the limit and the newline does not: this line has exactly
    // CommentLimit characters, the next one has one more.
    const std::string fits = ";" + std::string(CHardwareSettingsFile::CommentLimit - 1, 'c') + "\n";
    const std::string tooLong = ";" + std::string(CHardwareSettingsFile::CommentLimit, 'c') + "\n";
    std::size_t count = 0;
    ReadText(fits + "1 8 2 10 1", &count);
    EXPECT_EQ(count, 5u);
    ReadText(tooLong + "1 8 2 10 1", &count);
    // The values behind the long comment are well formed, yet none is taken: the reading ends
    // there and does not skip to the next line.
    EXPECT_EQ(count, 0u);
    // The comment behind a value counts the same way.
    const HardwareSettings read = ReadText("1\t" + tooLong + "8 2 10 1", &count);
    EXPECT_EQ(count, 1u);
    // The 1 was taken before its comment was looked at, so it stays although the reading ended.
    EXPECT_EQ(read.baudIndex, 1);
}

TEST(HardwareSettingsFileTest, DecimalCommaLocaleReadsAndWritesTheSameFile)
{
    CommaLocaleScope scope;
    std::ostringstream probe;
    probe << 0.5;
    // Without this check the test would pass just as well in a locale with a decimal point and
    // prove nothing.
    ASSERT_EQ(probe.str(), "0,5") << "the locale is in force";
    if (scope.system) {
        char text[16];
        std::snprintf(text, sizeof text, "%g", 0.5);
        EXPECT_STREQ(text, "0,5") << "the C library's too";
    }

    // 250.5 and 0.75 are exact as floats, so the settings can be compared for equality after the
    // round trip.
    HardwareSettings settings{1, 16, 0, 250.5f, 0.75};
    std::ostringstream out;
    CHardwareSettingsFile::Write(out, settings);
    EXPECT_NE(out.str().find("\n250.5\t"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\n0.75\t"), std::string::npos) << out.str();
    EXPECT_EQ(ReadText(out.str()), settings);
    EXPECT_EQ(ReadText(WrittenForm), (HardwareSettings{0, 8, 2, 10.0f, 0.5}));

    const std::string path = Model201Test::TempPath("locale.qvh");
    ASSERT_TRUE(CHardwareSettingsFile::Save(path, settings));
    // The file stream is also created while the comma locale is in force, so Read has to cope with
    // a stream that carries it.
    std::ifstream in(path);
    HardwareSettings read;
    EXPECT_EQ(CHardwareSettingsFile::Read(in, read), 5u);
    EXPECT_EQ(read, settings);
    std::remove(path.c_str());
}

TEST(HardwareSettingsFileTest, SaveFailsWhereTheFileCannotBeCreated)
{
    // Save does not create the missing folder. It reports the failure by its return value and does
    // not throw.
    EXPECT_FALSE(CHardwareSettingsFile::Save(Model201Test::TempPath("no_such_folder/x.qvh"), HardwareSettings{}));
}

} // namespace
