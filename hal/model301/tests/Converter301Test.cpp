// The model 301 class on the AD_USB stand-in: the probe schedule, what is
// published, sign-on, read errors, a silent converter, library failures and
// simulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Fixture301.h"
#include "qvtest/TempPath.h"
#include "xstl/exceptions.h"

namespace {

using namespace Model301Test;
namespace Host = Orvik::HAL::Host;

/// One count of the converter, in millivolts.
constexpr double Count = 10000.0 / 16777216.0;

// A plain substring search, so a part that names several log entries matches only when they stand
// next to each other in that order.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The three usable probes get the codes 0f, 0e and 1d: the channel in the high four bits, 15 minus
// the sub-channel in the low four. For channel 1, sub-channel 2 that is 1 and 15 - 2 = 13, hence
// 1d.
TEST_F(Fixture301, ScansEveryProbeAndPublishesOnlyChannelsBelowEight)
{
    lib.Input(0, 0, 1.5);
    lib.Input(0, 1, -2.25);
    lib.Input(1, 2, 3.0);
    Make().Configure(Block({{0, 0}, {0, 1}, {1, 2}, {8, 0, 7.0}, {1, 16, 9.0}}));
    ASSERT_TRUE(passes.WaitFor(4));
    // Positions are numbered from 1 in the order of the block. One count, about 0.0006 mV, is the
    // tolerance because the input is rounded to a whole count on its way.
    EXPECT_NEAR(Value(1).first, 1.5, Count);
    EXPECT_NEAR(Value(2).first, -2.25, Count);
    EXPECT_NEAR(Value(3).first, 3.0, Count);
    // Channel 8 and sub-channel 16 are neither scanned nor published: their
    // readings stay as the configuration reset them.
    EXPECT_EQ(Value(4), std::make_pair(0.0, false));
    EXPECT_EQ(Value(5), std::make_pair(0.0, false));
    // Three probes, each taking 4 averaged and 1 discarded reading, at 1024 readings a second. The
    // two refused positions add no time.
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 3 * 5 / 1024.0);

    const std::string log = lib.CallLog();
    EXPECT_TRUE(Contains(log, "SP_DisableDialog SP_InitAllDevices SP_SendRate SP_SendChan:00 SP_SendDigOut:0f "
                              "DLL_StartScan_DIO"))
        << log;
    // Blank between probes; the channel is sent only when it changes.
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendDigOut:0e")) << log;
    // The channel changes while the blank code is out, and the new probe is selected only
    // afterwards, so no probe is ever connected on the wrong A/D channel.
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendChan:01 SP_SendDigOut:1d")) << log;
    // The wrap from the last probe to the first: the channel has to go back to 0 before 0f is sent
    // again.
    EXPECT_TRUE(Contains(log, "SP_SendDigOut:ff SP_SendChan:00 SP_SendDigOut:0f")) << log;
    // 8f is what the coding rule would give for channel 8, sub-channel 0.
    EXPECT_FALSE(Contains(log, ":8f")) << log;
    EXPECT_FALSE(Posted<Host::ScanIntervalMessage>().empty());
    const auto connections = Posted<Host::ConnectionMessage>();
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections[0].kind, Host::ConnectionKind::Usb);
}

// Under the settings used here, channel 7, sub-channel 0 is the zero reference: probe 1 is
// published as 2.0 - 0.5 = 1.5 mV, while the reference itself keeps its own 0.5 mV.
TEST_F(Fixture301, ZeroReferenceIsSubtractedFromTheOtherProbes)
{
    lib.Input(0, 0, 2.0);
    lib.Input(7, 0, 0.5);
    Make().Configure(Block({{0, 0}, {7, 0}}));
    ASSERT_TRUE(passes.WaitFor(4));
    // Two counts of tolerance, since both the probe and the reference bring their own rounding
    // into the difference.
    EXPECT_NEAR(Value(1).first, 1.5, 2 * Count);
    EXPECT_NEAR(Value(2).first, 0.5, Count);
}

// An average is normally closed when the code of another probe comes back. With a single probe
// that change never comes, so the device has to complete the probe itself at each pass.
TEST_F(Fixture301, SingleProbeIsCompletedEveryPass)
{
    lib.Input(2, 3, 4.25);
    Make().Configure(Block({{2, 3}}, FastSettings(2, 0)));
    ASSERT_TRUE(passes.WaitFor(3));
    const auto [value, stored] = Value(1);
    EXPECT_TRUE(stored);
    EXPECT_NEAR(value, 4.25, Count);
}

