/*
 * Pins the byte layout of a CManager block: blocks are written to string streams, compared with
 * hand-built bytes, read back, and damaged on purpose. A block is a 2-byte id, a length-prefixed
 * text, four counted tables of entries and a length-prefixed image, with the numbers in
 * little-endian order. The bytes carry no mark of the extended form, so whoever reads a block must
 * already know how it was written. Failures in both directions have to surface as xstl::io_error.
 */
#include "HAL/Config.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xstl/exceptions.h"

namespace {

using Orvik::HAL::Config::AD201ProbeDescriptor;
using Orvik::HAL::Config::CManager;

// Every test that writes through here also checks that the count returned by Write, the bytes in
// the stream and SizeGet agree.
std::string Written(const CManager& block)
{
    std::ostringstream out;
    const unsigned moved = block.Write(out);
    EXPECT_EQ(moved, out.str().size());
    EXPECT_EQ(moved, block.SizeGet());
    return out.str();
}

// Taking int lets a list hold values such as 0xF0, which would be a narrowing error in a list of
// signed char.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Id 0x0102 and key 0x0304 each have two different bytes, so a swapped byte order shows up in the
// comparison.
CManager OneEntry(bool extended)
{
    CManager block(0x0102);
    block.extended = extended;
    block.analogInputs[0x0304] = AD201ProbeDescriptor{5, 6, 1.0, -2.0};
    return block;
}

TEST(HalConfig, DefaultBlockIsTwentySixZeroBytes)
{
    CManager block;
    EXPECT_FALSE(block.extended);
    // 2 bytes of id, 4 of text length, 4 x 4 of table counts and 4 of image length make 26.
    EXPECT_EQ(Written(block), std::string(26, '\0'));
}

TEST(HalConfig, EntriesAreByteExactInBothForms)
{
    // key, channel, subchannel, value 1.0, then secondValue -2.0 when extended
    const std::string entry = Bytes({0x04, 0x03, 0x05, 0x00, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    // In -2.0 only the top byte, 0xC0, is not zero, and little-endian order puts it last.
    const std::string second = Bytes({0, 0, 0, 0, 0, 0, 0x00, 0xC0});
    const std::string head = Bytes({0x02, 0x01, 0, 0, 0, 0, 1, 0, 0, 0});
    const std::string tail(16, '\0'); // three empty tables, empty image

    const std::string plain = Written(OneEntry(false));
    // The 26 bytes of an empty block plus one 14-byte entry; the extended form adds one 8-byte
    // double to the entry, hence 48 below.
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(plain, head + entry + tail);

    const std::string extended = Written(OneEntry(true));
    EXPECT_EQ(extended.size(), 48u);
    EXPECT_EQ(extended, head + entry + second + tail);
}

TEST(HalConfig, ReadBackRestoresEverything)
{
    CManager block = OneEntry(true);
    // The explicit length keeps the zero byte inside the text; without it the string would end
    // after "probe".
    block.text = std::string("probe\0text", 10);
    block.parameters = {'\x01', '\0', '\xFF'};
    block.digitalOutputs[7] = AD201ProbeDescriptor{1, 2, 3.5, 4.5};

    std::istringstream in(Written(block));
    CManager back;
    EXPECT_EQ(back.Read(in, true), block.SizeGet());
    EXPECT_TRUE(back.extended);
    EXPECT_EQ(back, block);
    // Text and image need checks of their own, because the comparison of whole blocks leaves them
    // out.
    EXPECT_EQ(back.text, block.text);
    EXPECT_EQ(back.parameters, block.parameters);
    EXPECT_EQ(back.analogInputs.at(0x0304).secondValue, -2.0);
    EXPECT_EQ(back.digitalOutputs.at(7).secondValue, 4.5);

    std::istringstream plain(Written(OneEntry(false)));
    CManager notExtended;
    notExtended.Read(plain, false);
    // The plain form does not carry the second value, so the -2.0 of the source block comes back
    // as 0.0.
    EXPECT_EQ(notExtended.analogInputs.at(0x0304).secondValue, 0.0);
}

TEST(HalConfig, WrongExtendedFlagMisalignsTheBlock)
{
    // secondValue's bytes 00.. C0 are taken as the next counts: the third
    // table claims 0xC0000000 entries, far beyond the data.
    std::istringstream in(Written(OneEntry(true)));
    CManager back;
    EXPECT_THROW(back.Read(in, false), xstl::io_error);
}

TEST(HalConfig, EqualityIgnoresSecondValueTextAndImage)
{
    CManager a = OneEntry(true);
    CManager b = OneEntry(false);
    b.analogInputs[0x0304].secondValue = 99.0;
    b.text = "other";
    b.parameters = {'x'};
    // The two blocks also differ in their extended flag, so equality must ignore that as well.
    EXPECT_EQ(a, b);

    struct Change {
        const char* what;
        void (*apply)(CManager&);
    };
    const Change changes[] = {
        {"id", [](CManager& m) { m.id = 9; }},
        {"key",
         [](CManager& m) {
             // The entry keeps its contents and only its key moves from 0x0304 to 0x0305, so the
             // comparison must look at keys too.
             m.analogInputs = {{0x0305, m.analogInputs.begin()->second}};
         }},
        {"channel", [](CManager& m) { m.analogInputs.begin()->second.channel = 9; }},
        {"subchannel", [](CManager& m) { m.analogInputs.begin()->second.subchannel = 9; }},
        {"value", [](CManager& m) { m.analogInputs.begin()->second.value = 9.0; }},
        {"table", [](CManager& m) { m.digitalInputs[1] = {}; }},
    };
    for (const Change& c : changes) {
        CManager changed = a;
        c.apply(changed);
        EXPECT_FALSE(changed == a) << c.what;
    }
}

TEST(HalConfig, RepeatedKeyKeepsTheLaterEntryAndReadMerges)
{
    std::string bytes = Bytes({0, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    bytes += Bytes({7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bytes += Bytes({7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bytes += std::string(16, '\0');
    std::istringstream in(bytes);
    CManager block;
    // Key 8 does not occur in the bytes and must survive the read. Key 7 occurs twice, with
    // channels 1 and 2, and the second replaces the first, which leaves two entries.
    block.analogInputs[8] = AD201ProbeDescriptor{9, 9, 9.0, 9.0};
    EXPECT_EQ(block.Read(in, false), bytes.size());
    ASSERT_EQ(block.analogInputs.size(), 2u) << "entries already there are merged with";
    EXPECT_EQ(block.analogInputs.at(7).channel, 2);
}

TEST(HalConfig, DamagedBlocksAreIoErrorsWithoutHugeAllocations)
{
    const std::string good = Written(OneEntry(false));
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeText = good;
    // The text length sits at offset 2, after the id, and the first table's count at offset 6,
    // after the empty text.
    hugeText.replace(2, 4, Bytes({0xFF, 0xFF, 0xFF, 0x7F}));
    std::string hugeTable = good;
    hugeTable.replace(6, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    std::string hugeImage = good;
    hugeImage.replace(good.size() - 4, 4, Bytes({0x00, 0x00, 0x00, 0xF0}));
    // Cutting at 20 leaves 10 of the entry's 14 bytes; dropping the last 2 bytes leaves half of
    // the image length.
    const Case cases[] = {
        {"empty", ""},
        {"cut in the id", good.substr(0, 1)},
        {"cut in an entry", good.substr(0, 20)},
        {"cut before the image length", good.substr(0, good.size() - 2)},
        {"text length beyond the data", hugeText},
        {"table count beyond the data", hugeTable},
        {"image length beyond the data", hugeImage},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        CManager block;
        EXPECT_THROW(block.Read(in, false), xstl::io_error) << c.what;
        EXPECT_EQ(in.exceptions(), std::ios_base::goodbit) << c.what << ": the caller's mask is restored";
    }
}

TEST(HalConfig, WriteFailureIsIoError)
{
    std::ostringstream out;
    // The stream is bad before the first byte, so Write has to report a state it did not cause
    // itself.
    out.setstate(std::ios_base::badbit);
    EXPECT_THROW(OneEntry(false).Write(out), xstl::io_error);
    EXPECT_EQ(out.exceptions(), std::ios_base::goodbit) << "the caller's mask is restored";
}

} // namespace
