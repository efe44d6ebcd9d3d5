// Writing the subset model: section order and presence, the size fields, the
// id order of inputs, and document files saved beside the target.
#include "subset/SubsetConfig.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"
#include "SubsetTestSupport.h"
#include "config/Manager.h"
#include "config/ScrambleKey.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/GoldenScript.h"
#include "qvtest/TempPath.h"

namespace {

using namespace SubsetTest;

// Returns the bare body, without the prefix and scrambling of a document file. The model comes by
// non-const reference, so whatever Write changes in it stays visible to the caller, and the tests
// that later compare it with a read-back model compare its state after writing.
std::string Body(CSubsetConfig& model)
{
    std::ostringstream out;
    EXPECT_EQ(model.Write(out), Done);
    return out.str();
}

// A failed read is recorded with EXPECT_EQ, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller then goes on with whatever was read, so tests check
// sizes before they index.
CSubsetConfig ReadBack(const std::string& body)
{
    CSubsetConfig model;
    std::istringstream in(body);
    EXPECT_EQ(model.Read(in), Done);
    return model;
}

// Mask of the write bits of owner, group and others; a saved file passes only if none of the three
// is set.
constexpr auto WriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

using SubsetFile = CFolderTest;

// The inputs go in as 7, 3, 5 and must come back as 3, 5, 7, while the analog-input table keeps 7,
// 3, 5. Sorting the table along with the inputs would fail here.
TEST(SubsetWrite, InputsInIdOrderTablesUnmoved)
{
    CSubsetConfig model = Model(1, {{7, 0, 0}, {3, 0, 1}, {5, 0, 2}});
    const CSubsetConfig back = ReadBack(Body(model));
    ASSERT_EQ(back.inputs.size(), 3u);
    EXPECT_EQ(back.inputs[0].id, 3);
    EXPECT_EQ(back.inputs[1].id, 5);
    EXPECT_EQ(back.inputs[2].id, 7);
    const auto& table = back.hardware.front().tables[0];
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].key, 7);
    EXPECT_EQ(table[1].key, 3);
    EXPECT_EQ(table[2].key, 5);
    EXPECT_EQ(back, model);
}

// An empty model is seven bytes: the version byte 0x14 (20) and a six-byte end mark. The explicit
// length is needed because the literal holds zero bytes, at which the string would otherwise end.
TEST(SubsetWrite, EmptyVectorsHaveNoSection)
{
    CSubsetConfig empty;
    EXPECT_EQ(Body(empty), std::string("\x14\xFF\xFF\x03\0\0\0", 7));

    // Outputs only: the one tag is 1.
    CSubsetConfig outputs;
    outputs.outputs.push_back({1, 2, 3, 4});
    EXPECT_EQ(Body(outputs),
              ConfigSamples::CBytes().u8(20).u16(1).u32(1).u32(12).u16(1).u16(2).u16(3).u32(4).end().data);
}

// The table must appear for 22 and 25 alone or followed by two more digits, as in 2201. Code 125
// ends in 25 yet needs none, so a test of the last two digits would fail.
TEST(SubsetWrite, PolynomialTableOnlyForCodes22And25)
{
    const struct {
        std::uint16_t code;
        bool table;
    } cases[] = {{2501, true}, {25, true}, {2201, true}, {22, true}, {2601, false}, {8, false}, {125, false}};
    for (const auto& c : cases) {
        CSubsetConfig model = Model(1, {{1, 0, 0}});
        model.inputs[0].implementation = c.code;
        // The model holds a table in each case, so whether one is written depends on the code
        // alone. It is one table of two entries, hence the expected count of 1; the second entry
        // has no coefficients.
        model.polynomials.push_back({{2201, 1.0, 2.0, {3.0}}, {2201, 4.0, 5.0, {}}});
        const std::string body = Body(model);
        // The reader expects the table exactly when a code needs it.
        const CSubsetConfig back = ReadBack(body);
        EXPECT_EQ(back.polynomials.size(), c.table ? 1u : 0u) << c.code;
        EXPECT_EQ(back.needsPolynomials, c.table) << c.code;
    }
}

// The expected sizes are worked out by hand and compared with the bytes written. For the input, 4
// + 29 + 2 * (10 + 8 * 2) gives 85. Counting the second segment's single coefficient as it is
// would give 77 instead, so the unequal segments tell the two ways apart.
TEST(SubsetWrite, SizeFieldsFollowTheToolsFormulas)
{
    CSubsetConfig model = Model(11, {{1, 0, 0}});
    CSubsetInput& input = model.inputs[0];
    input.name = "abcd";
    // Every segment counts with the first segment's coefficients (2 here).
    input.conversion.segments = {{0.0, {1.0, 2.0}}, {5.0, {3.0}}};
    input.implementation = 2501;
    // The flags are set to agree with code 2501, which needs a polynomial table, and the model
    // gets one empty table to go with them.
    input.needsPolynomial = model.needsPolynomials = true;
    model.polynomials.push_back({});
    model.outputs.push_back({});
    const std::string body = Body(model);

    const CSubsetHardware& h = model.hardware.front();
    const auto hardwareSize = static_cast<std::uint32_t>(h.text.size() + 28 + 8 * (3 * 2 + 1) + h.parameters.size());
    const std::uint32_t inputSize = 4 + 29 + 2 * (10 + 8 * 2);
    // Reads four bytes, lowest first. The cast to unsigned char must come before the widening:
    // where char is signed, a byte of 0x80 or more would otherwise fill the upper bits with ones.
    const auto u32At = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(body[at + i])) << (8 * i);
        return v;
    };
    // version, tag 2, count, then the hardware record's size field
    EXPECT_EQ(u32At(1 + 2 + 4), hardwareSize);
    // The inputs section starts where a hardware-only body has its end mark.
    CSubsetConfig hardwareOnly;
    hardwareOnly.hardware = model.hardware;
    // Taking the six-byte end mark off a body with the same hardware and nothing else leaves the
    // offset of the next section. There the tag takes two bytes and the count four, so the first
    // input's size field lies six bytes further on.
    const std::size_t inputs = Body(hardwareOnly).size() - 6;
    EXPECT_EQ(body.substr(inputs, 6), std::string("\0\0\x01\0\0\0", 6)) << "tag 0, one input";
    EXPECT_EQ(u32At(inputs + 6), inputSize);
    EXPECT_EQ(ReadBack(body), model);
}