// Channel 9 is outside 0-7, so the schedule is empty. Passes must still be counted, or whoever
// waits for them would hang, but the converter is not asked to scan.
TEST_F(Fixture301, NoProbeStartsNoScan)
{
    Make().Configure(Block({{9, 0}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_EQ(device->GetScanInterval(), 0.0);
    EXPECT_FALSE(Contains(lib.CallLog(), "DLL_StartScan_DIO"));
}

// The converter signs on but delivers nothing, so a wait for readings without a bound would hold
// the acquisition up for good.
TEST_F(Fixture301, SilentConverterIsGivenUpWithinTheBoundAndRestarted)
{
    lib.Silent(1);
    Make().Configure(Block({{0, 0}, {0, 1}}));
    ASSERT_TRUE(status.WaitFor("restarting the scan"));
    // The next pass signs on and starts again.
    ASSERT_TRUE(passes.WaitFor(passes.Count() + 2));
    const std::string log = lib.CallLog();
    // The inner search finds the first scan start, the outer one a sign-on after it. If no scan
    // was started, the inner result is npos and the outer search fails too, so the check cannot
    // pass by accident.
    EXPECT_NE(log.find("SP_InitAllDevices", log.find("DLL_StartScan_DIO")), std::string::npos) << log;
    // The device lock is let go: the device answers and stops.
    EXPECT_EQ(Value(1).second, false);
    // Destroyed here while the converter is still silent, so that a device unable to stop in that
    // state hangs in this test.
    device.reset();
}

TEST_F(Fixture301, ReadErrorIsReportedAndTheConverterSignedOnAgain)
{
    // 0x108 is 264 in decimal, the number in the expected message. It combines two bits, 0x08 for
    // the halted scan and 0x100 for the disconnected device, and each gets its own line.
    lib.ScanError(0x108, 1);
    Make().Configure(Block({{0, 0}, {0, 1}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_TRUE(Contains(debug.Text(), "AD301 Data Read Error: 264 1\r\n\tScan Error: scan has halted.\r\n"
                                       "\tScan Error: scan device disconnected.\r\n"))
        << debug.Text();
    const std::string log = lib.CallLog();
    const auto second = log.find("SP_InitAllDevices", log.find("DLL_StartScan_DIO"));
    ASSERT_NE(second, std::string::npos) << log;
    // Searching from the second sign-on and expecting that same position proves the sequence
    // begins right there. The old scan is ended before channel and code are sent and a new one
    // starts, and the rate is not sent again.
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
    // Each answer gets one failed sign-on with the two status bits of 0x11. A Retry therefore
    // succeeds at its second attempt.
    for (const auto answer : {Host::Answer::Retry, Host::Answer::Ignore, Host::Answer::Abort})
        SignOnAnswerExpect(answer, Block({{0, 0}}), question, [&] { lib.SignOn(1, 0x11); });
    // One failure for each of the three answers. A retry that failed again would bring a fourth.
    EXPECT_EQ(status.Count("\tDevice not found.\r\n\tDevice has no power.\r\n"), 3u);
    EXPECT_GE(status.Count("Trying to reconnect to 301..."), 1u);
    EXPECT_GE(status.Count("Continuing in simulation mode.\r\n"), 1u);
}

// The converter never answers and the question is held open, so only the destruction of the device
// can end it.
TEST_F(Fixture301, StopEndsAnOpenSignOnQuestion)
{
    lib.SignOn(-1, 0);
    host->QuestionsHold();
    Make().Configure(Block({{0, 0}}));
    // Without this wait the device could be destroyed before it ever asked, and the test would
    // prove nothing.
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    device.reset();
    // Stopping must not be taken for an answer that asks the program to close.
    EXPECT_TRUE(Posted<Host::CloseRequestMessage>().empty());
}

// Two different failures: a file the loader cannot load at all, and a library that loads but lacks
// an entry. Both messages name the DLL, while the reason gives the path of the file actually
// tried.
TEST_F(Fixture301, LibraryFailuresLeaveTheDeviceInItsErrorStateNamingTheFileAndWhy)
{
    const qvtest::CUnloadableLibrary unloadable("libAD_USB2k.so");
    LibraryFailureExpect(unloadable.FolderGet(), Block({{0, 0}}), "Error Loading \"AD_USB2k.DLL\".",
                         unloadable.FolderGet() + "/libAD_USB2k.so: file too short");
    LibraryFailureExpect(AD_USB_INCOMPLETE_DIR, Block({{0, 0}}), "Corrupt Library, \"AD_USB2k.DLL\"",
                         AD_USB_INCOMPLETE_DIR "/libAD_USB2k.so: it lacks the entry SP_EndScan");
}

TEST_F(Fixture301, SimulationWandersInSmallSteps)
{
    SimulatedStepsExpect(Block({{0, 0, 10.0}, {1, 1, -3.0}}, FastSettings(1, 0)), Orvik::Unit::Millivolts, 10.0, 0.005);
    // A simulated device must leave the hardware alone, so not even a sign-on may be logged.
    EXPECT_EQ(lib.CallLog().find("SP_InitAllDevices"), std::string::npos);
    const auto states = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.front().simulation);
}

// A block with one field no converter can run falls back in that field
// alone: the device number, the reference probes and the other fields stay
// as stored, and the status line names the field replaced.
TEST_F(Fixture301, UnusableFieldIsReplacedAloneAndNamed)
{
    // `spoil` damages the stored block, and `fallback` makes the same block into what the device
    // should hold afterwards.
    struct Case {
        const char* line;
        std::function<void(AD301Settings&)> spoil;
        std::function<void(AD301Settings&)> fallback;
    };
    // In the first case the fallback equals the stored value: a rate of 0 stays 0, yet it must
    // still be reported.
    const Case cases[] = {
        {"Unusable setting replaced: rate 0 Hz -> none (one pass a second).\r\n",
         [](AD301Settings& s) { s.Set(A::Rate, 0.0); }, [](AD301Settings& s) { s.Set(A::Rate, 0.0); }},
        {"Unusable setting replaced: rate -inf Hz -> none (one pass a second).\r\n",
         [](AD301Settings& s) { s.Set(A::Rate, -std::numeric_limits<double>::infinity()); },
         [](AD301Settings& s) { s.Set(A::Rate, 0.0); }},
        {"Unusable setting replaced: A/D gain -2 -> 1.\r\n", [](AD301Settings& s) { s.Set(A::Gain, -2.0); },
         [](AD301Settings& s) { s.Set(A::Gain, 1.0); }},
        {"Unusable setting replaced: channel 1 gain nan -> 1.\r\n",
         [](AD301Settings& s) { s.Set(A::Channel1Gain, std::numeric_limits<double>::quiet_NaN()); },
         [](AD301Settings& s) { s.Set(A::Channel1Gain, 1.0); }},
        {"Unusable setting replaced: averaging 65537 -> 1.\r\n",
         [](AD301Settings& s) {
             // The smallest refused averaging: the maximum is 65536, so this gives the 65537 in
             // the message.
             s.Set(A::Averaging, Orvik::HAL::Implementation::CSettingsRepair::AveragingMaximum + 1);
         },
         [](AD301Settings& s) { s.Set(A::Averaging, 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The status lines, pass count and call log are shared by all cases. Left uncleared, a
        // line or entry from an earlier case could satisfy or spoil the checks below.
        status.Clear();
        passes.Reset();
        lib.CallLogClear();
        // Values chosen to stand out, so that a repair which replaced the whole block with
        // defaults would fail the comparison.
        AD301Settings stored = FastSettings(3, 2);
        stored.Set(A::DeviceNumber, std::uint16_t{7});
        stored.Set(A::Channel0Gain, 2.0);
        stored.Set(A::Zero0Subchannel, std::int16_t{5});
        stored.Set(A::FullScaleReferenceChannel, std::int16_t{1});
        stored.Set(A::FullScaleReferenceSubchannel, std::int16_t{4});
        // Copied before the damage is done; the two blocks then differ in the tested field alone,
        // or not at all for rate 0.
        AD301Settings expected = stored;
        c.fallback(expected);
        c.spoil(stored);
        Make().Configure(Block({{0, 0}, {0, 1}}, stored));
        ASSERT_TRUE(status.WaitFor(c.line)) << ::testing::PrintToString(status.Lines());
        ASSERT_TRUE(passes.WaitFor(1));
        EXPECT_TRUE(device->SettingsGet() == expected);
        EXPECT_EQ(status.Count("Unusable setting"), 1u) << "said once";
        EXPECT_EQ(status.Count("Signing on to USB device 7 at "), 1u);
        if (expected.Get(A::Rate) == 0.0) {
            // No rate: one pass a second, and the converter is asked for none.
            EXPECT_EQ(device->GetScanInterval(), 1.0);
            EXPECT_FALSE(Contains(lib.CallLog(), "SP_SendRate")) << lib.CallLog();
        }
        // The device goes before the next round clears the shared records, so that it cannot write
        // into them afterwards.
        device.reset();
    }
}

// A default-constructed block is all zeros: its gains would divide by zero and its averaging would
// keep no reading.
TEST_F(Fixture301, DamagedSettingsBlockKeepsWorkingSettings)
{
    AD301Settings zero;
    Make().Configure(Block({{0, 0}}, zero));
    // Read without waiting for a pass, so the repair must be complete when Configure returns.
    const AD301Settings kept = device->SettingsGet();
    EXPECT_EQ(kept.Get(A::Averaging), 1u);
    EXPECT_EQ(kept.Get(A::Gain), 1.0);
    ASSERT_TRUE(passes.WaitFor(2));
    // The zero rate is kept and means one pass a second, so the interval is 1 s rather than 0.
    EXPECT_GT(device->GetScanInterval(), 0.0);
}

// Scenario numbers are numbers: a reading of "nan" would be no count at all.
TEST_F(Fixture301, ScenarioRefusesWhatIsNoNumber)
{
    struct Case {
        const char* line;
        bool taken;
    };
    // 1e999 is written like a number but exceeds the range of a double. Sub-channel 16 and channel
    // 8 are each one past the last valid index.
    const Case cases[] = {
        {"input 0 0 1.5", true}, {"input 0 0 nan", false}, {"input 0 0 -inf", false}, {"input 0 0 1e999", false},
        {"input 0 16 1", false}, {"input 8 0 1", false},   {"signon 1 16", true},
    };
    const std::string path = qvtest::TempPath("301.scenario");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Load opens it. Its first line also checks that comments are skipped.
        std::ofstream(path) << "# a scenario\n" << c.line << "\n";
        EXPECT_EQ(lib.Load(path.c_str()) != 0, c.taken);
    }
    std::remove(path.c_str());
}

} // namespace
