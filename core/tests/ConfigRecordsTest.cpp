/*
 * Tests the single records of a configuration document: inputs, outputs, hardware and polynomials.
 * Written and ReadBack carry most of the tests; they turn a record into bytes and back, and check
 * on the way that the reported sizes match the stream. Much of the rest concerns codes that pack
 * two facts into one stored number, namely the primary and secondary code of an input and the kind
 * and extended flag of hardware. Such a pair must survive a round trip or be refused when written.
 */
#include "config/Hardware.h"
#include "config/Input.h"
#include "config/Output.h"
#include "config/Polynomial.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"
#include "xstl/exceptions.h"

namespace {

using namespace Orvik::Config;
using ConfigSamples::CBytes;

// Checks three sizes against each other: the count Write returns, the one SizeGet predicts and the
// bytes in the stream. SizeGet has to agree because size fields stand in front of the records in a
// document.
template <class Record> std::string Written(const Record& record)
{
    std::ostringstream out;
    const unsigned moved = record.Write(out);
    EXPECT_EQ(moved, out.str().size());
    EXPECT_EQ(record.SizeGet(), out.str().size());
    return out.str();
}

// The returned count must equal the whole input, so a record that stops early fails here even if
// its fields look right.
template <class Record> Record ReadBack(const std::string& bytes)
{
    std::istringstream in(bytes);
    Record record;
    EXPECT_EQ(record.Read(in), bytes.size());
    return record;
}

// An input record with empty calibrations and name whose stored code is given.
std::string InputWithCode(std::uint16_t code)
{
    return CBytes().u8(0).u16(0).u8(0).u16(0).u16(code).u16(1).u16(2).text("").u8(1).u16(0).u32(0).f64(1.0).data;
}

// Stored codes above 100 split into hundreds and remainder, as 2507 gives 25 and 7. Codes up to
// 100 are the primary code themselves and imply a secondary one: 1 for 22, and the code itself for
// the others listed. 100 therefore stays whole while 101 becomes 1 and 1.
TEST(ConfigRecords, ImplementationCodesSplit)
{
    struct Case {
        std::uint16_t stored;
        short primary;
        short secondary;
        bool needsPolynomials;
    };
    const Case cases[] = {
        {2201, 22, 1, true},    {22, 22, 1, true},  {2507, 25, 7, true},  {7, 7, 7, false},
        {100, 100, 100, false}, {101, 1, 1, false}, {2599, 25, 99, true}, {25, 25, 25, true},
    };
    for (const Case& c : cases) {
        const auto input = ReadBack<Node::CInput>(InputWithCode(c.stored));
        EXPECT_EQ(input.implementation, c.primary) << c.stored;
        EXPECT_EQ(input.secondaryImplementation, c.secondary) << c.stored;
        EXPECT_EQ(input.needsPolynomials, c.needsPolynomials) << c.stored;
        EXPECT_EQ(Node::CInput::getImplementation(static_cast<short>(c.stored)), c.primary);
        EXPECT_EQ(Node::CInput::getSecondaryImplementation(static_cast<short>(c.stored)), c.secondary);
    }
    EXPECT_EQ(Node::CInput::getSecondaryImplementation(9), 9);
}

TEST(ConfigRecords, ImplementationCodesRoundTrip)
{
    // Every stored code a reader can meet comes back as the same pair.
    for (int stored :
         {0, 1, 7, 9, 21, 22, 25, 26, 99, 100, 101, 199, 2200, 2201, 2208, 2222, 2500, 2507, 2599, 32767, -1, -32768}) {
        // The comparison is between the two pairs, not the stored numbers, because several numbers
        // can mean the same pair: 2201 and 22 both give 22/1. The negative values check that the
        // 16-bit code is handled as signed.
        const auto first = ReadBack<Node::CInput>(InputWithCode(static_cast<std::uint16_t>(stored)));
        const auto second = ReadBack<Node::CInput>(Written(first));
        EXPECT_EQ(second.implementation, first.implementation) << stored;
        EXPECT_EQ(second.secondaryImplementation, first.secondaryImplementation) << stored;
    }

    struct Case {
        short primary;
        short secondary;
        short stored;
    };
    // The short form is used when the secondary code is the implied one, as in 22/1. Otherwise the
    // value is primary * 100 + secondary: 22/22 needs 2222, because plain 22 would come back as
    // 22/1.
    const Case cases[] = {
        {7, 7, 7},
        {22, 1, 22},
        {25, 25, 25},
        {25, 7, 2507},
        {22, 8, 2208},
        {22, 22, 2222},
        {100, 100, 100},
        // A new record's secondary 0 is no code of its own: 7 stands alone.
        {7, 0, 7},
    };
    for (const Case& c : cases) {
        Node::CInput input;
        input.implementation = c.primary;
        input.secondaryImplementation = c.secondary;
        EXPECT_EQ(input.StoredCodeGet(), c.stored) << c.primary << "/" << c.secondary;
    }

    // A pair no stored code can carry is refused, not written as another pair.
    Node::CInput impossible;
    impossible.implementation = 150;
    impossible.secondaryImplementation = 150;
    std::ostringstream out;
    EXPECT_THROW(impossible.Write(out), xstl::io_error);
    EXPECT_TRUE(out.str().empty());
}

// Says when the secondary code counts. After 2208 is read and the primary set to 25, the leftover
// 8 must be dropped, giving 25 and not 2508. If the primary keeps its value, the pair that was
// read stays as it is.
TEST(ConfigRecords, PrimaryCodeSetAloneIsStoredAsThatCode)
{
    // The configuration editor sets the primary code only, on a new record or
    // on one read with other codes; the secondary code of the former type
    // must not be stored with the new one.
    const int formerCodes[] = {-1 /* a new record */, 7, 22, 2208, 2222, 2507};
    for (int former : formerCodes) {
        // The -1 here only selects a default-constructed record; it is not used as a stored code.
        // Codes 0 to 26 then cover 22 and 25, which need polynomials, together with their
        // neighbours.
        const Node::CInput made =
            former < 0 ? Node::CInput() : ReadBack<Node::CInput>(InputWithCode(static_cast<std::uint16_t>(former)));
        for (short code = 0; code <= 26; ++code) {
            SCOPED_TRACE("former " + std::to_string(former) + ", code " + std::to_string(code));
            Node::CInput input = made;
            input.implementation = code;
            const bool unchanged = code == made.implementation;

            EXPECT_EQ(CManager::CheckForThermocouplePolynomials({input}), Node::CInput::NeedsPolynomials(code));
            const std::string bytes = Written(input);
            // Two empty calibrations of 3 bytes put the code at offsets 6 and 7, low byte first.
            // Going through uint8_t prevents sign extension: 2507 is 0xCB, 0x09, and a negative
            // 0xCB would fill the upper byte with ones.
            const auto stored = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[6]) |
                                                           static_cast<std::uint8_t>(bytes[7]) << 8);
            // With an unchanged primary the stored number may be a pair such as 2208, so it is
            // compared with the plain code only after a real change.
            if (!unchanged) {
                EXPECT_EQ(stored, code);
            }
            const auto back = ReadBack<Node::CInput>(bytes);
            EXPECT_EQ(back.implementation, code);
            EXPECT_EQ(back.secondaryImplementation,
                      unchanged ? made.secondaryImplementation : Node::CInput::getSecondaryImplementation(code));
            EXPECT_EQ(back.needsPolynomials, Node::CInput::NeedsPolynomials(code));

            // The whole document is written and carries the table exactly when needed.
            CManager doc;
            doc.inputs.push_back(input);
            std::ostringstream body;
            ASSERT_NO_THROW(doc.Write(body));
            CManager read;
            std::istringstream in(body.str());
            ASSERT_NO_THROW(read.Read(in));
            // Reading the whole body checks the reader's side of the same decision: if the table
            // were written without being expected, or the reverse, the sections after the inputs
            // would be misread.
            EXPECT_EQ(read.thermocouplePolynomials, Node::CInput::NeedsPolynomials(code));
            EXPECT_EQ(read.inputs.at(0), back);
        }
    }

    // A secondary code set together with the primary one is kept.
    Node::CInput custom = ReadBack<Node::CInput>(InputWithCode(7));
    // The secondary code moves from 7 to 8 along with the primary, so it is not a leftover and is
    // stored: 22 * 100 + 8 = 2208.
    custom.implementation = 22;
    custom.secondaryImplementation = 8;
    EXPECT_EQ(custom.StoredCodeGet(), 2208);
}