// A round trip through two implementations: the core writes, the subset loads and saves, and the
// core reads the result. Comparing the core's own objects shows a loss on either side of the
// subset model.
TEST_F(SubsetFile, BothWaysWithTheCore)
{
    const fs::path source = _folder / "core.qvc";
    const fs::path saved = _folder / "subset.qvc";
    const Orvik::Config::CManager original = ConfigSamples::Full();
    original.Write(source.string());

    CSubsetConfig model;
    ASSERT_EQ(model.Load(source), Done);
    // Makes sure the sample really holds an input that needs the polynomial table, so the last
    // comparison has something to test.
    EXPECT_EQ(model.inputs[1].implementation, 2201);
    ASSERT_EQ(model.Save(saved), Done);

    const Orvik::Config::CManager back(saved.string());
    EXPECT_EQ(back.inputs, original.inputs);
    EXPECT_EQ(back.hardware, original.hardware);
    EXPECT_EQ(back.outputs, original.outputs);
    EXPECT_EQ(back.polynomials, original.polynomials);
}

TEST_F(SubsetFile, TheGoldenScriptAcceptsWhatTheToolSaves)
{
    // The script writes the sample in the tool's form (with an unknown
    // section); the tool's save of it must carry the tool's size fields,
    // 2201 and the id order.
    const fs::path made = _folder / "made.qvc";
    const fs::path saved = _folder / "saved.qvc";
    ASSERT_EQ(qvtest::RunGoldenScript({"make", made.string(), (_folder / "body").string()}, Orvik::Config::ScrambleKey),
              0);
    CSubsetConfig model;
    ASSERT_EQ(model.Load(made), Done);
    // Puts the inputs out of order on purpose, so that the id order the script checks has to come
    // from Save and not from the file loaded.
    std::swap(model.inputs[0], model.inputs[2]);
    ASSERT_EQ(model.Save(saved), Done);
    EXPECT_EQ(qvtest::RunGoldenScript({"subset-check", saved.string()}, Orvik::Config::ScrambleKey), 0);
}

// Three saves of one model may differ only in the four prefix bytes, so the comparisons start at
// offset 4 of the unscrambled bytes.
TEST_F(SubsetFile, SavesAgreeAfterThePrefixAndLeaveNoWriteBits)
{
    CSubsetConfig model = Model(1, {{2, 0, 0}, {1, 0, 1}});
    std::string plains[3];
    for (int i = 0; i < 3; ++i) {
        const fs::path path = _folder / ("s" + std::to_string(i) + ".qvc");
        ASSERT_EQ(model.Save(path), Done);
        EXPECT_EQ(fs::status(path).permissions() & WriteBits, fs::perms::none);
        plains[i] = Plain(path);
        EXPECT_EQ(plains[i].substr(2, 2), std::string("\0\0", 2)) << "prefix above 32767";
    }
    EXPECT_EQ(plains[0].substr(4), plains[1].substr(4));
    EXPECT_EQ(plains[0].substr(4), plains[2].substr(4));

    // Saving over the read-only file works and leaves it read-only.
    model.inputs.pop_back();
    // With one input removed first, reading back a single input proves that the new content
    // replaced the old and that the save did not merely report success.
    ASSERT_EQ(model.Save(_folder / "s0.qvc"), Done);
    EXPECT_EQ(fs::status(_folder / "s0.qvc").permissions() & WriteBits, fs::perms::none);
    CSubsetConfig back;
    ASSERT_EQ(back.Load(_folder / "s0.qvc"), Done);
    EXPECT_EQ(back.inputs.size(), 1u);
}

// Covers two failures: a folder that does not exist, and a write that is cut short. In the second
// the target must keep its bytes and its permissions, and nothing else may be left in the folder.
TEST_F(SubsetFile, FailedSaveKeepsTheOldFile)
{
    CSubsetConfig model = Model(1, {{1, 0, 0}});
    EXPECT_EQ(model.Save(_folder / "no such folder" / "x.qvc"), NotWritten);

    const fs::path target = _folder / "old.qvc";
    Put(target, "old bytes");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    int result = Done;
    {
        // The limit is too small for this document, so the write fails partway. The inner block
        // ends the limit before the checks run, so they and gtest's own output are not held to it.
        const qvtest::CFileSizeLimit limit(16);
        result = model.Save(target);
    }
    EXPECT_EQ(result, NotWritten);
    EXPECT_EQ(Contents(target), "old bytes");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::group_read);
    for (const auto& entry : fs::directory_iterator(_folder))
        EXPECT_EQ(entry.path().filename(), "old.qvc") << "a temporary file is left";
}

} // namespace
