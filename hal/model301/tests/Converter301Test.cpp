// The model 301 class on the AD_USB stand-in: the probe schedule, what is
// published, sign-on, read errors, a silent converter, library failures and
// simulation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture301.h"
#include "xstl/exceptions.h"

namespace {

using namespace Model301Test;
namespace Host = Orvik::HAL::Host;

/// One count of the converter, in millivolts.
constexpr double Count = 10000.0 / 16777216.0;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(Fixture301, ScansEveryProbeAndPublishesOnlyChannelsBelowEight)
{
    lib.Input(0, 0, 1.5);
    lib.Input(0, 1, -2.25);
    lib.Input(1, 2, 3.0);
    Make().Configure(Block({{0, 0}, {0, 1}, {1, 2}, {8, 0, 7.0}}));
    ASSERT_TRUE(passes.WaitFor(4));
    EXPECT_NEAR(Value(1).first, 1.5, Count);
    EXPECT_NEAR(Value(2).first, -2.25, Count);
    EXPECT_NEAR(Value(3).first, 3.0, Count);
    // Channel 8 is neither scanned nor published: its reading stays as the
    // configuration reset it.
    EXPECT_EQ(Value(4), std::make_pair(0.0, false));
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 3 * 5 / 1024.0);

    const std::string log = lib.CallLog();
    EXPECT_TRUE(Contains(log, "SP_DisableDialog SP_InitAllDevices SP_SendRate SP_SendChan:00 SP_SendDigOut:0f "
                              "DLL_StartScan_DIO"))
        << log;
    // Blank between probes; the channel is sent only when it changes.
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendDigOut:0e")) << log;
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendChan:01 SP_SendDigOut:1d")) << log;
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendChan:00 SP_SendDigOut:0f")) << log;
    EXPECT_FALSE(Contains(log, ":8f")) << log;
    EXPECT_FALSE(Posted<Host::ScanIntervalMessage>().empty());
    const auto connections = Posted<Host::ConnectionMessage>();
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections[0].kind, Host::ConnectionKind::Usb);
}

TEST_F(Fixture301, ZeroReferenceIsSubtractedFromTheOtherProbes)
{
    lib.Input(0, 0, 2.0);
    lib.Input(7, 0, 0.5);
    Make().Configure(Block({{0, 0}, {7, 0}}));
    ASSERT_TRUE(passes.WaitFor(4));
    EXPECT_NEAR(Value(1).first, 1.5, 2 * Count);
    EXPECT_NEAR(Value(2).first, 0.5, Count);
}

TEST_F(Fixture301, SingleProbeIsCompletedEveryPass)
{
    lib.Input(2, 3, 4.25);
    Make().Configure(Block({{2, 3}}, FastSettings(2, 0)));
    ASSERT_TRUE(passes.WaitFor(3));
    const auto [value, stored] = Value(1);
    EXPECT_TRUE(stored);
    EXPECT_NEAR(value, 4.25, Count);
}

TEST_F(Fixture301, NoProbeStartsNoScan)
{
    Make().Configure(Block({{9, 0}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_EQ(device->GetScanInterval(), 0.0);
    EXPECT_FALSE(Contains(lib.CallLog(), "DLL_StartScan_DIO"));
}

TEST_F(Fixture301, SilentConverterIsGivenUpWithinTheBoundAndRestarted)
{
    lib.Silent(1);
    Make().Configure(Block({{0, 0}, {0, 1}}));
    ASSERT_TRUE(status.WaitFor("restarting the scan"));
    // The next pass signs on and starts again.
    ASSERT_TRUE(passes.WaitFor(passes.Count() + 2));
    const std::string log = lib.CallLog();
    EXPECT_NE(log.find("SP_InitAllDevices", log.find("DLL_StartScan_DIO")), std::string::npos) << log;
    // The device lock is let go: the device answers and stops.
    EXPECT_EQ(Value(1).second, false);
    device.reset();
}

TEST_F(Fixture301, ReadErrorIsReportedAndTheConverterSignedOnAgain)
{
    lib.ScanError(0x108, 1);
    Make().Configure(Block({{0, 0}, {0, 1}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_TRUE(Contains(debug.Text(), "AD301 Data Read Error: 264 1\r\n\tScan Error: scan has halted.\r\n"
                                       "\tScan Error: scan device disconnected.\r\n"))
        << debug.Text();
    const std::string log = lib.CallLog();
    const auto second = log.find("SP_InitAllDevices", log.find("DLL_StartScan_DIO"));
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find("SP_InitAllDevices SP_EndScan SP_SendChan:00 SP_SendDigOut:0f DLL_StartScan_DIO", second),
              second)
        << log;
}

// The sign-on box: Retry tries again, Ignore and Abort end in simulation.
TEST_F(Fixture301, SignOnAnswers)
{
    const std::string question =
        "Could not connect to hardware.  Please check that hardware has power and cable is properly seated.  Choose "
        "Abort to exit, Retry to attempt to reconnect, or Ignore to run in simulation mode.";
    for (const auto answer : {Host::Answer::Retry, Host::Answer::Ignore, Host::Answer::Abort})
        SignOnAnswerExpect(answer, Block({{0, 0}}), question, [&] { lib.SignOn(1, 0x11); });
    EXPECT_EQ(status.Count("\tDevice not found.\r\n\tDevice has no power.\r\n"), 3u);
    EXPECT_GE(status.Count("Trying to reconnect to 301..."), 1u);
    EXPECT_GE(status.Count("Continuing in simulation mode.\r\n"), 1u);
}

TEST_F(Fixture301, StopEndsAnOpenSignOnQuestion)
{
    lib.SignOn(-1, 0);
    host->QuestionsHold();
    Make().Configure(Block({{0, 0}}));
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    device.reset();
    EXPECT_TRUE(Posted<Host::CloseRequestMessage>().empty());
}

TEST_F(Fixture301, LibraryFailuresFailConfigure)
{
    const qvtest::CUnloadableLibrary unloadable("libAD_USB2k.so");
    ConfigureRefused(unloadable.FolderGet(), Block({{0, 0}}), "Error Loading \"AD_USB2k.DLL\".");
    ConfigureRefused(AD_USB_INCOMPLETE_DIR, Block({{0, 0}}), "Corrupt Library, \"AD_USB2k.DLL\"");
}

TEST_F(Fixture301, SimulationWandersInSmallSteps)
{
    SimulatedStepsExpect(Block({{0, 0, 10.0}, {1, 1, -3.0}}, FastSettings(1, 0)), Orvik::Unit::Millivolts, 10.0, 0.005);
    EXPECT_EQ(lib.CallLog().find("SP_InitAllDevices"), std::string::npos);
    const auto states = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.front().simulation);
}

TEST_F(Fixture301, DamagedSettingsBlockKeepsWorkingSettings)
{
    AD301Settings zero;
    Make().Configure(Block({{0, 0}}, zero));
    const AD301Settings kept = device->SettingsGet();
    EXPECT_EQ(kept.Get(A::Averaging), 1u);
    EXPECT_EQ(kept.Get(A::Gain), 1.0);
    ASSERT_TRUE(passes.WaitFor(2));
    EXPECT_GT(device->GetScanInterval(), 0.0);
}

} // namespace
