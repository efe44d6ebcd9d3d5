// The reduction: which inputs a reduced document keeps, how they are shown,
// their descriptors, the notes, and the results that write nothing. Each
// reduced file is read by the core's reader too.
#include "subset/SubsetConfig.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SubsetTestSupport.h"
#include "config/Manager.h"

namespace {

using namespace SubsetTest;

// What a reduced file holds: ids in file order with their visibility, and
// the analog-input table's keys in table order.
struct Kept {
    std::vector<std::pair<int, int>> inputs; // id, visible
    std::vector<int> keys;
    bool operator==(const Kept&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& k)
{
    out << "inputs";
    for (auto [id, visible] : k.inputs)
        out << " " << id << (visible ? "" : "h");
    out << " keys";
    for (int key : k.keys)
        out << " " << key;
    return out;
}

class SubsetReduce : public CFolderTest {
protected:
    // Reduces and checks that the model is unchanged and the core reads the file.
    int Reduce(const CSubsetConfig& model, const std::vector<int>& positions, bool* unrecognised = nullptr)
    {
        const CSubsetConfig before = model;
        fs::remove(Target());
        const int result = model.Reduce(Target(), positions, [&] {
            if (unrecognised) *unrecognised = true;
        });
        EXPECT_EQ(model, before) << "the loaded model changed";
        if (fs::exists(Target())) {
            EXPECT_NO_THROW(Orvik::Config::CManager core(Target().string()));
        }
        return result;
    }

    Kept Read()
    {
        CSubsetConfig reduced;
        EXPECT_EQ(reduced.Load(Target()), Done);
        Kept kept;
        for (const CSubsetInput& input : reduced.inputs)
            kept.inputs.emplace_back(input.id, input.visible);
        for (const SubsetDescriptor& d : reduced.hardware.at(0).tables[0])
            kept.keys.push_back(d.key);
        return kept;
    }

