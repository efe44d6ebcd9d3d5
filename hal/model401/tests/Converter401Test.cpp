// The model 401 class on the M40x stand-in: the rows of both scan types,
// averaging, the address, sign-on, what a misbehaving library reports, library
// failures and simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <fstream>
#include <string>
#include <vector>

#include "Fixture401.h"
#include "HAL/LibraryLoader.h"
#include "HAL/Model401/AD401Dialog.h"
#include "xstl/exceptions.h"

namespace {

using namespace Model401Test;
namespace Host = Orvik::HAL::Host;
using Orvik::HAL::Implementation::CAD401Dialog;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(Fixture401, ExtendedRowsSplitOverBothChannelsRanges)
{
    Address("10.0.0.2");
    for (int s = 2; s <= 5; ++s)
        lib.Input(0, s, 0.1 * s, 0.0);
    lib.Input(1, 0, 0.75, 0.0);
    lib.Reference(5.0, 0.0);
    // (0,3) inactive still lies in the range; channel 9, never scanned, names
    // the last channel.
    Make().Configure(Block({{0, 2}, {0, 3}, {0, 5}, {1, 0}, {9, 1}}));
    device->SetChannelActive(2, false, true);
    ASSERT_TRUE(passes.WaitFor(4));
    const std::string log = lib.CallLog();
    EXPECT_TRUE(Contains(log, "Pub_ResetScanDataObj:163:9:1 Pub_ExtendedScan:2:5:0:0:0:0:1:0")) << log;
    EXPECT_NEAR(Value(1).first, 200.0, 1e-9);
    EXPECT_NEAR(Value(3).first, 500.0, 1e-9);
    EXPECT_NEAR(Value(4).first, 750.0, 1e-9);
    EXPECT_NEAR(Value(4, Orvik::Unit::Volts).first, 0.75, 1e-12);
    const auto connections = Posted<Host::ConnectionMessage>();
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ(connections.back().kind, Host::ConnectionKind::Network);
    EXPECT_EQ(connections.back().address, "10.0.0.2");
}

TEST_F(Fixture401, StandardRowsTakeTheReferencesOfChannelsSixAndSeven)
{
    Address("10.0.0.2");
    lib.Input(0, 0, 0.25, 0.0);
    lib.Input(1, 0, -0.5, 0.0);
    lib.Reference(5.0, 0.001);
    Make().Configure(Block({{0, 0}, {1, 0}, {6, 0}, {7, 0}, {8, 0}}, Settings(A::StandardScan)));
    device->SetChannelActive(5, false, true);
    ASSERT_TRUE(passes.WaitFor(4));
    EXPECT_TRUE(Contains(lib.CallLog(), "Pub_StartScan:135:8")) << lib.CallLog();
    EXPECT_NEAR(Value(1).first, 250.0, 1e-9);
    EXPECT_NEAR(Value(2).first, -500.0, 1e-9);
    EXPECT_NEAR(Value(3).first, 5000.0, 1e-9);
    EXPECT_NEAR(Value(4).first, 1.0, 1e-9);
}

// Averaging 4 stores after scans 4, 8, 12 the mean of the last four corrected
// readings; after Apply the count and the partial sums start again.
TEST_F(Fixture401, AveragesEveryFourScansAndAfresh)
{
    Address("10.0.0.2");
    lib.Input(0, 0, 1.0, 0.001);
    // Everything is in place before the first pass.
    Make();
    CAD401Dialog dialog(*device);
    dialog.Init();
    CAD401Dialog::Fields fields = dialog.FieldsGet();
    fields.averaging = "4";
    fields.rate = "500";
    ASSERT_FALSE(dialog.Validate(fields));
    std::vector<double> seen;
    std::mutex mutex;
    passes.ActionSet([&](int pass, Orvik::HAL::Device::IDevice& passed) {
        const double value = ValueOf(passed, 1, Orvik::Unit::Volts).first;
        // Mid-way through an average (scans 9 and 10 summed): Apply.
        if (pass == 10) dialog.OnApply(fields);
        std::lock_guard lock(mutex);
        seen.push_back(value);
    });
    device->Configure(Block({{0, 0}}, Settings(A::ExtendedScan, 4)));
    // The action of a pass runs after the count moved: one more pass.
    ASSERT_TRUE(passes.WaitFor(21));
    passes.ActionSet(nullptr);
    EXPECT_EQ(device->LibraryBlockGet().Get(A::BlockRate), 500.0);
    // No pass runs the action any more once the device is gone.
    device.reset();
    std::lock_guard lock(mutex);
    ASSERT_GE(seen.size(), 20u);
    // One row per pass: scans 1-3 store nothing, 4 the mean of 1-4.
    EXPECT_EQ(seen[2], 0.0);
    EXPECT_NEAR(seen[3], 1.0025, 1e-12);
    EXPECT_NEAR(seen[6], 1.0025, 1e-12);
    EXPECT_NEAR(seen[7], 1.0065, 1e-12);
    // Pass 11 reconfigures; the converter's rows start again and the first
    // average after Apply is of the four rows since, nothing older.
    EXPECT_NEAR(seen[12], 1.0065, 1e-12);
    EXPECT_NEAR(seen[13], 1.0025, 1e-12);
}

TEST_F(Fixture401, AddressFromTheProfile)
{
    struct Case {
        std::string address;
        std::string box;
    };
    const Case cases[] = {
        {"192.168.100.200", ""},
        {"192.168.100.2001", "IP address is malformed in registry.  Please verify the IP address & run QVSettings."},
        {"", "Couldn't find IP address in registry.  Please verify the IP address & run QVSettings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        host->Clear();
        lib.CallLogClear();
        passes.Reset();
        Address(c.address);
        Make().Configure(Block({{0, 0}}, Settings(A::StandardScan)));
        ASSERT_TRUE(passes.WaitFor(2));
        const std::string log = lib.CallLog();
        if (c.box.empty()) {
            EXPECT_TRUE(host->Boxes().empty());
            EXPECT_TRUE(Contains(log, "Pub_OpenConnection:192.168.100.200:23")) << log;
            EXPECT_EQ(status.Count("Signing on to hardware at IP 192.168.100.200 at "), 1u);
        } else {
            ASSERT_EQ(host->Boxes().size(), 1u);
            EXPECT_EQ(host->Boxes()[0].text, c.box);
            EXPECT_FALSE(Contains(log, "Pub_OpenConnection")) << log;
            EXPECT_TRUE(Posted<Host::ConnectionMessage>().empty());
        }
        device.reset();
    }
}

TEST_F(Fixture401, NoConnectionAttemptWhenTheLibraryReportsOne)
{
    Address("10.0.0.2");
    lib.Connect(0, 0);
    Make().Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(2));
    EXPECT_FALSE(Contains(lib.CallLog(), "Pub_OpenConnection"));
    EXPECT_EQ(Posted<Host::ConnectionMessage>().size(), 1u);
    EXPECT_FALSE(device->SimulationGet());
}

TEST_F(Fixture401, SignOnAnswers)
{
    Address("10.0.0.2");
    const std::string question =
        "Could not connect to hardware.  Please check that hardware has power, cable is properly seated, and IP "
        "10.0.0.2 is reachable.  If you wish to change the IP address, exit Quorvane and run QVSettings.  Choose "
        "Abort to exit, Retry to attempt to reconnect, or Ignore to run in simulation mode.";
    for (const auto answer : {Host::Answer::Retry, Host::Answer::Ignore, Host::Answer::Abort})
        SignOnAnswerExpect(answer, Block({{0, 0}}), question, [&] {
            lib.Pacing(0);
            lib.Connect(1, A::NotConnected);
            Address("10.0.0.2");
        });
    EXPECT_EQ(status.Count("Trying to reconnect to 401..."), 1u);
    EXPECT_EQ(status.Count("Continuing in simulation mode.\r\n"), 1u);
}

TEST_F(Fixture401, StopEndsAnOpenSignOnQuestion)
{
    Address("10.0.0.2");
    lib.Connect(-1, A::NotConnected);
    host->QuestionsHold();
    Make().Configure(Block({{0, 0}}));
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    device.reset();
    EXPECT_TRUE(Posted<Host::CloseRequestMessage>().empty());
}

// Texts beyond the library's table, counts beyond the areas, a self-test text
// without terminator and data that never stops pending: reported, clamped,
// cut and bounded.
TEST_F(Fixture401, MisbehavingLibraryIsContained)
{
    Address("10.0.0.2");
    lib.Result("Pub_SetRate", 99);
    lib.Result("Pub_OfsCal", -1);
    lib.Result("Pub_FsCal", 2);
    lib.Result("Pub_GetSelfTestRst", 1);
    lib.Result("Pub_ReadExScanDataDbl", 1000000);
    lib.Result("Pub_EndScan", 1000000);
    lib.Input(0, 0, 0.5, 0.0);
    Make().Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_TRUE(status.WaitFor("Result: \"unknown error 99\"\n"));
    const std::string text = debug.Text();
    EXPECT_TRUE(Contains(text, "Problem with offset calibration (0): \"unknown error -1\"\n")) << text;
    EXPECT_TRUE(Contains(text, "Problem with fullscale calibration (5): \"Rate out of range\"\n")) << text;
    EXPECT_TRUE(Contains(text, std::string(4095, 'x') + "\n")) << "self-test text";
    // Rows beyond the one delivered are whatever the area held: stored, but
    // never read from beyond it.
    const auto [value, stored] = Value(1);
    EXPECT_TRUE(stored);
    EXPECT_TRUE(std::isfinite(value));
    device.reset();
    EXPECT_TRUE(Contains(debug.Text(), "ReadExScanDblData() Calls.\n"));

    // A negative count stores nothing.
    lib.Reset();
    lib.Pacing(0);
    lib.Result("Pub_ReadScanData", -5);
    Make().Configure(Block({{0, 0}}, Settings(A::StandardScan)));
    ASSERT_TRUE(passes.WaitFor(passes.Count() + 3));
    EXPECT_FALSE(Value(1).second);
}

// A refused extended scan fails the reconfiguration, which the device frame
// retries at its pace.
TEST_F(Fixture401, RefusedExtendedScanFailsTheReconfiguration)
{
    Address("10.0.0.2");
    lib.Result("Pub_ExtendedScan", 0);
    Make().Configure(Block({{0, 2}, {0, 4}, {6, 0}}));
    ASSERT_TRUE(status.WaitFor("\tConfiguration error: Error Starting extended scan."));
    EXPECT_TRUE(Contains(debug.Text(), "Exception: Error Starting extended scan.\nParameters: \n"
                                       "lAD0FirstChan = 2, lAD0LastChan = 4\n"
                                       "lAD1FirstChan = -1, lAD1LastChan = -1\n"
                                       "flgAD6 = 1, flgAD7 = 0, flgMuxInverted = 0.\n"))
        << debug.Text();
}

TEST_F(Fixture401, LibraryFailuresLeaveTheDeviceInItsErrorStateNamingTheFileAndWhy)
{
    const qvtest::CUnloadableLibrary unloadable("libM40x.so");
    LibraryFailureExpect(unloadable.FolderGet(), Block({{0, 0}}), "Error Loading \"M40x.DLL\".",
                         unloadable.FolderGet() + "/libM40x.so: file too short");
    LibraryFailureExpect(M40X_INCOMPLETE_DIR, Block({{0, 0}}), "Corrupt Library, \"M40x.DLL\"",
                         M40X_INCOMPLETE_DIR "/libM40x.so: it lacks the entry Pub_ReadScanData");
    // Loaded, and refusing the blocks: the library's file is named.
    lib.Result("Pub_PtrTransfer", 0);
    LibraryFailureExpect("", Block({{0, 0}}), "Error creating DLL function map",
                         Orvik::HAL::CLibraryLoader::StandInFolder() + "/libM40x.so");
}

TEST_F(Fixture401, SimulationWandersInSmallSteps)
{
    SimulatedStepsExpect(Block({{0, 0, 0.5}, {1, 1, -0.25}}, Settings(A::ExtendedScan, 1)), Orvik::Unit::Volts, 0.5,
                         0.00005);
    EXPECT_FALSE(Contains(lib.CallLog(), "Pub_OpenConnection"));
}

// A simulated pass of 1000 s waits without the device lock and ends on a stop.
TEST_F(Fixture401, SimulatedPassWaitsOutsideTheLockAndEndsOnAStop)
{
    AD401Settings slow = Settings(A::StandardScan, 1);
    slow.Set(A::Rate, 0.001);
    Make(true).Configure(Block({{0, 0, 0.5}}, slow));
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 1000.0);
    EXPECT_EQ(Value(1), std::make_pair(0.0, false));
    device.reset();
}

