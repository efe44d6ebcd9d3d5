// A model 201 signed on to a library of LB00201's entries: on our stand-in
// (it carries the mark) the device names it in its simulation-state message
// and is listed as running on a stand-in, with the inputs it delivers, until
// it goes; on a vendor's library (the same entries, no mark) it is on
// hardware.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConverterFixture.h"
#include "HAL/LibraryLoader.h"
#include "HAL/StandInUse.h"

namespace {

using namespace Model201Test;
namespace Host = Orvik::HAL::Host;
namespace fs = std::filesystem;

class StandInMarkTest : public ConverterFixture {
protected:
    /// The device signs on (no question asked) and scans.
    void SignOn()
    {
        CConverter201& converter = Make(false);
        converter.Configure(Block({{0, 0}}));
        ASSERT_TRUE(passes.WaitFor(2));
        ASSERT_EQ(status.Count("done\r\n\t * Calibrating System...\r\n"), 1u);
        ASSERT_FALSE(converter.SimulationGet());
    }
};

TEST_F(StandInMarkTest, OnTheStandInTheDeviceSaysSoUntilItGoes)
{
    SignOn();
    const std::string path = (fs::path(Orvik::HAL::CLibraryLoader::StandInFolder()) / "libLB00201.so").string();
    const auto simulation = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(simulation.empty());
    EXPECT_FALSE(simulation.back().simulation);
    EXPECT_EQ(simulation.back().standIn, path);
    EXPECT_EQ(Orvik::HAL::StandInsInUseGet(), std::vector<std::string>{path});
    // A log of its input asks by the input's id and learns which device it
    // is; a log of other inputs learns of none.
    const std::vector<Orvik::HAL::StandInDevice> devices = Orvik::HAL::StandInsOfInputsGet({1, 9});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front().path, path);
    EXPECT_EQ(devices.front().id, 7);
    EXPECT_EQ(devices.front().inputs, std::vector<std::uint16_t>{1});
    EXPECT_TRUE(Orvik::HAL::StandInsOfInputsGet({2, 9}).empty());

    Destroy();
    EXPECT_TRUE(Orvik::HAL::StandInsInUseGet().empty());
    EXPECT_TRUE(Orvik::HAL::StandInsOfInputsGet({1}).empty());
}

class VendorLibraryTest : public StandInMarkTest {
protected:
    // Before the fixture's members load the library: the vendor's (unmarked)
    // one is found first.
    static void SetUpTestSuite() { ::setenv("QV_VENDOR_LIB_DIR", LB00201_UNMARKED_DIR, 1); }
    static void TearDownTestSuite() { ::unsetenv("QV_VENDOR_LIB_DIR"); }
};

TEST_F(VendorLibraryTest, OnAVendorsLibraryTheDeviceIsOnHardware)
{
    SignOn();
    const auto simulation = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(simulation.empty());
    EXPECT_FALSE(simulation.back().simulation);
    EXPECT_EQ(simulation.back().standIn, "");
    EXPECT_TRUE(Orvik::HAL::StandInsInUseGet().empty());
}

} // namespace