// The last decimal digit is the kind, and a tens digit of 1 marks the extended form. 13 gives 3
// extended, while 23 gives 3 without the flag because its tens digit is 2. The block receives the
// same flag, as it decides how table entries are laid out.
TEST(ConfigRecords, HardwareKindCarriesTheExtendedFlag)
{
    struct Case {
        std::uint16_t stored;
        std::uint16_t kind;
        bool extended;
    };
    const Case cases[] = {{13, 3, true}, {3, 3, false}, {23, 3, false}, {10, 0, true}, {19, 9, true}, {6, 6, false}};
    for (const Case& c : cases) {
        const std::string bytes = CBytes().u16(c.stored).bytes(std::string(26, '\0')).data;
        const auto hardware = ReadBack<Node::CHardware>(bytes);
        EXPECT_EQ(hardware.kind, c.kind) << c.stored;
        EXPECT_EQ(hardware.extended, c.extended) << c.stored;
        EXPECT_EQ(hardware.block.extended, c.extended) << c.stored;
    }
}

TEST(ConfigRecords, HardwareRecordDrivesTheBlockFlag)
{
    Node::CHardware hardware = ConfigSamples::Hardware(4, true, 7);
    hardware.block.analogInputs[1] = {1, 2, 3.0, 4.0};
    hardware.block.extended = false; // stale: the record's flag decides
    const std::string bytes = Written(hardware);
    // 2 bytes of kind, 26 of block without entries and 22 for one extended analog entry make 50.
    // The plain entry further down takes 14, the difference being the 8 bytes of secondValue.
    EXPECT_EQ(bytes.size(), 2u + 26u + 22u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x0E\x00", 2)) << "4 + 10";
    const auto back = ReadBack<Node::CHardware>(bytes);
    EXPECT_TRUE(back.extended);
    EXPECT_EQ(back.block.analogInputs.at(1).secondValue, 4.0);

    // The flags now disagree the other way round. The smaller size shows that the record's flag
    // wins in both directions, not that a set flag anywhere is enough.
    hardware.extended = false;
    hardware.block.extended = true;
    EXPECT_EQ(Written(hardware).size(), 2u + 26u + 14u);

    Node::CHardware invalid = ConfigSamples::Hardware(12, false, 1);
    std::ostringstream out;
    EXPECT_THROW(invalid.Write(out), xstl::io_error) << "kind 12 would read back as 2, extended";
}

TEST(ConfigRecords, ReadingIntoAFilledRecordKeepsNothingStale)
{
    Node::CHardware filled = ConfigSamples::Hardware(1, false, 1);
    // Keys 99 and 98 are absent from the stored record, so they would remain if Read only added or
    // overwrote entries.
    filled.block.analogInputs[99] = {};
    filled.block.digitalInputs[98] = {};
    const auto fresh = ConfigSamples::Hardware(2, false, 5);
    std::istringstream in(Written(fresh));
    filled.Read(in);
    EXPECT_TRUE(filled.block.analogInputs.empty());
    EXPECT_TRUE(filled.block.digitalInputs.empty());
    EXPECT_EQ(filled.block.id, 5);
}

TEST(ConfigRecords, SizesOfRecords)
{
    // The 25 fixed bytes are code, connection and id (6), name length (4), visibility (1),
    // reference (2), parameter (4) and gain (8). Each empty calibration adds 3.
    EXPECT_EQ(Written(Node::CInput()).size(), 31u) << "25 + 3 + 3";
    Node::CInput named = ConfigSamples::Input(1, 8, 8, "abcd");
    // One segment with two coefficients adds 8 for its start, 2 for its coefficient count and 2 *
    // 8 for the values, which is 26. With a 4-character name the record comes to 61 bytes.
    named.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.0, 2.0}}});
    EXPECT_EQ(Written(named).size(), 25u + 4u + (3u + 26u) + 3u);

    EXPECT_EQ(Written(ConfigSamples::Output(1, 0)).size(), 10u);
    EXPECT_EQ(Written(ConfigSamples::Output(1, 0)), CBytes().u16(0).u16(2).u16(1).u32(0xDEADBEEF).data);

    Node::CPolynomial p;
    p.first.coefficients = {1, 2, 3};
    p.second.coefficients = {4, 5, 6, 7};
    // Each half takes 4 for the code, 16 for the range and 4 for the count, so 48 for both. The 3
    // + 4 coefficients add 7 * 8 = 56.
    EXPECT_EQ(Written(p).size(), 104u);
    EXPECT_EQ(Written(Node::CPolynomial()).size(), 48u);
    EXPECT_EQ(Written(ConfigSamples::Hardware(0, false, 0)).size(), 28u);
}

