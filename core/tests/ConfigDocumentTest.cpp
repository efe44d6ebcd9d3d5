/*
 * Exercises the body of a configuration document, which is the serialized form without the file
 * prefix and scrambling. A body is the version byte 20, tagged sections, the mark 0xFFFF and a
 * 32-bit count of the bytes before that count. A section holds a 16-bit tag (0 inputs, 1 outputs,
 * 2 hardware), a 32-bit record count, and a 32-bit size in front of each record. The untagged
 * polynomial table follows the inputs when their codes call for it. Body serializes, Parsed reads
 * back, and CBytes assembles bodies by hand. Reads are expected to take effect completely or not
 * at all.
 */
#include "config/Manager.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"
#include "xstl/exceptions.h"

namespace {

using namespace Orvik::Config;
using ConfigSamples::Body;
using ConfigSamples::CBytes;

// Reads into a new document, so leftovers from an earlier read cannot hide a field that was not
// restored. Exceptions from Read pass through, which the tests on refused bodies rely on.
CManager Parsed(const std::string& body)
{
    std::istringstream in(body);
    CManager doc;
    doc.Read(in);
    return doc;
}

// Record equality leaves out some stored fields, such as input names and polynomial codes, so the
// serialized bodies are compared as well. The polynomials still need their own comparison, because
// the body carries them only if an input code calls for the table.
void ExpectSameDocument(const CManager& a, const CManager& b)
{
    EXPECT_EQ(a.hardware, b.hardware);
    EXPECT_EQ(a.inputs, b.inputs);
    EXPECT_EQ(a.outputs, b.outputs);
    EXPECT_EQ(a.polynomials, b.polynomials);
    EXPECT_EQ(Body(a), Body(b));
}

TEST(ConfigDocument, EmptyDocumentIsSevenBytes)
{
    const std::string body = Body(CManager());
    // The explicit length 7 keeps the zero bytes of the literal. 0x14 is version 20, and the
    // stored length 3 counts the version byte and the two bytes of the mark, not the length field
    // itself. Empty sections leave no tag or count behind.
    EXPECT_EQ(body, std::string("\x14\xFF\xFF\x03\x00\x00\x00", 7));
    const CManager back = Parsed(body);
    EXPECT_TRUE(back.inputs.empty() && back.outputs.empty() && back.hardware.empty() && back.polynomials.empty());
    EXPECT_FALSE(back.thermocouplePolynomials);
}

TEST(ConfigDocument, FullDocumentRoundTrips)
{
    const CManager doc = ConfigSamples::Full();
    const CManager back = Parsed(Body(doc));
    ExpectSameDocument(back, doc);
    EXPECT_TRUE(back.thermocouplePolynomials);
    EXPECT_FALSE(back.firstHardwareExtended);
    EXPECT_TRUE(back.hardware[1].extended);
    EXPECT_EQ(back.hardware[1].block.analogInputs.at(12).secondValue, -4.0);
    // The name has an embedded zero byte: 3 + 1 + 4 = 8 characters. Without the explicit 8 the
    // expected string would end after "nul". Name and system calibration are checked separately
    // because input equality ignores both.
    EXPECT_EQ(back.inputs[2].name, std::string("nul\0name", 8));
    EXPECT_EQ(back.inputs[0].systemCalibration, doc.inputs[0].systemCalibration);
}

// Pins the layout byte for byte, so a reordered section or a changed size field shows up even if
// reader and writer change together and still agree with each other.
TEST(ConfigDocument, SectionsInFixedOrderWithSizeFields)
{
    CManager doc;
    doc.hardware.push_back(ConfigSamples::Hardware(0, false, 1));
    doc.inputs.push_back(ConfigSamples::Input(5, 22, 1));
    doc.outputs.push_back(ConfigSamples::Output(6, 1));
    // The pair 22/1 is stored as plain 22, since 1 is the secondary code that 22 implies. The
    // record takes 3 + 3 bytes for two empty calibrations and 25 for the other fields with an
    // empty name, which gives the size field 31 below.
    const std::string input =
        CBytes().u8(0).u16(0).u8(0).u16(0).u16(22).u16(1).u16(5).text("").u8(1).u16(0).u32(1).f64(1.0).data;
    CBytes expected;
    expected.u8(20);
    expected.u16(2).u32(1).u32(28).u16(0).u16(1).bytes(std::string(24, '\0')); // hardware
    expected.u16(0).u32(1).u32(31).bytes(input);                               // inputs
    // Code 22 calls for the table even when it has no entries, so its zero count must be present.
    // A reader that did not expect it would take these four bytes for the next section tag and
    // part of its count.
    expected.u32(0);                                                           // polynomial table: empty, untagged
    expected.u16(1).u32(1).u32(10).bytes(CBytes().u16(1).u16(2).u16(6).u32(0xDEADBEEF).data); // outputs
    expected.end();
    EXPECT_EQ(Body(doc), expected.data);
    const CManager back = Parsed(expected.data);
    EXPECT_TRUE(back.thermocouplePolynomials);
    EXPECT_TRUE(back.polynomials.empty());
}

TEST(ConfigDocument, PolynomialTableFollowsTheCodesNotTheFlag)
{
    // A stale flag must not produce a file that reads back wrong.
    CManager needs;
    // Code 25 needs the table although both flags deny it. With one default polynomial the body is
    // 1 + 6 + 4 + 31 + (4 + 4 + 48) + 6 = 108 bytes; going by the flags would lose the last entry
    // group of 56.
    needs.inputs.push_back(ConfigSamples::Input(1, 25, 7));
    needs.inputs.back().needsPolynomials = false;
    needs.thermocouplePolynomials = false;
    needs.polynomials.resize(1);
    const CManager back = Parsed(Body(needs));
    EXPECT_EQ(back.polynomials.size(), 1u);
    EXPECT_TRUE(back.thermocouplePolynomials);

    CManager needsNot;
    needsNot.inputs.push_back(ConfigSamples::Input(1, 8, 8));
    needsNot.thermocouplePolynomials = true;
    needsNot.polynomials.resize(3);
    const std::string body = Body(needsNot);
    // One version byte, 6 for tag and record count, 4 for the size field, 31 for the input and 6
    // for mark and length: 48 bytes. The three polynomials in memory are left out because code 8
    // does not use them.
    EXPECT_EQ(body.size(), 1u + 6u + 4u + 31u + 6u) << "no table";
    EXPECT_NO_THROW(Parsed(body));
}

// Cutting the body to three bytes proves the order of checks: a reader that went on to the
// sections or the length would report a short stream instead of a version conflict. The value 255
// also shows that the byte is read as unsigned, not as -1.
TEST(ConfigDocument, VersionOtherThanTwentyIsRefusedFirst)
{
    for (int version : {19, 0, 21, 255}) {
        std::string body = Body(ConfigSamples::Full());
        body[0] = static_cast<char>(version);
        body.resize(3); // nothing after the version may be looked at
        try {
            Parsed(body);
            ADD_FAILURE() << version;
        } catch (const xstl::version_conflict<float>& e) {
            EXPECT_STREQ(e.what(), "File version");
            EXPECT_EQ(e.expected(), 20.0f);
            EXPECT_EQ(e.found(), static_cast<float>(version));
        }
    }
}

TEST(ConfigDocument, UnknownSectionIsSkippedBySizeFields)
{
    CBytes body;
    body.u8(20);
    // Tag 5 is unknown, so its records can be passed over only by their size fields, here 3 and 7.
    // The sizes differ so that a skip using one size for both would miss the start of the output
    // section behind them.
    body.u16(5).u32(2).u32(3).bytes("abc").u32(7).bytes("defghij");
    body.u16(1).u32(1).u32(10).bytes(CBytes().u16(0).u16(2).u16(6).u32(0).data);
    body.end();
    const CManager doc = Parsed(body.data);
    ASSERT_EQ(doc.outputs.size(), 1u);
    EXPECT_EQ(doc.outputs[0].id, 6);
}

// Known records delimit themselves through their own counts and lengths. Reading must therefore
// ignore the size fields, while unknown sections depend on them entirely.
TEST(ConfigDocument, SizeFieldsOfKnownSectionsAreNotUsed)
{
    // Size fields as the subset tool writes them: not the record lengths.
    CManager doc = ConfigSamples::Full();
    std::string body = Body(doc);
    CBytes odd;
    odd.u8(20).u16(2).u32(static_cast<std::uint32_t>(doc.hardware.size()));
    for (const auto& h : doc.hardware) {
        std::ostringstream record;
        h.Write(record);
        // The largest possible size would run far past the end of the data if the reader used it
        // to skip, to limit a record or to allocate.
        odd.u32(0xFFFFFFFF).bytes(record.str());
    }
    odd.u16(0).u32(static_cast<std::uint32_t>(doc.inputs.size()));
    for (const auto& i : doc.inputs) {
        std::ostringstream record;
        i.Write(record);
        // An input without calibration segments takes 31 bytes plus its name, so 29 plus the name
        // is at least two too small. The 12 used for outputs below is two more than their 10
        // bytes.
        odd.u32(29 + static_cast<std::uint32_t>(i.name.size())).bytes(record.str());
    }
    odd.u32(static_cast<std::uint32_t>(doc.polynomials.size()));
    for (const auto& p : doc.polynomials) {
        std::ostringstream record;
        p.Write(record);
        odd.u32(80).bytes(record.str());
    }
    odd.u16(1).u32(static_cast<std::uint32_t>(doc.outputs.size()));
    for (const auto& o : doc.outputs) {
        std::ostringstream record;
        o.Write(record);
        odd.u32(12).bytes(record.str());
    }
    odd.end();
    ExpectSameDocument(Parsed(odd.data), doc);
}

TEST(ConfigDocument, SectionsInAnyOrderAndRepeatedReplace)
{
    const std::string out1 = CBytes().u16(0).u16(2).u16(1).u32(0).data;
    const std::string out2 = CBytes().u16(0).u16(2).u16(2).u32(0).data;
    CBytes body;
    body.u8(20);
    // Two records with id 1 come first and one with id 2 later. Appending would leave three
    // outputs and merging by position two; replacing the section leaves the single record with id
    // 2.
    body.u16(1).u32(2).u32(10).bytes(out1).u32(10).bytes(out1);
    // The stored kind 13 means kind 3 with the extended flag. The size field 0 is ignored, and the
    // 26 zero bytes complete a hardware record with empty tables.
    body.u16(2).u32(1).u32(0).u16(13).bytes(std::string(26, '\0'));
    body.u16(1).u32(1).u32(10).bytes(out2);
    body.end();
    const CManager doc = Parsed(body.data);
    ASSERT_EQ(doc.outputs.size(), 1u);
    EXPECT_EQ(doc.outputs[0].id, 2);
    EXPECT_TRUE(doc.firstHardwareExtended);
}

// The flag describes the first hardware record, so it has to be cleared when a section brings no
// record. Setting it only while reading a record would leave the old value standing.
TEST(ConfigDocument, EmptyHardwareSectionResetsFirstHardwareExtended)
{
    const std::string extended = CBytes().u16(2).u32(1).u32(0).u16(13).bytes(std::string(26, '\0')).data;
    const std::string empty = CBytes().u16(2).u32(0).data;
    // A later, empty hardware section replaces the first one and its flag.
    CBytes both;
    both.u8(20).bytes(extended).bytes(empty).end();
    const CManager replaced = Parsed(both.data);
    EXPECT_TRUE(replaced.hardware.empty());
    EXPECT_FALSE(replaced.firstHardwareExtended);
    // So does an empty section read into a document whose flag is set.
    CBytes first;
    first.u8(20).bytes(extended).end();
    CManager doc = Parsed(first.data);
    ASSERT_TRUE(doc.firstHardwareExtended);
    CBytes second;
    second.u8(20).bytes(empty).end();
    std::istringstream in(second.data);
    doc.Read(in);
    EXPECT_TRUE(doc.hardware.empty());
    EXPECT_FALSE(doc.firstHardwareExtended);
}

// A section replaces its own kind and nothing else. The body names outputs alone, so inputs,
// hardware and the polynomials that belong to the inputs must survive the read.
TEST(ConfigDocument, KindsNotInTheBodyKeepTheirContent)
{
    CManager doc = ConfigSamples::Full();
    const std::string body = CBytes().u8(20).u16(1).u32(0).end().data;
    std::istringstream in(body);
    doc.Read(in);
    EXPECT_TRUE(doc.outputs.empty()) << "an empty section still replaces";
    EXPECT_EQ(doc.inputs.size(), 3u);
    EXPECT_EQ(doc.hardware.size(), 2u);
    EXPECT_EQ(doc.polynomials.size(), 1u);
}

TEST(ConfigDocument, StoredLengthOffByOneIsBadChecksum)
{
    for (int delta : {-1, +1}) {
        // The true length is 1 + 2 + 4 + 4 + 10 + 2 = 23, so the body stores 22 and then 24. The
        // record itself is well formed, which leaves the length as the one thing to refuse.
        const std::string body = CBytes().u8(20).u16(1).u32(1).u32(10).bytes(std::string(10, '\0')).end(delta).data;
        try {
            Parsed(body);
            ADD_FAILURE() << delta;
        } catch (const xstl::bad_checksum& e) {
            EXPECT_STREQ(e.what(), "Stream");
        }
    }
}

TEST(ConfigDocument, DamagedBodiesAreIoErrorsAndLeaveTheDocument)
{
    const std::string good = Body(ConfigSamples::Full());
    // Overwrites four bytes, lowest byte first, in a copy of the good body. Offset 3 is the
    // hardware record count, because the version takes one byte, the section tag two, and hardware
    // is written first.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        std::string body;
    };
    // The cases cut the body at different depths or enlarge a count that could drive an
    // allocation. The last one uses input code 22 so that the reader goes on to the polynomial
    // table and meets the huge coefficient count there.
    const Case cases[] = {
        {"nothing", ""},
        {"cut after the version", good.substr(0, 1)},
        {"cut inside a record", good.substr(0, good.size() / 2)},
        {"cut before the length", good.substr(0, good.size() - 4)},
        {"cut inside the length", good.substr(0, good.size() - 2)},
        {"hardware count beyond the data", patched(3, 0x7FFFFFFF)},
        {"hardware count that fits no record", patched(3, 100)},
        {"unknown section count beyond the data", CBytes().u8(20).u16(9).u32(0xFFFFFFFF).end().data},
        {"unknown record size beyond the data", CBytes().u8(20).u16(9).u32(1).u32(0x10000).end().data},
        {"no end mark", CBytes().u8(20).u16(1).u32(0).data},
        {"calibration segment count beyond the data",
         CBytes().u8(20).u16(0).u32(1).u32(31).u8(0).u16(0xFFFF).f64(0.0).u16(0xFFFF).f64(1.0).data},
        {"coefficient count beyond the data",
         CBytes().u8(20).u16(0).u32(1).u32(31).data +
             CBytes().u8(0).u16(0).u8(0).u16(0).u16(22).u16(1).u16(2).text("").u8(1).u16(0).u32(0).f64(1.0).data +
             CBytes().u32(1).u32(48).u32(22).f64(0.0).f64(1.0).u32(0xFFFFFFFF).f64(1.0).data},
    };
    for (const Case& c : cases) {
        // A stream that cannot tell its size must not let a count size an
        // allocation either.
        for (bool seekable : {true, false}) {
            SCOPED_TRACE(seekable ? "seekable" : "pipe");
            // A new full document for each pass makes the comparison below meaningful: a partial
            // change in one case cannot carry over into the next.
            CManager doc = ConfigSamples::Full();
            std::istringstream file(c.body);
            ConfigSamples::CPipeBuffer pipe(c.body);
            std::istream piped(&pipe);
            std::istream& in = seekable ? static_cast<std::istream&>(file) : piped;
            EXPECT_THROW(doc.Read(in), xstl::io_error) << c.what;
            ExpectSameDocument(doc, ConfigSamples::Full());
            // Read must put back the caller's exception mask on the failing path too; otherwise
            // later use of the stream could throw unexpectedly.
            EXPECT_EQ(in.exceptions(), std::ios_base::goodbit) << c.what;
        }
    }
}

