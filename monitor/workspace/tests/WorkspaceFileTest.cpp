/*
 * Checks the text form of a workspace without starting the program: records are written to a
 * string, read back and compared field by field, and handwritten texts probe what the reader
 * accepts. An input record has three lines, or six with a reference block, and nothing in the text
 * marks which. The reader is therefore given a function that tells for an id whether the engine's
 * input is differential, and combines that with what fits the lines.
 */
#include <gtest/gtest.h>

#include "Workspace/WorkspaceFile.h"
#include "xstl/exceptions.h"

namespace {

using namespace Orvik::Quorvane::Workspace;

// A record that survives a round trip unchanged: the ids rise, the temperature is short enough for
// the text form and the aliases hold no control characters. The hardware file is not set, so its
// placeholder line is covered as well.
WorkspaceRecord Sample()
{
    WorkspaceRecord record;
    record.configuration = "/lab/Plant.qvc";
    record.inputs = {
        {1, "Oven", 1, std::nullopt}, {5, "Diff", 2, InputRecord::Reference{true, 77.0, 0}}, {9, "", 9, std::nullopt}};
    record.active = "/lab/a.qvi";
    record.members = {"/lab/a.qvi", "/lab/b.qvl"};
    record.calibration = "/lab/user.cal";
    record.alarm = "/lab/Lab.qva";
    return record;
}

// Stands for the engine's answer: true for an input with a reference block, false for one without,
// and no value for an id the engine does not know, where the reader has to go by the lines alone.
std::optional<bool> Differential5(std::uint16_t id)
{
    if (id == 5) return true;
    if (id == 1 || id == 9) return false;
    return std::nullopt;
}

void ExpectSame(const WorkspaceRecord& a, const WorkspaceRecord& b)
{
    EXPECT_EQ(a.configuration, b.configuration);
    // ASSERT rather than EXPECT, as the loop indexes both lists by the size of the first. The same
    // holds for the reference below, which is dereferenced on both sides.
    ASSERT_EQ(a.inputs.size(), b.inputs.size());
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        EXPECT_EQ(a.inputs[i].id, b.inputs[i].id);
        EXPECT_EQ(a.inputs[i].alias, b.inputs[i].alias);
        EXPECT_EQ(a.inputs[i].units, b.inputs[i].units);
        ASSERT_EQ(a.inputs[i].reference.has_value(), b.inputs[i].reference.has_value()) << i;
        if (a.inputs[i].reference) {
            EXPECT_EQ(a.inputs[i].reference->fixed, b.inputs[i].reference->fixed);
            // Compared exactly, so test values must fit the six significant digits of the file: 77
            // and 0.5 do, while 1234567 would come back as 1234570.
            EXPECT_EQ(a.inputs[i].reference->temperature, b.inputs[i].reference->temperature);
            EXPECT_EQ(a.inputs[i].reference->probe, b.inputs[i].reference->probe);
        }
    }
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.members, b.members);
    EXPECT_EQ(a.calibration, b.calibration);
    EXPECT_EQ(a.hardware, b.hardware);
    EXPECT_EQ(a.alarm, b.alarm);
}

TEST(WorkspaceFileTest, WritesCrLfLinesWithGeneralNumbers)
{
    WorkspaceRecord record;
    record.configuration = "c";
    // Temperature and probe are written although the flag says the reference is not fixed; the
    // block has the same three lines either way.
    record.inputs = {{5, "D", 5, InputRecord::Reference{false, 1234567.0, 7}}};
    record.alarm = "a";
    EXPECT_EQ(CWorkspaceFile::Write(record), "c\r\n1 Inputs\r\n5\r\nD\r\n5\r\n0\r\n1.23457e+06\r\n7\r\nnone\r\n0 "
                                             "Documents\r\n\"no_cal_loaded\"\r\n\"no_qvh_loaded\"\r\n\"a\"\r\n");
}

TEST(WorkspaceFileTest, ReadsWhatItWrites)
{
    const WorkspaceRecord record = Sample();
    ExpectSame(CWorkspaceFile::Read(CWorkspaceFile::Write(record), Differential5), record);
}

TEST(WorkspaceFileTest, LfOnlyReadsTheSame)
{
    std::string text = CWorkspaceFile::Write(Sample());
    // The sample holds no CR in its fields, so this changes line ends and nothing else.
    std::erase(text, '\r');
    ExpectSame(CWorkspaceFile::Read(text, Differential5), Sample());
}

TEST(WorkspaceFileTest, AliasIsReadExactlyAndControlCharactersInItAreBlanked)
{
    WorkspaceRecord record = Sample();
    // CR, LF, tab and DEL become one space each, while the two leading spaces stay. A line break
    // let through would shift the lines after it, which the members check would show.
    record.inputs[0].alias = "  two\r\nlines\tand\x7F";
    record.inputs[2].alias = "";
    const WorkspaceRecord read = CWorkspaceFile::Read(CWorkspaceFile::Write(record), Differential5);
    EXPECT_EQ(read.inputs[0].alias, "  two  lines and ");
    EXPECT_EQ(read.inputs[2].alias, "");
    EXPECT_EQ(read.members, record.members);
}

TEST(WorkspaceFileTest, QuotedLinesAreReadWhole)
{
    WorkspaceRecord record = Sample();
    record.calibration = std::string(600, 'c');
    // Quotes inside the name must not be taken for the end of the line's quoted text.
    record.hardware = "/lab/with \"quote\".qvh";
    const WorkspaceRecord read = CWorkspaceFile::Read(CWorkspaceFile::Write(record), Differential5);
    EXPECT_EQ(read.calibration, record.calibration);
    EXPECT_EQ(read.hardware, record.hardware);
}

