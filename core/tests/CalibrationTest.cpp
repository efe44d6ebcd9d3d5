/*
 * Checks the calibration polynomial and its stored record: computed values, equality, byte layout,
 * round trips and the refusal of bad counts. The record tests build their bytes with Written,
 * which also checks the reported sizes, and compare the results with the class's own operator==.
 * Each test makes its own calibrations, so they can run in any order.
 */
#include "io/Calibration.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "xstl/exceptions.h"

namespace {

using Orvik::IO::CCalibration;

// Ties three sizes together: what Write returns, what SizeGet predicts and what reached the
// stream. A mismatch is recorded but the bytes are still returned, so the calling test goes on.
std::string Written(const CCalibration& c)
{
    std::ostringstream out;
    EXPECT_EQ(c.Write(out), c.SizeGet());
    EXPECT_EQ(out.str().size(), c.SizeGet());
    return out.str();
}

// ln e is 1 up to rounding, so the logarithmic case below expects 1.5 + 2.0 · 1 = 3.5.
const double e = std::exp(1.0);

TEST(Calibration, Calibrate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        CCalibration calibration;
        double x;
        double expected;
    };
    // The linear case is 1.5 + 2.0 · 10 = 21.5. The cubic one at 2 is 1 - 2 + 0.5 · 4 + 2 · 8 =
    // 17, its terms left written out in ascending powers.
    const Case cases[] = {
        {"empty is the identity", CCalibration(), 12.25, 12.25},
        {"empty keeps NaN", CCalibration(), nan, nan},
        {"linear", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}}), 10.0, 21.5},
        {"logarithmic", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}}, true), e, 3.5},
        {"b^0 is 1 also at 0", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {4.0, 3.0}}}), 0.0, 4.0},
        {"cubic", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.0, -1.0, 0.5, 2.0}}}), 2.0,
         1.0 - 2.0 + 2.0 + 16.0},
        {"no coefficients gives 0", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {}}}), 123.0, 0.0},
        {"only the first segment counts",
         CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}, {5.0, {100.0}}}), 10.0, 21.5},
        {"identity of the factory", CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}}), -7.5, -7.5},
    };
    for (const Case& c : cases) {
        const double got = c.calibration.Calibrate(c.x);
        // Not-a-number is unequal to everything, itself included, so a tolerance check could not
        // pass for it.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.what;
        else
            EXPECT_NEAR(got, c.expected, 1e-12) << c.what;
    }

    // Bit for bit the sum of c(i) · b^i by the library's power function, in
    // that order: stored readings were computed so.
    const CCalibration cubic({{0.0, {0.1, -1.3, 0.7, 2.9}}});
    // The comparison is exact, so a rewrite that rounds differently, such as Horner's scheme, can
    // fail here even though it is mathematically equal.
    for (double x : {0.3, -1.7, 3.0e-3, 1234.5678, nan}) {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i)
            sum += cubic.segments[0].second[i] * std::pow(x, static_cast<double>(i));
        if (std::isnan(x))
            EXPECT_TRUE(std::isnan(cubic.Calibrate(x)));
        else
            EXPECT_EQ(cubic.Calibrate(x), sum) << x;
    }
    EXPECT_EQ(CCalibration({{0.0, {4.0}}}).Calibrate(nan), 4.0); // b^0 is 1, also for NaN

    // Logarithmic at 0 and below: not finite, and no exception.
    const CCalibration logarithmic({{0.0, {1.0, 1.0}}}, true);
    // ln 0 is minus infinity and carries through the sum; ln of -1 is not-a-number.
    EXPECT_FALSE(std::isfinite(logarithmic.Calibrate(0.0)));
    EXPECT_FALSE(std::isfinite(logarithmic.Calibrate(-1.0)));
}

TEST(Calibration, Equality)
{
    const CCalibration base({{0.0, {1.5, 2.0}}});
    EXPECT_EQ(base, CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}}));
    EXPECT_NE(base, CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}}, true)) << "flag";
    EXPECT_NE(base, CCalibration(Orvik::IO::CCalibration::Segments{{1.0, {1.5, 2.0}}})) << "bound";
    // A trailing zero coefficient leaves the polynomial's values alone but still makes the
    // calibration different, since the vectors are compared and not the functions.
    EXPECT_NE(base, CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0, 0.0}}})) << "coefficient count";
    EXPECT_NE(base, CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.5, 2.0}}, {5.0, {9.0}}}))
        << "second segment";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CCalibration withNan({{0.0, {nan}}});
    // Even an object compared with itself is unequal here, so equality cannot confirm a round trip
    // of coefficients that are not numbers.
    EXPECT_NE(withNan, withNan) << "a NaN never equals anything";
}

