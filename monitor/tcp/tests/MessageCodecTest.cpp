// The data server's messages apart from any socket: the wire form, requests
// fed in pieces, and requests that must be refused.
#include "Tcp/CMessage.h"
#include "Tcp/CMessageDecoder.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HexBytes.h"

#include "stream/Binary.h"
#include "stream/CStringForm.h"

namespace {

using qvtcptest::Bytes;
using qvtcptest::Hex;

using QuorvaneTCPDataServer::CElement;
using QuorvaneTCPDataServer::CMessage;
using QuorvaneTCPDataServer::CMessageDecoder;
namespace ElementType = QuorvaneTCPDataServer::ElementType;

// Sets the raw bits directly, so a test can pair each type with more bits than it holds and see
// what the encoder cuts off.
CElement Fixed(ElementType::Type type, std::uint64_t bits)
{
    CElement element;
    element.type = type;
    element.bits = bits;
    return element;
}

// A request with one element of every type.
CMessage EveryType()
{
    // The id 1 tells this message from the id 0 message that follows it in the split test.
    CMessage message(1);
    // Types 0 to 9 are the fixed-width ones. They share one bit pattern, so the narrower types
    // depend on the encoder writing only their own width.
    for (std::uint8_t type = 0; type <= 9; ++type)
        message.Add(Fixed(static_cast<ElementType::Type>(type), 0x0102030405060708u));
    message.Add(std::string("Oven"));
    CElement block;
    block.type = ElementType::Buffer;
    // The explicit length keeps the leading zero byte; built from the literal alone, the string
    // would end there and be empty.
    block.bytes = std::string("\0\1\2", 3);
    message.Add(block);
    return message;
}

// Compares the whole wire form: id and count in 4 bytes each, then a type byte before every
// element, numbers with the lowest byte first. So 25.0, whose bits are 0x4039000000000000, ends in
// 39 40.
TEST(MessageCodec, WireFormOfTheServersElements)
{
    CMessage message(CMessage::DataId);
    message.Add(std::uint32_t{7});
    message.Add(std::string("CJ"));
    message.Add(25.0);
    // The literal is split because a C right after \xB0 would be read as another hex digit of the
    // escape.
    message.Add(std::string("\xC2\xB0"
                            "C"));
    EXPECT_EQ(Hex(message.Encode()), "00000000"
                                     "04000000"
                                     "04"
                                     "0700000000000000"
                                     "0A"
                                     "02"
                                     "434A"
                                     "09"
                                     "0000000000003940"
                                     "0A"
                                     "03"
                                     "C2B043");
    EXPECT_EQ(message.UnsignedGet(0), 7u);
    EXPECT_EQ(message.DoubleGet(2), 25.0);
    EXPECT_EQ(message.TextGet(3), "\xC2\xB0"
                                  "C");
    // Element 0 is an unsigned integer, and reading it as a double throws instead of converting.
    // Index 5 lies past the four elements and throws a different exception.
    EXPECT_THROW(message.DoubleGet(0), std::invalid_argument);
    EXPECT_THROW(message.UnsignedGet(5), std::out_of_range);
}

TEST(MessageCodec, FixedFieldsCarryOnlyTheirWidthAndZeros)
{
    // Types 6 and 7 are 4 bytes on the wire, whatever the platform's long is.
    const struct {
        ElementType::Type type;
        const char* field;
    } cases[] = {
        {ElementType::UnsignedChar, "0800000000000000"},  {ElementType::Char, "0800000000000000"},
        {ElementType::UnsignedShort, "0807000000000000"}, {ElementType::Short, "0807000000000000"},
        {ElementType::UnsignedInt, "0807060500000000"},   {ElementType::Int, "0807060500000000"},
        {ElementType::UnsignedLong, "0807060500000000"},  {ElementType::Long, "0807060500000000"},
        {ElementType::Float, "0807060500000000"},         {ElementType::Double, "0807060504030201"},
    };
    for (const auto& c : cases) {
        CMessage message(5);
        message.Add(Fixed(c.type, 0x0102030405060708u));
        const std::string wire = message.Encode();
        // The field starts at byte 9, after 4 bytes of id, 4 of count and 1 of type.
        EXPECT_EQ(Hex(wire.substr(9)), c.field) << int(c.type);

        // Garbage in the unused bytes of a received field is ignored.
        std::string dirty = wire;
        // Overwrites only the padding: for a 4-byte type bytes 13 to 16 of the 17, for a double
        // none.
        for (std::size_t i = 9 + ElementType::ValueWidth(c.type); i < wire.size(); ++i)
            dirty[i] = '\xEE';
        CMessageDecoder decoder;
        decoder.Feed(dirty.data(), dirty.size());
        CMessage read;
        ASSERT_EQ(decoder.Next(read), CMessageDecoder::Result::Message);
        // Encoding writes zeros past the width, so equality with the undamaged wire shows that the
        // garbage neither had the message refused nor reached the value.
        EXPECT_EQ(read.Encode(), wire) << int(c.type);
    }
}

TEST(MessageCodec, CountedTextPrefixAtEachBoundary)
{
    // Lengths to 254 take one byte, 255 to 0xFFFD take FF and two bytes, and from 0xFFFE on FF
    // FFFF and four bytes. 70000 is 0x00011170, hence 70 11 01 00 after the three FF bytes.
    const struct {
        std::size_t length;
        const char* prefix;
    } cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FFFF00"},
        {0xFFFD, "FFFDFF"},
        {0xFFFE, "FFFFFFFEFF0000"},
        {70000, "FFFFFF70110100"},
    };
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        std::ostringstream out;
        // The return value counts prefix and text together: for 255 characters the six hex digits
        // stand for 3 bytes, giving 258.
        EXPECT_EQ(Orvik::Stream::WriteCString(text, out), std::string(c.prefix).size() / 2 + c.length);
        const std::string stored = out.str();
        EXPECT_EQ(Hex(stored.substr(0, std::string(c.prefix).size() / 2)), c.prefix) << c.length;