TEST_F(Fixture401, DamagedSettingsBlockKeepsWorkingSettings)
{
    // A block of another size is no settings block: the working settings.
    Orvik::HAL::Config::CManager block = Block({{0, 0}});
    block.parameters.pop_back();
    Make().Configure(block);
    EXPECT_EQ(device->SettingsGet().Get(A::Rate), 10.0);
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 0.1);
}

// A block with one field no converter can run falls back in that field
// alone, and the status line names it; a rate of 0 is no rate: the converter
// is asked for none and the device takes one pass a second.
TEST_F(Fixture401, UnusableFieldIsReplacedAloneAndNamed)
{
    struct Case {
        const char* line;
        std::function<void(AD401Settings&)> spoil;
        std::function<void(AD401Settings&)> fallback;
    };
    const Case cases[] = {
        {"Unusable setting replaced: rate 0 Hz -> none (one pass a second).\r\n",
         [](AD401Settings& s) { s.Set(A::Rate, 0.0); }, [](AD401Settings& s) { s.Set(A::Rate, 0.0); }},
        {"Unusable setting replaced: channel 0 gain -0.5 -> 1.\r\n",
         [](AD401Settings& s) { s.Set(A::Channel0Gain, -0.5); }, [](AD401Settings& s) { s.Set(A::Channel0Gain, 1.0); }},
        {"Unusable setting replaced: averaging 70000 -> 1.\r\n", [](AD401Settings& s) { s.Set(A::Averaging, 70000); },
         [](AD401Settings& s) { s.Set(A::Averaging, 1); }},
        {"Unusable setting replaced: averaging 256 -> 1.\r\n", [](AD401Settings& s) { s.Set(A::Averaging, 256); },
         [](AD401Settings& s) { s.Set(A::Averaging, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        status.Clear();
        passes.Reset();
        lib.CallLogClear();
        Address("10.0.0.2");
        AD401Settings stored = Settings(A::ExtendedScan, 3);
        stored.Set(A::Gain, 2.0);
        AD401Settings expected = stored;
        c.fallback(expected);
        c.spoil(stored);
        Make().Configure(Block({{0, 0}}, stored));
        ASSERT_TRUE(status.WaitFor(c.line)) << ::testing::PrintToString(status.Lines());
        ASSERT_TRUE(passes.WaitFor(2));
        // The address comes from the profile at the sign-on.
        AD401Settings kept = device->SettingsGet();
        for (std::size_t i = 0; i < A::IpAddressSize; ++i)
            kept.Set(A::IpAddress, i, '\0');
        EXPECT_TRUE(kept == expected);
        EXPECT_EQ(status.Count("Unusable setting"), 1u) << "said once";
        EXPECT_EQ(device->LibraryBlockGet().Get(A::AveragingByte), expected.Get(A::Averaging) & 0xFF);
        if (expected.Get(A::Rate) == 0.0) {
            EXPECT_EQ(device->GetScanInterval(), 1.0);
            EXPECT_FALSE(Contains(lib.CallLog(), "Pub_SetRate")) << lib.CallLog();
        } else {
            EXPECT_DOUBLE_EQ(device->GetScanInterval(), expected.Get(A::Averaging) / 1000.0);
        }
        device.reset();
    }
}

// Sub-channels 16 and above cannot be scanned: the scan ranges leave them
// out (a range to 16 and beyond would have the library write rows past its
// 400-reading area), and they are never published.
TEST_F(Fixture401, SubchannelsFromSixteenAreRefused)
{
    Address("10.0.0.2");
    lib.Input(0, 2, 0.25, 0.0);
    lib.Input(1, 15, 0.5, 0.0);
    Make().Configure(Block({{0, 2}, {0, 16, 1.0}, {1, 15}, {1, 300, 2.0}}));
    ASSERT_TRUE(passes.WaitFor(4));
    const std::string log = lib.CallLog();
    EXPECT_TRUE(Contains(log, "Pub_ExtendedScan:2:2:15:15:")) << log;
    EXPECT_NEAR(Value(1, Orvik::Unit::Volts).first, 0.25, 1e-12);
    EXPECT_NEAR(Value(3, Orvik::Unit::Volts).first, 0.5, 1e-12);
    EXPECT_EQ(Value(2), std::make_pair(0.0, false));
    EXPECT_EQ(Value(4), std::make_pair(0.0, false));
    EXPECT_TRUE(Contains(debug.Text(), "Channel 0, subchannel 16 cannot be scanned.\n")) << debug.Text();
}

} // namespace
