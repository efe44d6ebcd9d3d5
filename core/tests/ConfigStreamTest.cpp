/*
 * Checks the binary stream helpers: fixed-width values, length-prefixed texts and blocks, and the
 * refusal of lengths that exceed the data. Image turns a value into the bytes written for it and
 * Bytes spells out the expected ones; the tests compare the two, or feed such bytes back through
 * the read functions. The streams are in memory. CPipeBuffer supplies a stream whose remaining
 * size comes back as UnknownSize, so that length checks are exercised with and without a known
 * size.
 */
#include "stream/Binary.h"
#include "stream/ExceptionGuard.h"
#include "stream/Limits.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"

namespace {

using namespace Orvik::Stream;
using ConfigSamples::CPipeBuffer;

template <class T> std::string Image(const T& value)
{
    std::ostringstream out;
    EXPECT_EQ(WriteBinary(out, value), sizeof(T));
    return out.str();
}

// Takes ints so that values above 127 can be listed without a narrowing error; the cast keeps the
// low byte, so 0xFF becomes '\xFF'.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

TEST(BinaryStream, FixedWidthValuesAreLittleEndianImages)
{
    EXPECT_EQ(Image(std::uint8_t{0xAB}), Bytes({0xAB}));
    EXPECT_EQ(Image(true), Bytes({0x01}));
    EXPECT_EQ(Image(std::uint16_t{0x1234}), Bytes({0x34, 0x12}));
    EXPECT_EQ(Image(std::int16_t{-2}), Bytes({0xFE, 0xFF}));
    EXPECT_EQ(Image(std::uint32_t{0x12345678}), Bytes({0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Image(std::int64_t{-1}), std::string(8, '\xFF'));
    // 1.0 is 0x3FF0000000000000, so its two non-zero bytes come last; -2.5 is 0xC004000000000000.
    EXPECT_EQ(Image(1.0), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(Image(-2.5), Bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
}

TEST(BinaryStream, ValuesReadBackAndBoolTakesAnyNonZeroByte)
{
    // Eleven bytes: 2 for 0x1234, 8 for the quiet NaN 0x7FF8000000000000 and one flag byte of 2.
    // The fourth read below therefore finds the stream exhausted.
    std::istringstream in(Bytes({0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0x02}));
    std::uint16_t u16 = 0;
    double nan = 0.0;
    bool flag = false;
    EXPECT_EQ(ReadBinary(in, u16), 2u);
    EXPECT_EQ(ReadBinary(in, nan), 8u);
    EXPECT_EQ(ReadBinary(in, flag), 1u);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(flag);

    std::uint32_t untouched = 7;
    EXPECT_EQ(ReadBinary(in, untouched), 4u) << "the count does not depend on the stream";
    EXPECT_EQ(untouched, 7u) << "a short read leaves the value alone";
}

TEST(BinaryStream, TextsAndBlocks)
{
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"", Bytes({0, 0, 0, 0})},
        {"abc", Bytes({3, 0, 0, 0, 'a', 'b', 'c'})},
        {std::string("a\0b", 3), Bytes({3, 0, 0, 0, 'a', 0, 'b'})},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(WriteString(c.text, out), 4 + c.text.size());
        EXPECT_EQ(out.str(), c.stored);
        std::istringstream in(c.stored);
        // Starts non-empty to show that reading replaces the content instead of appending to it.
        std::string back = "previous content";
        EXPECT_EQ(ReadString(back, in), c.stored.size());
        EXPECT_EQ(back, c.text);

        const std::vector<char> block(c.text.begin(), c.text.end());
        std::ostringstream blockOut;
        EXPECT_EQ(WriteBlock(block, blockOut), c.stored.size());
        EXPECT_EQ(blockOut.str(), c.stored);
        std::istringstream blockIn(c.stored);
        std::vector<char> blockBack(100, 'x');
        EXPECT_EQ(ReadBlock(blockBack, blockIn), c.stored.size());
        EXPECT_EQ(blockBack, block);
    }
}

TEST(BinaryStream, LengthBeyondTheDataIsRefusedBeforeAllocating)
{
    const std::string huge = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    std::istringstream seekable(huge);
    std::string text;
    EXPECT_THROW(ReadString(text, seekable), xstl::io_error);

    CPipeBuffer pipe(huge);
    std::istream unseekable(&pipe);
    EXPECT_EQ(BytesLeft(unseekable), UnknownSize);
    EXPECT_THROW(ReadString(text, unseekable), xstl::io_error);

    CPipeBuffer fits(Bytes({2, 0, 0, 0, 'o', 'k'}));
    std::istream fitting(&fits);
    EXPECT_EQ(ReadString(text, fitting), 6u);
    EXPECT_EQ(text, "ok");
}

TEST(BinaryStream, BytesLeftAndRequireBytes)
{
    std::istringstream in("0123456789");
    in.get();
    EXPECT_EQ(BytesLeft(in), 9u);
    EXPECT_EQ(in.tellg(), 1) << "the position is kept";
    EXPECT_NO_THROW(RequireBytes(in, 3, 3));
    // Nine bytes are left: 3 × 3 just fits, 4 × 3 = 12 does not.
    EXPECT_THROW(RequireBytes(in, 4, 3), xstl::io_error);
    // In 32 bits this product would wrap to 1 and pass the check.
    EXPECT_THROW(RequireBytes(in, 0xFFFFFFFFu, 0xFFFFFFFFu), xstl::io_error) << "no overflow";
    // Nine bytes hold four whole elements of two bytes, so the 1000 asked for is cut to 4.
    EXPECT_EQ(ReserveFor(in, 1000, 2), 4u);
}

TEST(BinaryStream, ExceptionGuardRestoresTheMask)
{
    std::istringstream in("");
    {
        CExceptionGuard guard(in);
        std::uint32_t value = 0;
        EXPECT_THROW(ReadBinary(in, value), std::ios_base::failure);
    }
    // The guard gives back the exception mask but does not clear the stream's failure.
    EXPECT_EQ(in.exceptions(), std::ios_base::goodbit);
    EXPECT_TRUE(in.fail());

    // A stream that failed before: the guard throws at once, and the mask is
    // the caller's again.
    EXPECT_THROW(CExceptionGuard{in}, std::ios_base::failure);
    EXPECT_EQ(in.exceptions(), std::ios_base::goodbit);
}

} // namespace