        std::istringstream in(stored + "tail");
        std::string read;
        Orvik::Stream::ReadCString(read, in);
        EXPECT_EQ(read, text) << c.length;
        EXPECT_EQ(in.get(), 't') << "the reader stops at the text's end";
    }
    // A length past the end is refused before anything is read.
    std::istringstream damaged(Bytes("FF FFFF FFFFFFFF") + "abc");
    // The old content must survive the exception, which shows that the reader checks the claimed
    // length before it touches the target.
    std::string read = "kept";
    EXPECT_THROW(Orvik::Stream::ReadCString(read, damaged), xstl::io_error);
    EXPECT_EQ(read, "kept");
}

TEST(MessageCodec, RequestFedAtEverySplitComesOutWhole)
{
    const CMessage sent = EveryType();
    const std::string wire = sent.Encode();
    // Two messages back to back, split once at every position.
    const std::string stream = wire + CMessage(0).Encode();
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        // A new decoder for each split, so that no bytes left from the previous one can complete a
        // message.
        CMessageDecoder decoder;
        CMessage read;
        decoder.Feed(stream.data(), split);
        std::vector<std::int32_t> ids;
        while (decoder.Next(read) == CMessageDecoder::Result::Message)
            ids.push_back(read.IdGet());
        // The first part ends between messages only at 0, at the end of the first message and at
        // the end of the stream; at any other split a begun message is pending.
        EXPECT_EQ(decoder.InsideMessage(), split != 0 && split != wire.size() && split != stream.size()) << split;
        decoder.Feed(stream.data() + split, stream.size() - split);
        CMessageDecoder::Result result;
        while ((result = decoder.Next(read)) == CMessageDecoder::Result::Message) {
            // No id so far means the first part did not hold the whole first message, so this one
            // must be it. For later splits it was taken above and only its id is checked.
            if (ids.empty()) {
                EXPECT_EQ(read.Encode(), wire) << split;
            }
            ids.push_back(read.IdGet());
        }
        EXPECT_EQ(result, CMessageDecoder::Result::NeedMore);
        EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 0})) << split;
        EXPECT_FALSE(decoder.InsideMessage());
    }
    // Byte by byte.
    CMessageDecoder decoder;
    CMessage read;
    // Stops one byte short, so each step must ask for more; the last byte alone then completes the
    // message.
    for (std::size_t i = 0; i + 1 < wire.size(); ++i) {
        decoder.Feed(wire.data() + i, 1);
        ASSERT_EQ(decoder.Next(read), CMessageDecoder::Result::NeedMore) << i;
    }
    decoder.Feed(wire.data() + wire.size() - 1, 1);
    ASSERT_EQ(decoder.Next(read), CMessageDecoder::Result::Message);
    EXPECT_EQ(read.Encode(), wire);
}