// Unknown ids: the shape follows from what fits (rising ids, a flag line).
TEST(WorkspaceFileTest, UnknownIdsOfBothShapesAreRead)
{
    WorkspaceRecord record = Sample();
    // Both inserts go to the same place, so 3 goes in before 2 to give the rising order 1, 2, 3,
    // 5, 9.
    record.inputs.insert(record.inputs.begin() + 1, InputRecord{3, "gone", 1, InputRecord::Reference{false, 0.5, 1}});
    record.inputs.insert(record.inputs.begin() + 1, InputRecord{2, "gone too", 1, std::nullopt});
    ExpectSame(CWorkspaceFile::Read(CWorkspaceFile::Write(record), Differential5), record);
}

// Where both shapes fit, the engine's type decides.
TEST(WorkspaceFileTest, EngineTypeDecidesAnAmbiguousShape)
{
    // A reference block of the wrong shape does not fit at all.
    const std::string text = "c\n2 Inputs\n1\nA\n1\n1\n0\n2\nB\n1\nnone\n0 Documents\n\"x\"\n\"y\"\n\"z\"\n";
    // Eight lines stand between the count and "none", but two records take 6, 9 or 12, so no
    // choice of shapes fits.
    EXPECT_THROW(CWorkspaceFile::Read(text, [](std::uint16_t) { return true; }), xstl::io_error);
    const std::string six = "c\n2 Inputs\n1\nA\n1\n1\n0\n0\n2\nB\n1\nnone\n0 Documents\n\"x\"\n\"y\"\n\"z\"\n";
    // Nine lines fit as 6+3. The function claims a block for input 2 as well, but its three lines
    // leave no room for one: what fits comes before the engine's type.
    EXPECT_TRUE(CWorkspaceFile::Read(six, [](std::uint16_t) { return true; }).inputs[0].reference.has_value());
    // Two records either way: 6+3 or 3+6 lines.
    const std::string both = "c\n2 Inputs\n0\nA\n1\n1\n5\n0\n1\n2\n1\nnone\n0 Documents\n\"x\"\n\"y\"\n\"z\"\n";
    // As 6+3, input 0 has the block 1, 5, 0 and input 1 the alias "2". As 3+6, input 0 ends after
    // its units and input 1 has the alias "5", units 0 and the block 1, 2, 1.
    const auto first = CWorkspaceFile::Read(both, [](std::uint16_t id) { return std::optional<bool>(id == 0); });
    EXPECT_TRUE(first.inputs[0].reference.has_value());
    EXPECT_EQ(first.inputs[1].alias, "2");
    const auto second = CWorkspaceFile::Read(both, [](std::uint16_t id) { return std::optional<bool>(id == 1); });
    EXPECT_FALSE(second.inputs[0].reference.has_value());
    EXPECT_EQ(second.inputs[1].alias, "5");
    EXPECT_TRUE(second.inputs[1].reference.has_value());
}

TEST(WorkspaceFileTest, EveryIdAsARecordIsReadWithoutRunningOutOfStack)
{
    // 65536 rising ids, each record's shape tried in turn: deep enough to
    // overflow the stack were each record a nested call.
    WorkspaceRecord record = Sample();
    record.inputs.clear();
    // The counter is wider than an id: a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id)
        record.inputs.push_back({static_cast<std::uint16_t>(id), "A", 1,
                                 id % 2 == 0 ? std::optional(InputRecord::Reference{false, 25.0, 0}) : std::nullopt});
    const WorkspaceRecord read =
        CWorkspaceFile::Read(CWorkspaceFile::Write(record), [](std::uint16_t id) { return id % 2 == 0; });
    ExpectSame(read, record);
}

TEST(WorkspaceFileTest, DamagedTextIsRefused)
{
    const std::string good = CWorkspaceFile::Write(Sample());
    // Apart from the first two, each text has one defect in an otherwise plausible file. "inf" and
    // "NaN" are listed because common number parsers accept them. The writer blanks control
    // characters in an alias, so one found on reading means damage.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"count beyond", "c\r\n9 Inputs\r\n1\r\nA\r\n1\r\nnone\r\n0 Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"no quotes", "c\r\n0 Inputs\r\nnone\r\n0 Documents\r\n\"\"\r\n\"\"\r\nalarm\r\n"},
        {"falling ids",
         "c\r\n2 Inputs\r\n2\r\nA\r\n1\r\n1\r\nB\r\n1\r\nnone\r\n0 Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"no document count", "c\r\n0 Inputs\r\nnone\r\nDocuments\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"endless reference", "c\r\n1 Inputs\r\n5\r\nD\r\n1\r\n1\r\ninf\r\n0\r\nnone\r\n0 "
                              "Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"undefined reference", "c\r\n1 Inputs\r\n5\r\nD\r\n1\r\n1\r\nNaN\r\n0\r\nnone\r\n0 "
                                "Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"tab in an alias", "c\r\n1 Inputs\r\n1\r\nA\tB\r\n1\r\nnone\r\n0 Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"escape in an alias", "c\r\n1 Inputs\r\n1\r\nA\x1B\r\n1\r\nnone\r\n0 Documents\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_THROW(CWorkspaceFile::Read(text, Differential5), xstl::io_error) << name;
}

} // namespace
