/*
 * Checks the configuration tree by rendering it to indented text and comparing that with one
 * expected picture of the shared bench configuration. Each test starts from a fresh bench, fills a
 * tree from it and compares the whole text, so a stray or lost node anywhere shows up. The damaged
 * variants must yield the same picture as the intact bench, which ties them to the first test: if
 * that one fails, the others say little.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "AdminModelFixture.h"
#include "Admin/ConfigTree.h"

namespace {

using namespace Orvik::Quorvane::Admin;
using admintest::Bench;
using admintest::Picture;

// Two spaces mark one level: root, device, group, channel, point. Groups without channels and
// channels without points are still listed, and device 3 stands before device 1, so the devices
// are not sorted by id.
const char BenchPicture[] = "Devices\n"
                            "  Parallel DIO (3)\n"
                            "    Analog Inputs\n"
                            "    Digital Inputs\n"
                            "      Channel 0\n"
                            "      Channel 1\n"
                            "      Channel 2\n"
                            "        Signal (12)\n"
                            "      Channel 3\n"
                            "    Analog Outputs\n"
                            "    Digital Outputs\n"
                            "      Channel 0\n"
                            "      Channel 1\n"
                            "      Channel 2\n"
                            "      Channel 3\n"
                            "      Channel 4\n"
                            "      Channel 5\n"
                            "      Channel 6\n"
                            "      Channel 7\n"
                            "        Negative Logic (20)\n"
                            "  A/D converter model 201 (1)\n"
                            "    Analog Inputs\n"
                            "      Channel 0\n"
                            "        ThermocoupleK (10)\n"
                            "      Channel 1\n"
                            "      Channel 2\n"
                            "      Channel 3\n"
                            "      Channel 4\n"
                            "      Channel 5\n"
                            "    Digital Inputs\n"
                            "    Analog Outputs\n"
                            "    Digital Outputs\n";

TEST(ConfigTree, ShowsDevicesGroupsChannelsAndPoints)
{
    CConfigTree tree;
    EXPECT_TRUE(tree.Fill(Bench()));
    EXPECT_EQ(Picture(tree.RootGet()), BenchPicture);

    const CTreeNode& dio = *tree.RootGet().children[0];
    EXPECT_EQ(dio.datum, Datum(NodeKind::Device, 3));
    EXPECT_EQ(dio.children[3]->datum, Datum(NodeKind::Plain, Group::DigitalOutputs));
    EXPECT_EQ(dio.children[1]->children[2]->datum, Datum(NodeKind::Channel, 2));
    ASSERT_NE(tree.NodeFind(NodeKind::Input, 10), nullptr);
    // The low sixteen bits, 0x000A, are the input's id 10.
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 10)->datum, 0x00C8000Au);
    EXPECT_EQ(tree.NodeFind(NodeKind::Output, 20)->text, "Negative Logic (20)");
    // Id 20 belongs to an output, so a search must match the kind as well as the id.
    EXPECT_EQ(tree.NodeFind(NodeKind::Input, 20), nullptr);
}

TEST(ConfigTree, UnshowableRecordsAreLeftOutAndTheRestShown)
{
    Orvik::Config::CManager configuration = Bench();
    // Channel 7 of the 201, a connection naming no device, an unknown device type.
    configuration.hardware[1].block.analogInputs[11] = {7, 0, 0.0, 0.0};
    // Bad records go in front of the good ones, so a fill that stopped at the first failure would
    // lose nodes from the picture.
    configuration.inputs.insert(configuration.inputs.begin(), admintest::Input(11, 8, 1));
    configuration.inputs.insert(configuration.inputs.begin() + 1, admintest::Input(13, 8, 9));
    configuration.hardware.insert(configuration.hardware.begin(), admintest::Device(7, 5));
    // An input without an entry, an output of a device without one.
    configuration.inputs.push_back(admintest::Input(14, 8, 1));
    configuration.outputs.push_back(admintest::Output(21, 0, 1));

    CConfigTree tree;
    // False reports that something was left out; the tree is filled all the same.
    EXPECT_FALSE(tree.Fill(configuration));
    EXPECT_EQ(Picture(tree.RootGet()), BenchPicture);
}

TEST(ConfigTree, ReferenceRingsAreShownToBeMended)
{
    Orvik::Config::CManager configuration = Bench();
    // Inputs 10 and 12 are the bench's only inputs, so these references can only lead back into a
    // ring. Fill still has to end and return true.
    configuration.inputs[0].reference = 10;
    configuration.inputs[1].reference = 12;
    CConfigTree tree;
    EXPECT_TRUE(tree.Fill(configuration));
    EXPECT_EQ(Picture(tree.RootGet()), BenchPicture);
}

TEST(ConfigTree, InsertionsThatCannotBeShownAddNothing)
{
    const Orvik::Config::CManager configuration = Bench();
    CConfigTree tree;
    tree.Fill(configuration);
    Orvik::Config::CManager wider = configuration;
    // Input 15 gets an entry here, so the insertion fails on the channel and not on a missing
    // entry.
    wider.hardware[1].block.analogInputs[15] = {9, 0, 0.0, 0.0};
    try {
        tree.InputInsert(wider, admintest::Input(15, 8, 1));
        ADD_FAILURE() << "no channel 9";
    } catch (const std::invalid_argument& e) {
        // Both failures throw the same type; only the message tells a missing node from an unknown
        // device type.
        EXPECT_STREQ(e.what(), "Node");
    }
    try {
        tree.HardwareInsert(admintest::Device(9, 4));
        ADD_FAILURE() << "no type 9";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "implementation");
    }
    // Compared after both throws: a failed insertion may not leave a partly built branch behind.
    EXPECT_EQ(Picture(tree.RootGet()), BenchPicture);
}

} // namespace
