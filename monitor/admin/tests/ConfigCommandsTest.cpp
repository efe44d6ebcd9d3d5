/*
 * Tests how the editor's commands keep records, device tables and tree nodes in step. Each test
 * starts from a filled tree and drives a dialog through check and Apply before telling the
 * commands, since these act on the record the dialog has stored. Counting the change callback and
 * collecting the messages shows what the user would notice.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Admin/ConfigCommands.h"
#include "Admin/ConfigHardwareDialog.h"
#include "Admin/ConfigInputDialog.h"
#include "AdminModelFixture.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Admin;
using Orvik::Config::CManager;

// The bench with a simulator 4 (type K 5 on analog channel 0, input 6 on
// channel 1 referring to 5), each step done as the tree view does it.
class ConfigCommandsTest : public testing::Test {
protected:
    // Fill shows the bench first; the simulator and its two inputs then go through the dialogs.
    // The simulator is added last, so hardware.back() is device 4 in the tests.
    ConfigCommandsTest()
    {
        tree.Fill(configuration);
        CConfigHardwareDialog hardware(configuration);
        // FieldsCheck returns a failure or nothing, so false means the form was accepted.
        EXPECT_FALSE(hardware.FieldsCheck({"4", 0}));
        hardware.Apply();
        commands.HardwareAdded(hardware.RecordGet());
        // A cold junction 5, and a thermocouple 6 over it.
        InputNew("5", "3", "0", "0");
        // Input 5 must exist before this one, because a thermocouple is refused without a
        // reference that reads a temperature.
        InputNew("6", "8", "1", "5");
        // The set-up counted its own changes; from here on each test counts only its own.
        modified = 0;
    }

    // Fields not named here keep the form's proposals. A failed assertion leaves only this helper,
    // not the calling test.
    void InputNew(const std::string& id, int code, const std::string& channel, const std::string& reference,
                  const std::string& connection = "4")
    {
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.id = id;
        fields.type = code;
        fields.connection = connection;
        fields.channel = channel;
        fields.reference = reference;
        ASSERT_FALSE(dialog.FieldsCheck(fields));
        dialog.Apply();
        commands.InputAdded(dialog.RecordGet());
    }
    // Takes the type code as text; a string literal cannot become an int, so the calls in the
    // constructor choose this overload.
    void InputNew(const std::string& id, const std::string& code, const std::string& channel,
                  const std::string& reference)
    {
        InputNew(id, std::stoi(code), channel, reference);
    }

    // The input must have a node, as the result of NodeFind is dereferenced. The node is looked up
    // by the old id even after Apply, because the tree learns of a new id only through
    // InputEdited.
    void InputEdit(std::uint16_t id, const std::function<void(CConfigInputDialog::Fields&)>& change)
    {
        CConfigInputDialog dialog(configuration, id);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        change(fields);
        ASSERT_FALSE(dialog.FieldsCheck(fields));
        dialog.Apply();
        commands.InputEdited(*tree.NodeFind(NodeKind::Input, id), dialog.RecordGet());
    }

    const Orvik::Config::Node::CInput* Input(std::uint16_t id) const
    {
        for (const auto& input : configuration.inputs)
            if (input.id == id) return &input;
        return nullptr;
    }

    // Joins the texts from the root down to the node. A null node gives an empty path, so a
    // missing node fails the comparison instead of crashing the test.
    std::string Path(const CTreeNode* node) const
    {
        std::string path;
        for (; node != nullptr; node = node->parent)
            path = node->text + (path.empty() ? "" : "/") + path;
        return path;
    }

    CManager configuration = admintest::Bench();
    CConfigTree tree;
    int modified = 0;
    std::vector<std::string> messages;
    // Declared last because it refers to the configuration and the tree, which must be constructed
    // before it and outlive it.
    CConfigCommands commands{configuration, tree, [this] { ++modified; },
                             [this](const std::string& text) { messages.push_back(text); }};
};

TEST_F(ConfigCommandsTest, NewRecordsGetTheirNodesAndMarkTheDocument)
{
    EXPECT_EQ(Path(tree.NodeFind(NodeKind::Input, 5)), "Devices/Simulator (4)/Analog Inputs/Channel 0/Solid State (5)");
    EXPECT_EQ(Path(tree.NodeFind(NodeKind::Input, 6)),
              "Devices/Simulator (4)/Analog Inputs/Channel 1/ThermocoupleK (6)");
    EXPECT_TRUE(messages.empty());

    // Channel 9 of the 201: stored, told, not shown, still a change.
    InputNew("7", 8, "9", "5", "1");
    // A model 201 has six analog inputs, so there is no node for channel 9 and the insertion
    // throws "Node". The command turns that into this message.
    EXPECT_EQ(messages, std::vector<std::string>{"Error, invalid argument:Node"});
    EXPECT_NE(Input(7), nullptr);
    EXPECT_EQ(configuration.hardware[1].block.analogInputs.at(7).channel, 9);
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 7), nullptr);
    EXPECT_EQ(modified, 1);
}

TEST_F(ConfigCommandsTest, RenamingMovesRecordEntryAndReferences)
{
    auto& table = configuration.hardware.back().block.analogInputs;
    // A value that the form does not show marks the entry, so the test can tell a moved entry from
    // a fresh one.
    table.at(5).value = 2.25;
    InputEdit(5, [](auto& fields) { fields.id = "9"; });
    // The four are 12 and 10 from the bench and 5 and 6 from the set-up.
    EXPECT_EQ(configuration.inputs.size(), 4u) << "one record, not a second";
    EXPECT_EQ(Input(5), nullptr);
    ASSERT_NE(Input(9), nullptr);
    EXPECT_EQ(table.count(5), 0u);
    EXPECT_EQ(table.at(9).value, 2.25);
    // Input 6 was not edited itself; its reference has to follow the new id or it would name no
    // input.
    EXPECT_EQ(Input(6)->reference, 9);
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 5), nullptr);
    EXPECT_EQ(Path(tree.NodeFind(NodeKind::Input, 9)), "Devices/Simulator (4)/Analog Inputs/Channel 0/Solid State (9)");
    EXPECT_EQ(modified, 1);
}

TEST_F(ConfigCommandsTest, ASignalMovesToTheDigitalInputsAndIsStoredSo)
{
    // Onto the parallel DIO: a converter has no on/off line.
    InputEdit(5, [](auto& fields) {
        fields.type = 4;
        fields.connection = "3";
    });
    auto& block = configuration.hardware.front().block;
    // The type change moves the entry from one device's analog table to the other's digital table,
    // and no copy may stay behind.
    EXPECT_EQ(configuration.hardware.back().block.analogInputs.count(5), 0u);
    EXPECT_EQ(block.digitalInputs.count(5), 1u);
    EXPECT_EQ(Path(tree.NodeFind(NodeKind::Input, 5)), "Devices/Parallel DIO (3)/Digital Inputs/Channel 0/Signal (5)");

    // Writing and reading back shows that both the type and the choice of table survive storage.
    std::stringstream body;
    configuration.Write(body);
    CManager reread;
    reread.Read(body);
    for (const auto& input : reread.inputs)
        if (input.id == 5) {
            EXPECT_EQ(input.implementation, 4);
        }
    EXPECT_EQ(reread.hardware.front().block.digitalInputs.count(5), 1u);
}

TEST_F(ConfigCommandsTest, DeletionsTakeTheirRecordsAndNodes)
{
    commands.Delete(*tree.NodeFind(NodeKind::Input, 6));
    EXPECT_EQ(Input(6), nullptr);
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 6), nullptr);
    EXPECT_EQ(configuration.hardware.back().block.analogInputs.count(6), 1u) << "the entry stays";
    EXPECT_EQ(modified, 1);

    // Input 5 is wired to device 4 and goes with it. The whole deletion counts as one change, not
    // one for each record.
    commands.Delete(*tree.NodeFind(NodeKind::Device, 4));
    EXPECT_EQ(configuration.hardware.size(), 2u);
    EXPECT_EQ(Input(5), nullptr);
    EXPECT_EQ(tree.NodeFind(NodeKind::Device, 4), nullptr);
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 5), nullptr);
    EXPECT_NE(Input(10), nullptr) << "the 201's input stays";
    EXPECT_NE(Input(12), nullptr);
    EXPECT_EQ(configuration.outputs.size(), 1u);
    EXPECT_EQ(tree.RootGet().children.size(), 2u);
    EXPECT_EQ(modified, 2);

    // Device 3 carries both a signal input and the only output, so this covers the removal of
    // outputs too.
    commands.Delete(*tree.NodeFind(NodeKind::Device, 3));
    EXPECT_TRUE(configuration.outputs.empty());
    EXPECT_EQ(Input(12), nullptr);

    // A node whose record is gone.
    CTreeNode& stale = *tree.NodeFind(NodeKind::Input, 10);
    // The records are cleared behind the tree's back. Delete must then throw and leave the node
    // where it is.
    configuration.inputs.clear();
    EXPECT_THROW(commands.Delete(stale), std::invalid_argument);
    EXPECT_NE(tree.NodeFind(NodeKind::Input, 10), nullptr);
    // Groups and channels delete nothing.
    commands.Delete(*tree.RootGet().children[0]->children[0]);
    // The three are input 6, device 4 and device 3; neither the throw nor the group adds to them.
    EXPECT_EQ(modified, 3);
}

TEST_F(ConfigCommandsTest, ACancelledDialogChangesNothing)
{
    // The written form of the whole configuration is compared, so a change to any stored field
    // would show.
    const std::string before = ConfigSamples::Body(configuration);
    {
        CConfigInputDialog dialog(configuration, 5);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.id = "11";
        dialog.EquationEdit("3");
        // The fields are valid and accepted, yet without Apply they stay in the dialog, which is
        // gone at the end of this block.
        EXPECT_FALSE(dialog.FieldsCheck(fields));
    }
    EXPECT_EQ(ConfigSamples::Body(configuration), before);
    EXPECT_EQ(modified, 0);
}

} // namespace