    fs::path Target() const { return _folder / "reduced.qvc"; }
};

TEST_F(SubsetReduce, ReferenceInputs)
{
    const struct {
        const char* what;
        std::vector<Probe> probes;
        std::vector<int> selection;
        int result;
        Kept kept;
    } cases[] = {
        {"hidden reference", {{1, 0, 0, 1, 2}, {2, 0, 1, 0}}, {0}, Done, {{{1, 1}, {2, 0}}, {2, 1}}},
        {"visible reference, not selected",
         {{1, 0, 0, 1, 2}, {2, 0, 1}},
         {0},
         NoteReference,
         {{{1, 1}, {2, 0}}, {2, 1}}},
        {"reference selected before its input", {{2, 0, 1}, {1, 0, 0, 1, 2}}, {0, 1}, Done, {{{1, 1}, {2, 1}}, {2, 1}}},
        {"reference selected after its input",
         {{1, 0, 0, 1, 2}, {2, 0, 1}},
         {0, 1},
         NoteReference,
         {{{1, 1}, {2, 0}}, {2, 1}}},
        {"self-reference is none", {{1, 0, 0, 1, 1}, {2, 0, 1}}, {0}, Done, {{{1, 1}}, {1}}},
        {"three-link chain",
         {{1, 0, 0, 1, 2}, {2, 0, 1, 0, 3}, {3, 0, 2, 0}},
         {0},
         Done,
         {{{1, 1}, {2, 0}, {3, 0}}, {3, 2, 1}}},
        {"circular references", {{1, 0, 0, 1, 2}, {2, 0, 1, 0, 1}}, {0}, Done, {{{1, 1}, {2, 0}}, {2, 1}}},
        {"missing reference is skipped", {{1, 0, 0, 1, 9}}, {0}, Done, {{{1, 1}}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Reduce(Model(11, c.probes), c.selection), c.result);
        EXPECT_EQ(Read(), c.kept);
    }
}

TEST_F(SubsetReduce, DeviceReferenceChannels)
{
    // Model 201 in differential mode gains the inputs on (7,0) and (6,0);
    // the block's own reference pairs too; visibility stays, no note.
    CSubsetConfig m201 = Model(1, {{1, 0, 0}, {6, 6, 0, 0}, {7, 7, 0}, {8, 5, 3}, {9, 2, 4}});
    SetParameter(m201, 14, 2);
    SetParameter(m201, 104, 5);
    SetParameter(m201, 106, 3);
    SetParameter(m201, 168 + 2 * 2, 4); // channel 2's reference: sub-channel 4
    EXPECT_EQ(Reduce(m201, {0}), Done);
    EXPECT_EQ(Read(), (Kept{{{1, 1}, {6, 0}, {7, 1}, {8, 1}, {9, 1}}, {1, 6, 7, 8, 9}}));

    // Not differential: nothing but the selection.
    SetParameter(m201, 14, 1);
    SetParameter(m201, 104, 0xFFFF);
    SetParameter(m201, 168 + 2 * 2, 0xFFFF);
    EXPECT_EQ(Reduce(m201, {0}), Done);
    EXPECT_EQ(Read(), (Kept{{{1, 1}}, {1}}));

    // A pair value above 32767 matches nothing.
    SetParameter(m201, 104, 0x8005);
    SetParameter(m201, 106, 3);
    EXPECT_EQ(Reduce(m201, {0}), Done);
    EXPECT_EQ(Read(), (Kept{{{1, 1}}, {1}}));

    // Models 301 and 401 always gain (7,0); (6,0) when no reference is set.
    for (std::uint16_t kind : {3, 4, 13, 14}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Reduce(Model(kind, {{1, 0, 0}, {7, 7, 0}, {6, 6, 0}, {2, 1, 5}}), {0}), Done);
        EXPECT_EQ(Read(), (Kept{{{1, 1}, {6, 1}, {7, 1}}, {1, 6, 7}}));
    }

    // A device reference's own reference comes too, hidden, with the note.
    EXPECT_EQ(Reduce(Model(3, {{1, 0, 0}, {7, 7, 0, 1, 5}, {5, 3, 0}}), {0}), NoteReference);
    EXPECT_EQ(Read(), (Kept{{{1, 1}, {5, 0}, {7, 1}}, {1, 5, 7}}));
}

TEST_F(SubsetReduce, ContinuityNote)
{
    const std::vector<Probe> gap{{1, 3, 2}, {2, 3, 3}, {3, 3, 5}};
    EXPECT_EQ(Reduce(Model(1, gap), {0, 2}), NoteRange);
    EXPECT_EQ(Read(), (Kept{{{1, 1}, {3, 1}}, {1, 3}})) << "no probes are added";
    EXPECT_EQ(Reduce(Model(1, gap), {0, 1}), Done);
    EXPECT_EQ(Reduce(Model(11, gap), {0, 2}), Done) << "extended form: no check";
    EXPECT_EQ(Reduce(Model(0, gap), {0, 2}), Done) << "only the model 201";
    // Both notes: the range note wins.
    EXPECT_EQ(Reduce(Model(1, {{1, 3, 2, 1, 4}, {2, 3, 3}, {3, 3, 5}, {4, 0, 0}}), {0, 2}), NoteRange);
}

TEST_F(SubsetReduce, DescriptorsByKey)
{
    // The table is in key order, the inputs are not: each input takes the
    // entry with its id, not the one at its position.
    const CSubsetConfig model = Model(11, {{30, 3, 0}, {10, 1, 0}, {20, 2, 0}}, {10, 20, 30});
    EXPECT_EQ(Reduce(model, {0}), Done);
    const Orvik::Config::CManager core(Target().string());
    ASSERT_EQ(core.hardware.size(), 1u);
    const auto& table = core.hardware[0].block.analogInputs;
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first, 30);
    EXPECT_EQ(table.begin()->second.channel, 3);
}

TEST_F(SubsetReduce, RefusalsWriteNothing)
{
    const std::vector<Probe> probes{{1, 0, 0}, {2, 0, 1}};
    CSubsetConfig twoDevices = Model(1, probes);
    twoDevices.hardware.push_back(twoDevices.hardware.front());
    CSubsetConfig noDevice = Model(1, probes);
    noDevice.hardware.clear();
    CSubsetConfig shortBlock = Model(4, probes);
    shortBlock.hardware.front().parameters.pop_back();
    CSubsetConfig noDescriptor = Model(1, probes);
    noDescriptor.hardware.front().tables[0].pop_back();
    CSubsetConfig referenceWithoutDescriptor = Model(1, {{1, 0, 0, 1, 2}, {2, 0, 1}});
    referenceWithoutDescriptor.hardware.front().tables[0].pop_back();
    const struct {
        const char* what;
        const CSubsetConfig& model;
        std::vector<int> selection;
        int result;
    } cases[] = {
        {"empty selection", Model(1, probes), {}, NothingToSave},
        {"more positions than inputs", Model(1, probes), {0, 1, 1}, NothingToSave},
        {"position beyond the inputs", Model(1, probes), {2}, NothingToSave},
        {"negative position", Model(1, probes), {-1}, NothingToSave},
        {"two devices", twoDevices, {0}, NotOneDevice},
        {"no device", noDevice, {0}, NotOneDevice},
        {"parameter block one short", shortBlock, {0}, BadParameters},
        {"selected input without descriptor", noDescriptor, {1}, NoDescriptor},
        {"reference without descriptor", referenceWithoutDescriptor, {0}, NoDescriptor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reduce(c.model, c.selection), c.result) << c.what;
        EXPECT_FALSE(fs::exists(Target())) << c.what;
    }
    EXPECT_EQ(Model(1, probes).Reduce(_folder / "missing" / "x.qvc", {0}), NotWritten);
}

TEST_F(SubsetReduce, UnrecognisedDeviceTypeIsReportedAndSaved)
{
    for (std::uint16_t kind : {2, 12, 7, 0xFFF5}) {
        bool reported = false;
        EXPECT_EQ(Reduce(Model(kind, {{1, 7, 0}, {2, 6, 0}}), {0}, &reported), Done) << kind;
        EXPECT_TRUE(reported) << kind;
        EXPECT_EQ(Read(), (Kept{{{1, 1}}, {1}})) << kind;
    }
    bool reported = false;
    EXPECT_EQ(Reduce(Model(5, {{1, 7, 0}}), {0}, &reported), Done);
    EXPECT_FALSE(reported);
}

} // namespace