// The values differ from byte to byte, so swapped neighbouring fields or a wrong byte order change
// the result. A plain round trip would miss such a mistake if Read and Write both made it.
TEST(ConfigRecords, InputFieldsInStreamOrder)
{
    Node::CInput input = ConfigSamples::Input(0x0A0B, 25, 7, "ab");
    input.connection = 0x0102;
    input.userVisible = 0;
    input.reference = 0x0304;
    input.parameter = 0x05060708;
    input.gain = 2.0;
    CBytes expected;
    expected.u8(0).u16(0).u8(0).u16(0); // two empty calibrations
    expected.u16(2507).u16(0x0102).u16(0x0A0B).text("ab").u8(0).u16(0x0304).u32(0x05060708).f64(2.0);
    EXPECT_EQ(Written(input), expected.data);
    const auto back = ReadBack<Node::CInput>(expected.data);
    EXPECT_EQ(back, input);
    EXPECT_EQ(back.name, "ab");
    EXPECT_EQ(back.userVisible, 0);
}

// Records which fields equality covers. Code that needs to notice a change in an ignored field has
// to compare that field or the serialized bytes, because == reports such records as equal. The
// derived needsPolynomials flag of an input is ignored too.
TEST(ConfigRecords, Comparisons)
{
    const Node::CInput a = ConfigSamples::Input(1, 8, 8, "one");
    Node::CInput b = a;
    b.name = "two";
    b.userVisible = 0;
    b.systemCalibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {5.0}}});
    b.needsPolynomials = true;
    EXPECT_EQ(a, b) << "name, visibility and system calibration are not compared";
    b = a;
    b.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {5.0}}});
    EXPECT_FALSE(a == b);
    b = a;
    b.secondaryImplementation = 9;
    EXPECT_FALSE(a == b);

    Node::CHardware h = ConfigSamples::Hardware(1, false, 1);
    Node::CHardware k = h;
    k.extended = true;
    EXPECT_EQ(h, k) << "extended is not compared";
    k.kind = 2;
    EXPECT_FALSE(h == k);

    Node::CPolynomial p;
    p.first = {2201, 0.0, 1.0, {1.0}};
    Node::CPolynomial q = p;
    q.first.code = 22;
    EXPECT_EQ(p, q) << "codes are not compared";
    // One changed range end in the second half is enough for inequality, so both halves take part
    // in the comparison.
    q.second.rangeEnd = 3.0;
    EXPECT_FALSE(p == q);

    Node::COutput o = ConfigSamples::Output(1, 0);
    Node::COutput r = o;
    r.reserved = 0;
    EXPECT_FALSE(o == r);
}