TEST(Calibration, RecordLayoutAndSize)
{
    EXPECT_EQ(Written(CCalibration()), std::string(3, '\0'));

    const CCalibration c({{-1.0, {1.0, 2.0}}, {2.0, {0.0, 0.5, 0.25}}}, true);
    // The header takes 3 bytes, two coefficients make 10 + 2 · 8 = 26 and three make 10 + 3 · 8 =
    // 34, 63 in all.
    EXPECT_EQ(c.SizeGet(), 3u + 26u + 34u);
    const std::string bytes = Written(c);
    // Stops the test on a short record, because substr throws when its start lies past the end.
    ASSERT_EQ(bytes.size(), 63u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x02\x00", 3));
    // As a double, -1.0 is BFF0 followed by zeros; little-endian order puts F0 BF last.
    EXPECT_EQ(bytes.substr(3, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\xBF", 8)) << "bound -1.0";
    EXPECT_EQ(bytes.substr(11, 2), std::string("\x02\x00", 2));
    // The second segment starts at 3 + 26 = 29, and its coefficient count follows the 8-byte
    // bound.
    EXPECT_EQ(bytes.substr(29 + 8, 2), std::string("\x03\x00", 2));
}

TEST(Calibration, ReadReplacesEverything)
{
    const CCalibration small({{0.5, {7.0}}});
    const CCalibration large({{0.0, {1.0, 2.0}}, {1.0, {3.0}}, {2.0, {4.0, 5.0, 6.0}}}, true);
    struct Case {
        const char* what;
        CCalibration before;
        CCalibration record;
    };
    const Case cases[] = {
        {"default round trip", CCalibration(), CCalibration()},
        {"fewer segments than before", large, small},
        {"more segments than before", small, large},
        {"empty over filled", large, CCalibration()},
    };
    for (const Case& c : cases) {
        const std::string bytes = Written(c.record);
        std::istringstream in(bytes);
        // Starts from another calibration, so segments or a flag left over from before Read would
        // show up in the comparison.
        CCalibration target = c.before;
        EXPECT_EQ(target.Read(in), bytes.size()) << c.what;
        EXPECT_EQ(target, c.record) << c.what;
    }

    std::istringstream flag(std::string("\x07\x00\x00", 3));
    CCalibration anyNonZero;
    anyNonZero.Read(flag);
    EXPECT_TRUE(anyNonZero.logarithmic);
}

TEST(Calibration, DamagedCountsAreIoErrorsAndLeaveTheCalibration)
{
    const CCalibration before({{0.0, {1.0, 2.0}}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first record claims 65535 segments, at least 655350 bytes, with 20 left. In the second,
    // one segment passes the check with 26 bytes left, then 65535 coefficients would need 524280
    // bytes where 16 remain, so Read fails with a segment half read.
    const Case cases[] = {
        {"segment count beyond the data", std::string("\x00\xFF\xFF", 3) + std::string(20, '\0')},
        {"coefficient count beyond the data",
         std::string("\x00\x01\x00", 3) + std::string(8, '\0') + std::string("\xFF\xFF", 2) + std::string(16, '\0')},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        CCalibration target = before;
        EXPECT_THROW(target.Read(in), xstl::io_error) << c.what;
        // Holds because Read fills a local calibration and moves it into place only at the end.
        EXPECT_EQ(target, before) << c.what;
    }
}

TEST(Calibration, CountsThatDoNotFitTheRecordAreRefused)
{
    CCalibration tooMany;
    // One more than 16 bits can hold: cut down, the count would be 0 and the record would read
    // back as the identity.
    tooMany.segments.resize(65536);
    std::ostringstream out;
    EXPECT_THROW(tooMany.Write(out), xstl::io_error);
    EXPECT_TRUE(out.str().empty()) << "nothing is written";

    // A single segment passes the segment limit, so this reaches the separate limit on
    // coefficients. The stream is shared with the first refusal and must still be empty
    // afterwards.
    CCalibration tooLong({{0.0, std::vector<double>(65536, 1.0)}});
    EXPECT_THROW(tooLong.Write(out), xstl::io_error);
    EXPECT_TRUE(out.str().empty());
}

} // namespace