TEST(MessageCodec, ReadFullOfSmallRequestsGivesEachAndTheLimitIsPerMessage)
{
    // One read's worth of 8-byte requests, the last cut: together far past the
    // limit of one message, each of them well inside it.
    const std::string request = CMessage(0).Encode();
    std::string stream;
    for (int i = 0; i < 3 * 8192; ++i)
        stream += request;
    stream += CMessage(1).Encode();
    // Leaves 5 of the last request's 8 bytes in the first feed, so the decoder must keep them
    // after handing out the 24576 whole requests, 196608 bytes in all.
    const std::size_t cut = stream.size() - 3;
    CMessageDecoder decoder;
    CMessage read;
    decoder.Feed(stream.data(), cut);
    int taken = 0;
    CMessageDecoder::Result result;
    while ((result = decoder.Next(read)) == CMessageDecoder::Result::Message) {
        ASSERT_EQ(read.IdGet(), 0);
        ++taken;
    }
    EXPECT_EQ(result, CMessageDecoder::Result::NeedMore);
    EXPECT_EQ(taken, 3 * 8192);
    EXPECT_TRUE(decoder.InsideMessage());
    decoder.Feed(stream.data() + cut, 3);
    ASSERT_EQ(decoder.Next(read), CMessageDecoder::Result::Message);
    EXPECT_EQ(read.IdGet(), 1);
    EXPECT_EQ(decoder.Next(read), CMessageDecoder::Result::NeedMore);
    EXPECT_FALSE(decoder.InsideMessage());
}

// The count 00800000 is 32768 elements; at 2 bytes or more each they need at least 65536 bytes
// besides the header. In the buffer case the text ends at byte 65012, so the 1024 bytes then
// claimed pass 64 KiB.
TEST(MessageCodec, MalformedRequestsAreRefusedOnTheirClaim)
{
    // Each case holds only the bytes up to the claim: the refusal comes before
    // the claimed bytes (which never come) would be awaited or allocated.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative count", Bytes("00000000 FFFFFFFF")},
        {"count that cannot fit", Bytes("00000000 00800000")},
        {"type 12", Bytes("00000000 01000000 0C")},
        {"type 255", Bytes("00000000 01000000 FF")},
        {"text of 4 GiB", Bytes("00000000 01000000 0A FF FFFF FFFFFFFF")},
        {"text past 64 KiB", Bytes("00000000 01000000 0A FF FFFF F5FF0000")},
        {"buffer past 64 KiB after a text that fits",
         Bytes("00000000 02000000 0A FF E8FD") + std::string(65000, 'x') + Bytes("0B 00040000")},
        {"buffer of 4 GiB", Bytes("00000000 01000000 0B FFFFFFFF")},
        {"fixed elements past 64 KiB",
         [] {
             std::string bytes = Bytes("00000000 401F0000"); // 8000 doubles of 9 bytes
             // The count of 8000 could still fit if the elements were short, so it is the elements
             // that pass the limit: 8 + 7280 * 9 is 65528, and the 7281st ends at 65537.
             for (int i = 0; i < 7281; ++i)
                 bytes += Bytes("09 0000000000000000");
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        CMessageDecoder decoder;
        decoder.Feed(c.bytes.data(), c.bytes.size());
        CMessage read;
        EXPECT_EQ(decoder.Next(read), CMessageDecoder::Result::Malformed) << c.what;
        // Asked again without new bytes, the decoder must not resume behind the refused claim as
        // if a new message began there.
        EXPECT_EQ(decoder.Next(read), CMessageDecoder::Result::Malformed) << c.what << ": it stays so";
        EXPECT_FALSE(decoder.InsideMessage()) << c.what;
    }
    // The largest request that fits the limit is taken.
    CMessage largest(0);
    // Takes off the header, the type byte and a 3-byte text prefix. That prefix holds only while
    // the text has 255 to 0xFFFD characters; with a larger limit the size check below would fail
    // first.
    largest.Add(std::string(CMessageDecoder::RequestLimit - 8 - 1 - 3, 'x'));
    const std::string wire = largest.Encode();
    ASSERT_EQ(wire.size(), CMessageDecoder::RequestLimit);
    CMessageDecoder decoder;
    decoder.Feed(wire.data(), wire.size());
    CMessage read;
    EXPECT_EQ(decoder.Next(read), CMessageDecoder::Result::Message);
}

} // namespace