TEST(ConfigRecords, DamagedRecordsAreIoErrors)
{
    // Counts and lengths beyond the data are refused before any allocation.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The zero bytes behind the bad count keep the stream from ending right there. The refusal has
    // to come from comparing the count with the remaining data: 4294967280 name characters against
    // 20 bytes, or 65535 segments against 40.
    const Case inputCases[] = {
        {"name length",
         CBytes().u8(0).u16(0).u8(0).u16(0).u16(7).u16(1).u16(2).u32(0xFFFFFFF0).data + std::string(20, '\0')},
        {"calibration segments", CBytes().u8(0).u16(0xFFFF).data + std::string(40, '\0')},
    };
    for (const Case& c : inputCases) {
        std::istringstream in(c.bytes);
        Node::CInput input;
        EXPECT_THROW(input.Read(in), xstl::io_error) << c.what;
    }
    // 0x40000000 coefficients of 8 bytes make 0x200000000 bytes, which becomes 0 in 32-bit
    // arithmetic. A size check that multiplied in 32 bits would let this count through.
    std::istringstream poly(CBytes().u32(22).f64(0).f64(1).u32(0x40000000).data + std::string(64, '\0'));
    Node::CPolynomial p;
    EXPECT_THROW(p.Read(poly), xstl::io_error);
}

} // namespace