TEST(ConfigDocument, FailedReadChangesNothingEvenAfterGoodSections)
{
    CManager doc = ConfigSamples::Full();
    // A good output section, then a bad length.
    const std::string body = CBytes().u8(20).u16(1).u32(0).end(+1).data;
    std::istringstream in(body);
    EXPECT_THROW(doc.Read(in), xstl::bad_checksum);
    EXPECT_EQ(doc.outputs.size(), 2u);
}

TEST(ConfigDocument, RereadingReplacesHardwareTablesWhole)
{
    CManager doc = ConfigSamples::Full();
    // Entry 77 is not in the stored tables. It would survive a read that merged entries into the
    // existing map instead of replacing the map.
    doc.hardware[0].block.analogInputs[77] = {};
    std::istringstream in(Body(ConfigSamples::Full()));
    doc.Read(in);
    EXPECT_EQ(doc.hardware[0].block.analogInputs.count(77), 0u);
    EXPECT_EQ(doc.hardware[0].block.analogInputs.size(), 2u);
}

TEST(ConfigDocument, CheckForThermocouplePolynomials)
{
    std::vector<Node::CInput> inputs{ConfigSamples::Input(1, 8, 8), ConfigSamples::Input(2, 7, 7)};
    EXPECT_FALSE(CManager::CheckForThermocouplePolynomials(inputs));
    inputs.push_back(ConfigSamples::Input(3, 22, 1));
    EXPECT_TRUE(CManager::CheckForThermocouplePolynomials(inputs));
    // Records made or changed in memory answer by their primary code, not by
    // the flag that only Read sets.
    inputs.back().needsPolynomials = false;
    EXPECT_TRUE(CManager::CheckForThermocouplePolynomials(inputs));
    inputs.back().implementation = 9;
    inputs.back().needsPolynomials = true;
    EXPECT_FALSE(CManager::CheckForThermocouplePolynomials(inputs));
}

TEST(ConfigDocument, WriteFailureIsIoError)
{
    std::ostringstream out;
    // The stream is already bad before Write starts, and with its default mask setstate does not
    // throw. The exception therefore has to come from Write.
    out.setstate(std::ios_base::badbit);
    EXPECT_THROW(ConfigSamples::Full().Write(out), xstl::io_error);
    EXPECT_EQ(out.exceptions(), std::ios_base::goodbit) << "the caller's mask is restored";

    // Codes without a stored form are refused before the first byte, so the
    // editor's stream holds no half body.
    CManager bad = ConfigSamples::Full();
    // 150 cannot be stored: written alone it splits into 1 and 50, and 150 * 100 + 150 = 15150
    // splits into 151 and 50. Write has to find this before it produces the version byte.
    bad.inputs.push_back(ConfigSamples::Input(9, 150, 150));
    std::ostringstream untouched;
    EXPECT_THROW(bad.Write(untouched), xstl::io_error);
    EXPECT_TRUE(untouched.str().empty());
}

} // namespace
