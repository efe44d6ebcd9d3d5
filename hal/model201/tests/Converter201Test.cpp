// The model 201 converter on the LB00201 stand-in: loading the library,
// settings blocks, channel codes, the sign-on walk, scans with their errors
// and end token, the full-scale correction and the simulation.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "ConverterFixture.h"
#include "qvtest/ConverterFixture.h"
#include "qvtest/SystemLibraryPath.h"
#include "HAL/Input.h"
#include "HAL/Specifications.h"
#include "TempPath.h"

namespace {

using namespace Model201Test;
namespace Host = Orvik::HAL::Host;
namespace fs = std::filesystem;
namespace Unit = Orvik::Unit;

// Reads one channel through GetValue and drops the time. Ids count from 1 in the order of the
// pairs given to Block: with {{0, 0}, {2, 4}}, id 2 is channel 2, subchannel 4. A channel that
// gives no value reads as 0.0.
double Value(CConverter201& device, unsigned short id, Unit::Type units = Unit::Millivolts)
{
    double value = 0.0;
    Plintho::System::Time::CTime time;
    device.GetValue(id, units, value, time);
    return value;
}

// Points QV_VENDOR_LIB_DIR at a folder for one test.
class LibraryFolderScope {
public:
    explicit LibraryFolderScope(const std::string& folder) { ::setenv("QV_VENDOR_LIB_DIR", folder.c_str(), 1); }
    // Removes the variable rather than putting an earlier value back, so two of these scopes must
    // not be nested.
    ~LibraryFolderScope() { ::unsetenv("QV_VENDOR_LIB_DIR"); }
};

using Converter201Test = ConverterFixture;

TEST_F(Converter201Test, FactoryMakesTheModel201ForCodes0And1)
{
    auto simulated = Orvik::HAL::Device::IInput::Create(Orvik::HAL::IID::Simulator, 5, "x");
    auto* first = dynamic_cast<CConverter201*>(simulated.get());
    // ASSERT rather than EXPECT, because the next lines use the pointer and a failed cast leaves
    // it null.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->SimulationGet());
    EXPECT_EQ(first->IdProperty::get(), 0);
    auto real = Orvik::HAL::Device::IInput::Create(Orvik::HAL::IID::Converter201, 0, "");
    auto* second = dynamic_cast<CConverter201*>(real.get());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->SimulationGet());
    EXPECT_EQ(second->GetUnits(), (std::set<Unit::Type>{Unit::Millivolts, Unit::Volts}));
}

// Bytes that are no library, a library lacking an entry: Configure completes,
// the device stays in its error state, and the box, the debug output and the
// device-status log name the file and why. The library is needed in
// simulation too.
TEST_F(Converter201Test, LibraryFailuresLeaveTheDeviceInItsErrorStateNamingTheFileAndWhy)
{
    // Lives for the whole test, since the first case points the library search at its folder in
    // both modes.
    const qvtest::CUnloadableLibrary unloadable("libLB00201.so");
    const struct {
        std::string folder;
        std::string said;
    } cases[] = {
        {unloadable.FolderGet(),
         "Error Loading \"LB00201.DLL\".\n" + unloadable.FolderGet() + "/libLB00201.so: file too short"},
        {LB00201_INCOMPLETE_DIR,
         "Corrupt Library, \"LB00201.DLL\"\n" LB00201_INCOMPLETE_DIR "/libLB00201.so: it lacks the entry GetOneScan"},
    };
    for (const auto& c : cases) {
        for (const bool simulation : {false, true}) {
            SCOPED_TRACE(c.said + (simulation ? " (simulation)" : ""));
            // Set before Make, so the folder already applies whenever the device looks for its
            // library, and dropped at the end of each round.
            LibraryFolderScope scope(c.folder);
            // The logs are shared by the four rounds. Without clearing them, a message left by an
            // earlier round could satisfy or spoil the checks of the next.
            host->Clear();
            debug.Clear();
            status.Clear();
            passes.Reset();
            Make(simulation);
            EXPECT_NO_THROW(device->Configure(Block({{0, 0}})));
            qvtest::LibraryFailureSaid(*host, debug.Text(), status, c.said);
            EXPECT_TRUE(Posted<Host::SimulationStateMessage>().empty()) << "it simulates nothing either";
            qvtest::NothingRuns(device, passes, status);
        }
    }
}

// A broken file under the library's name on the system's library path is
// passed over for our stand-in, and the device names it on its status, where
// the device-status log that listens later hears it.
TEST_F(Converter201Test, ALibraryPassedOverOnTheSystemPathIsSaidOnTheStatus)
{
    // The callback returns an empty string when all is as expected. Otherwise it returns the box
    // count and the status lines, so that a failure shows what was really said.
    qvtest::BrokenOnSystemPathCheck("libLB00201.so", [this](const fs::path& broken) {
        CConverter201 converter(true);
        converter.Configure(Block({{0, 0}}));
        // Attached only after Configure has finished, so the note can reach it only if the status
        // keeps what was said before anyone listened.
        CStatusLines late;
        converter.attach(Orvik::HAL::Device::Aspect::Status, &late);
        const std::string note =
            "Passed over libLB00201.so on the system's library path: " + broken.string() + ": invalid ELF header\r\n";
        const std::vector<std::string> lines = late.Lines();
        // The note has to appear exactly once and without a message box, as the library was still
        // found elsewhere.
        const bool said = std::count(lines.begin(), lines.end(), note) == 1 && host->Boxes().empty();
        // The listener is declared after the converter and so is destroyed before it. It must be
        // detached first, or the converter would be left with a listener that is gone.
        converter.detach(Orvik::HAL::Device::Aspect::Status, &late);
        if (said) return std::string();
        std::string wrong = "boxes: " + std::to_string(host->Boxes().size()) + "; status:";
        for (const std::string& line : lines)
            wrong += " " + line;
        return wrong;
    });
}

// Each image is unusable in its own way, by length or by a single bad value, yet the same set of
// working values is expected from all of them.
TEST_F(Converter201Test, UnusableBlocksGetSettingsThatWork)
{
    AD201Settings zero;
    AD201Settings badScale = FastSettings();
    badScale.Set(A::ChannelScale, 3, std::nan(""));
    AD201Settings noGain = FastSettings();
    noGain.Set(A::Gain, std::uint16_t{0});
    struct Case {
        const char* name;
        std::vector<char> image;
    };
    std::vector<char> doubled = Image(FastSettings());
    doubled.insert(doubled.end(), doubled.begin(), doubled.end());
    const Case cases[] = {{"empty", {}},
                          {"doubled", doubled},
                          {"zero-filled", Image(zero)},
                          {"channel scale NaN", Image(badScale)},
                          {"gain 0", Image(noGain)}};
    for (const Case& c : cases) {
        CConverter201& converter = Make(true);
        auto block = Block({{0, 0}, {1, 2}});
        // The raw bytes take the place of the image that Block made, so Configure sees exactly the
        // case under test.
        block.parameters = c.image;
        converter.Configure(block);
        const AD201Settings s = converter.SettingsGet();
        EXPECT_EQ(s.Get(A::Gain), 1) << c.name;
        EXPECT_EQ(s.Get(A::Scale), 1.0) << c.name;
        EXPECT_EQ(s.Get(A::Averaging), 8) << c.name;
        EXPECT_EQ(s.Get(A::ScanRate), 10.0f) << c.name;
        EXPECT_EQ(s.Get(A::Filter), 2) << c.name;
        EXPECT_EQ(s.Get(A::LibrarySetting), 3) << c.name;
        EXPECT_EQ(s.Get(A::LibraryFlag), 1) << c.name;
        EXPECT_EQ(s.Get(A::BufferSize), 32000) << c.name;
        EXPECT_EQ(s.Get(A::ReferenceMode), A::InternalReferenceMode) << c.name;
        // Channel 0 and subchannel 0 are real inputs, so a zero left in the reference fields would
        // point at one of them; -1 does not.
        EXPECT_EQ(s.Get(A::ZeroReferenceChannel), -1) << c.name;
        EXPECT_EQ(s.Get(A::FullScaleReferenceChannel), -1) << c.name;
        for (std::size_t ch = 0; ch < A::ChannelCount; ++ch) {
            EXPECT_EQ(s.Get(A::ChannelScale, ch), 1.0) << c.name;
            EXPECT_EQ(s.Get(A::ZeroSubchannel, ch), -1) << c.name;
        }
        Destroy();
    }
}

// Gain 4 and baud index 3 go in together; gain comes out unchanged and the baud index comes out as
// 0. This shows that the export carries the settings and resets only the rate among the two.
TEST_F(Converter201Test, ExportReplacesTheImageWithBaudIndex0)
{
    host->ProfileIntegerSet("Settings", "ComPort", 4);
    CConverter201& converter = Make(false);
    AD201Settings settings = FastSettings();
    settings.Set(A::BaudIndex, std::uint16_t{3});
    settings.Set(A::Gain, std::uint16_t{4});
    converter.Configure(Block({{0, 0}}, settings));
    Orvik::HAL::Config::CManager stored = Block({{0, 0}});
    // Five stray bytes make the old image too long. An export that appended to it or wrote over
    // its start would leave a length other than Size.
    stored.parameters.insert(stored.parameters.end(), 5, 'x');
    converter.ExportSettings(stored);
    ASSERT_EQ(stored.parameters.size(), AD201Settings::Size);
    AD201Settings exported;
    // The length was asserted just above, so the copy cannot read past the end of the exported
    // image.
    std::memcpy(exported.data(), stored.parameters.data(), AD201Settings::Size);
    EXPECT_EQ(exported.Get(A::BaudIndex), 0);
    EXPECT_EQ(exported.Get(A::Gain), 4);
    EXPECT_EQ(exported.Get(A::ComPort), 4) << "taken from the profile";
    EXPECT_EQ(converter.SettingsGet().Get(A::BaudIndex), 0) << "the live block too";
}

TEST_F(Converter201Test, ChannelCodesCoverTheActivePositionsAndTheZeroSubchannel)
{
    AD201Settings settings = FastSettings();
    // No pair in the block names subchannel 7. It comes into the scan of channel 0 only through
    // this setting.
    settings.Set(A::ZeroSubchannel, 0, std::int16_t{7});
    CConverter201& converter = Make(false);
    // Id 3 (channel 1) is switched off before the thread's first pass; 6 and
    // 7 are the references, not A/D channels.
    // Sub-channel 16 is beyond the multiplexer and cannot be coded.
    auto block = Block({{0, 3}, {0, 5}, {1, 9}, {6, 0}, {7, 0}, {2, 16}}, settings);
    converter.Configure(block);
    ASSERT_TRUE(passes.WaitFor(1));
    converter.SetChannelActive(3, false, true);
    // The later passes give the thread time to build the channel codes again without id 3, and the
    // settings are read only after that.
    ASSERT_TRUE(passes.WaitFor(4));
    const AD201Settings s = converter.SettingsGet();
    EXPECT_EQ(s.Get(A::ChannelCode, 0), 0x37);
    // Subchannel 9 was the only position asked for on channel 1, so with id 3 off nothing is left
    // to scan there.
    EXPECT_EQ(s.Get(A::ChannelCode, 1), A::NothingToScan);
    // Channel 2 belongs here too: its only position is subchannel 16, which cannot be coded.
    for (std::size_t c = 2; c < A::ChannelCount; ++c)
        EXPECT_EQ(s.Get(A::ChannelCode, c), A::NothingToScan);
    EXPECT_EQ(s.Get(A::ScanChannelCount), 5);
    // The debug output writes the code in hexadecimal without a prefix, so 37 here is the 0x37
    // checked above.
    EXPECT_NE(debug.Text().find("Adding channel 0, subchannel 5 to scan: true\n channel code: 37\n"),
              std::string::npos);
    EXPECT_NE(debug.Text().find("0 channel code: 37\n"), std::string::npos);
    EXPECT_NE(debug.Text().find("Channel 2, subchannel 16 cannot be scanned.\n"), std::string::npos);
}

// Every scan reports the scan interval, on the converter and simulated, as
// the other converters do: the status bar counts a device's interval only
// while the device keeps reporting it, and shows the longest one counting.
TEST_F(Converter201Test, EveryScanReportsTheScanInterval)
{
    for (const bool simulation : {false, true}) {
        SCOPED_TRACE(simulation ? "simulated" : "on the stand-in");
        passes.Reset();
        CConverter201& converter = Make(simulation);
        converter.Configure(Block({{0, 0}}));
        ASSERT_TRUE(passes.WaitFor(2));
        // Clearing after the second pass removes the messages from start-up, so an interval posted
        // just once on configuring would not be enough.
        host->Clear();
        ASSERT_TRUE(passes.WaitFor(6));
        // Read before Destroy, which ends the converter that this reference points to.
        const auto seconds = static_cast<float>(converter.GetScanInterval());
        Destroy();
        const auto intervals = Posted<Host::ScanIntervalMessage>();
        // Passes 3 to 6 are four scans. Asking for three leaves room for a message that falls just
        // beside the clearing.
        EXPECT_GE(intervals.size(), 3u);
        for (const auto& interval : intervals)
            EXPECT_FLOAT_EQ(interval.seconds, seconds);
    }
}

TEST_F(Converter201Test, NothingToScanIsRetriedAboutOnceASecondAndSaidOnce)
{
    // An empty record (a new one in the configuration editor) simulated, and
    // a real converter whose only channels are the references.
    const std::string line = "Orvik::HAL::Imp::AAnalogInput::_ConfigRecalculate (). Exception: No channels selected.\n";
    for (const bool simulation : {true, false}) {
        {
            CConverter201& converter = Make(simulation);
            converter.Configure(simulation ? Block({}) : Block({{6, 0}, {7, 0}}));
            // At about one retry a second, two seconds should give two or so. The bounds of 1 and
            // 4 allow for a slow machine but would catch a loop that retries without pausing.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const auto stopping = std::chrono::steady_clock::now();
            Destroy();
            // Stopping has to cut the pause between retries short and return within Patience.
            EXPECT_LT(std::chrono::steady_clock::now() - stopping, Patience);

            std::size_t retries = 0;
            const std::string text = debug.Text();
            // Counts the line by searching again from one character past each hit. The debug
            // output gets it on every retry, while the status below may hold it only once.
            for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                ++retries;
            EXPECT_GE(retries, 1u) << simulation;
            EXPECT_LE(retries, 4u) << simulation;
            EXPECT_EQ(status.Lines(), std::vector<std::string>{"\tConfiguration error: No channels selected.\r\n"})
                << simulation;
            EXPECT_EQ(passes.Count(), 0) << "nothing scanned";
            EXPECT_EQ(lib.CallLog().find("GetOneScan"), std::string::npos);

            debug.Clear();
            passes.Reset();
            status.Clear();
            lib.CallLogClear();
        }
    }
}

TEST_F(Converter201Test, SignOnRetryWalksDownTo150BaudThenStartsAgain)
{
    host->ProfileIntegerSet("Settings", "ComPort", 2);
    host->AnswerSet(Host::Answer::Retry);
    // With -1 the sign-on succeeds at no rate, so each Retry moves the walk one step on.
    lib.SignOnAt(-1, -1);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    // The second such line appears only when the walk has gone through all its rates and begun
    // again, so the status then holds one complete walk.
    ASSERT_TRUE(status.WaitFor("Signing on COM3 at 9600 baud at ", 2));

    std::vector<std::string> lines = status.Lines();
    // The text between the prefix and the dots changes from run to run, so only the two ends are
    // compared.
    ASSERT_EQ(lines[0].rfind("Signing on COM3 at 9600 baud at ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "...");
    // Seven rates are tried, each half the one before: 9600, 4800, 2400, 1200, 600, 300 and 150.
    // That makes seven failures but six "Trying" lines, and the last failure is followed by the
    // advice on power and cable.
    const std::vector<std::string> walk = {
        "failed!\r\n", "Trying 4800 baud...",
        "failed!\r\n", "Trying 2400 baud...",
        "failed!\r\n", "Trying 1200 baud...",
        "failed!\r\n", "Trying 600 baud...",
        "failed!\r\n", "Trying 300 baud...",
        "failed!\r\n", "Trying 150 baud...",
        "failed!\r\n", "Please ensure that hardware has power & cable is seated properly.\r\n"};
    // Guards the range built below: the 14 lines of the walk start at index 1, so at least 15
    // lines must exist.
    ASSERT_GT(lines.size(), walk.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + walk.size()), walk);

    const auto questions = host->Questions();
    ASSERT_GE(questions.size(), 6u);
    EXPECT_EQ(questions[0].text,
              "Could not connect to hardware on COM3.  Please check that hardware has power and cable is properly "
              "seated.  If you wish to change the com port, exit Quorvane and run QVSettings.  Choose Abort to exit, "
              "Retry to attempt to reconnect, or Ignore to run in simulation mode.");
    EXPECT_EQ(questions[0].buttons, Host::Buttons::AbortRetryIgnore);
    EXPECT_EQ(questions[0].icon, Host::Icon::Warning);
    EXPECT_EQ(questions[0].defaultAnswer, Host::Answer::Retry);
    EXPECT_NE(debug.Text().find("Exception: sign on failed.\r\n"), std::string::npos);
    EXPECT_FALSE(converter.SimulationGet());
}

TEST_F(Converter201Test, RetryReachesTheConverterAtItsBaudRate)
{
    host->AnswerSet(Host::Answer::Retry);
    // Index 2 is the third rate of the walk. 9600 and 4800 fail with a question each, and the
    // third attempt succeeds at 2400.
    lib.SignOnAt(2, -1);
    lib.Input(0, 0, 12.5);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_EQ(host->Questions().size(), 2u);
    EXPECT_EQ(status.Count("Trying 2400 baud..."), 1u);
    EXPECT_EQ(status.Count("done\r\n\t * Calibrating System...\r\n"), 1u);
    EXPECT_EQ(status.Count("\t * Setting Averaging...\r\n"), 1u);
    EXPECT_EQ(status.Count("failure!"), 0u);
    EXPECT_EQ(status.Count("Acquisition error"), 0u) << "the end token was in place";
    EXPECT_FALSE(converter.SimulationGet());
    EXPECT_EQ(converter.SettingsGet().Get(A::BaudIndex), 2) << "the rate reached stays";
    EXPECT_EQ(Value(converter, 1), 12.5);
    // The input is set in millivolts, so 12.5 mV reads as 0.0125 V.
    EXPECT_EQ(Value(converter, 1, Unit::Volts), 0.0125);

    const auto simulation = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(simulation.empty());
    EXPECT_FALSE(simulation.back().simulation);
    const auto connection = Posted<Host::ConnectionMessage>();
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_EQ(connection[0].kind, Host::ConnectionKind::Com);
    EXPECT_EQ(connection[0].number, 1);
    EXPECT_FALSE(Posted<Host::ScanStartMessage>().empty());

    const std::string calls = lib.CallLog();
    // The names must stand side by side in the log. This fixes the order and also shows that no
    // other library call comes between them.
    EXPECT_NE(calls.find("SignOn SysCal RemoteAvg StartScanning GetOneScan RemFromBuffer"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("SetChanCode"), std::string::npos) << "only in single-reading mode";

    Destroy();
    // These calls are made while the device stops, so the log is fetched again after Destroy; the
    // copy taken above cannot hold them.
    EXPECT_NE(lib.CallLog().find("StopScanning GotoSleep CloseDevice"), std::string::npos) << lib.CallLog();
    EXPECT_NE(debug.Text().find("Putting AD201 to sleep.\n"), std::string::npos);
}

TEST_F(Converter201Test, BaudIndexBeyondTheWalkStartsAt9600)
{
    // A block from elsewhere: counting up from 40 would take 65000 questions.
    AD201Settings settings = FastSettings();
    // The walk ends at index 6, 150 baud, so 40 names no rate in it. The device starts at index 0
    // instead, and as the sign-on succeeds there no question is asked.
    settings.Set(A::BaudIndex, std::uint16_t{40});
    lib.SignOnAt(0, -1);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}, settings));
    ASSERT_TRUE(passes.WaitFor(2));
    const auto lines = status.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Signing on COM1 at 9600 baud at ", 0), 0u) << lines[0];
    EXPECT_TRUE(host->Questions().empty());
    EXPECT_FALSE(converter.SimulationGet());
}

TEST_F(Converter201Test, IgnoreSwitchesToSimulation)
{
    lib.SignOnAt(-1, -1);
    host->AnswerSet(Host::Answer::Ignore);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(3));
    EXPECT_TRUE(converter.SimulationGet());
    EXPECT_EQ(host->Questions().size(), 1u) << "no sign-on in simulation";
    EXPECT_EQ(status.Count("Continuing in simulation mode.\r\n"), 1u);
    const auto simulation = Posted<Host::SimulationStateMessage>();
    ASSERT_FALSE(simulation.empty());
    // The last message is the one that counts, since the state may be posted more than once on the
    // way.
    EXPECT_TRUE(simulation.back().simulation);
    EXPECT_FALSE(Posted<Host::ScanIntervalMessage>().empty());
    Destroy();
    EXPECT_EQ(lib.CallLog().find("GotoSleep"), std::string::npos) << "a simulated device is not put to sleep";
}

TEST_F(Converter201Test, AbortRequestsClose)
{
    lib.SignOnAt(-1, -1);
    host->AnswerSet(Host::Answer::Abort);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(2));
    // Abort also puts the device into simulation, with an interval of 0. Its passes go on while
    // the close is pending, yet the request is posted only once.
    EXPECT_TRUE(converter.SimulationGet());
    EXPECT_EQ(converter.GetScanInterval(), 0.0);
    EXPECT_EQ(Posted<Host::CloseRequestMessage>().size(), 1u);
}

TEST_F(Converter201Test, SignOnReadsTheBlockAgainAfterTheAnswer)
{
    // While the question is open the device lock is free: settings can be
    // loaded, and the walk goes on from the baud index they set.
    const std::string path = TempPath("signon.qvh");
    // The first line of the file is the baud index, as the check after LoadSettings confirms.
    std::ofstream(path) << "3\n8\n2\n1027\n";
    lib.SignOnAt(-1, -1);
    // Holds each question open until the test answers it, which leaves time to load settings in
    // between.
    host->QuestionsHold();
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    converter.LoadSettings(path);
    EXPECT_EQ(converter.SettingsGet().Get(A::BaudIndex), 3);
    ASSERT_TRUE(host->QuestionAnswer(Host::Answer::Retry));
    ASSERT_TRUE(status.WaitFor("Trying "));
    // The loaded index 3 is 1200 baud and Retry goes one step on, to 600. Had the thread kept its
    // old index 0, it would have tried 4800.
    EXPECT_EQ(status.Count("Trying 600 baud..."), 1u);
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    // The second question has to be answered as well. Ignore ends the walk, so the device is not
    // asking when it is destroyed.
    ASSERT_TRUE(host->QuestionAnswer(Host::Answer::Ignore));
    Destroy();
    std::remove(path.c_str());
}

TEST_F(Converter201Test, StopEndsAnOpenSignOnQuestion)
{
    lib.SignOnAt(-1, -1);
    host->QuestionsHold();
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    // Nobody answers here: Destroy itself must end the wait. The check after it shows that an
    // ended question is not taken for Ignore.
    Destroy();
    EXPECT_EQ(status.Count("Continuing in simulation"), 0u);
}

// One error code of a scan and the texts it should bring on the status and in the debug output.
// Null texts mean that the code adds nothing after "failure!".
struct ScanErrorCase {
    std::int32_t error;
    const char* status;
    const char* debug;
};

class ScanErrorTest : public ConverterFixture, public ::testing::WithParamInterface<ScanErrorCase> {};

TEST_P(ScanErrorTest, IsReportedAndReconfigures)
{
    const ScanErrorCase& c = GetParam();
    lib.ScanError(c.error, 1);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    // A second sign-on shows that the device configured itself again. It also means that the lines
    // after the failure have been written by now.
    ASSERT_TRUE(status.WaitFor("Signing on", 2)) << "signed on again after the failed scan";
    const auto lines = status.Lines();
    const auto failure = std::find(lines.begin(), lines.end(), "failure!\r\n");
    ASSERT_NE(failure, lines.end());
    // The next line is read through this iterator in both branches, so it must exist.
    ASSERT_NE(failure + 1, lines.end());
    if (c.status) {
        EXPECT_EQ(*(failure + 1), c.status);
        EXPECT_NE(debug.Text().find(std::string("failure!\n") + c.debug), std::string::npos) << debug.Text();
    } else {
        EXPECT_EQ((failure + 1)->rfind("Signing on", 0), 0u) << "nothing more for this error";
    }
}

// Code 7 stands for the errors without a text of their own. The function at the end names each
// case by its code, such as Error10, which keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanErrorTest,
    ::testing::Values(ScanErrorCase{1, "\terror: start scan framing failure.\r\n",
                                    "\n\tFailure: Start Scan Framing Failure.\r\n"},
                      ScanErrorCase{2, "\terror: not enough data, possible communications error.\r\n",
                                    "\n\tFailure: Not enough data, possible communications error.\r\n"},
                      ScanErrorCase{3, "\terror: COM port overflow.\r\n", "\n\tFailure: COM port overflow.\r\n"},
                      ScanErrorCase{10, "\terror: scan rate too fast.\r\n", "\n\tFailure: Scan rate too fast.\r\n"},
                      ScanErrorCase{7, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ScanErrorCase>& info) { return "Error" + std::to_string(info.param.error); });

TEST_F(Converter201Test, MissingEndTokenIsAFramingFailureAfterTheValuesAreStored)
{
    lib.Input(0, 0, 3.0);
    lib.EndTokenDrop(1);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(2));
    // Two passes but a single message: the missing token spoils one scan, and the next is in order
    // again.
    EXPECT_EQ(status.Count("\tAcquisition error: End scan framing failure..\r\n"), 1u);
    // The failure is followed by "done" and the end of the acquisition, so the scan is carried
    // through to its end.
    EXPECT_NE(debug.Text().find("\tAcquisition error: End scan framing failure.\ndone\nScannedAcquire complete at "),
              std::string::npos);
    EXPECT_EQ(Value(converter, 1), 3.0);
}

TEST_F(Converter201Test, FullScaleIsFrozenAfterTheEighthScan)
{
    // Reference mode 1: the full-scale reference is channel (5,15).
    AD201Settings settings = FastSettings();
    settings.Set(A::ReferenceMode, std::int16_t{1});
    settings.Set(A::FullScaleReferenceChannel, std::int16_t{5});
    settings.Set(A::FullScaleReferenceSubchannel, std::int16_t{15});
    lib.Input(0, 0, 100.0);
    lib.Input(5, 15, 4000.0);
    std::vector<double> readings;
    CConverter201& converter = Make(false);
    // Set before Configure, which starts the passes, so that the first scan is recorded too.
    passes.ActionSet([&](int pass, Orvik::HAL::Device::IDevice&) {
        // Nothing is added after pass 10 and the test waits for pass 11, so the vector no longer
        // changes when it is read below.
        if (pass > 10) return;
        readings.push_back(Value(converter, 1));
        // Changed once the eighth reading has been taken, so scan 9 is the first to see 5000.
        if (pass == 8) lib.Input(5, 15, 5000.0);
    });
    converter.Configure(Block({{0, 0}, {5, 15}}, settings));
    ASSERT_TRUE(passes.WaitFor(11));
    ASSERT_EQ(readings.size(), 10u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(readings[i], 100.0) << "scan " << i + 1;
    // Ring: one 5000 and seven 4000 -> 4125, against the frozen 4000.
    EXPECT_EQ(readings[8], 100.0 * 4125.0 / 4000.0);
    // Scan 10 has two 5000 and six 4000 in the ring: 34000 / 8 = 4250, which gives 106.25.
    EXPECT_EQ(readings[9], 100.0 * 4250.0 / 4000.0);
}

TEST_F(Converter201Test, ZeroInitialFullScaleLeavesReadingsUncorrected)
{
    AD201Settings settings = FastSettings();
    settings.Set(A::ReferenceMode, std::int16_t{1});
    settings.Set(A::FullScaleReferenceChannel, std::int16_t{5});
    settings.Set(A::FullScaleReferenceSubchannel, std::int16_t{15});
    lib.Input(0, 0, 100.0);
    // The full scale frozen after the eighth scan is then 0 and cannot serve as a divisor. From
    // scan 9 the ring holds one 4000, a mean of 500, and the reading must still stay at 100.
    lib.Input(5, 15, 0.0);
    std::vector<double> readings;
    CConverter201& converter = Make(false);
    passes.ActionSet([&](int pass, Orvik::HAL::Device::IDevice&) {
        if (pass > 10) return;
        readings.push_back(Value(converter, 1));
        if (pass == 8) lib.Input(5, 15, 4000.0);
    });
    converter.Configure(Block({{0, 0}, {5, 15}}, settings));
    ASSERT_TRUE(passes.WaitFor(11));
    ASSERT_EQ(readings.size(), 10u);
    for (double reading : readings)
        EXPECT_EQ(reading, 100.0);
}

TEST_F(Converter201Test, InternalReferencesScaleAgainstTheNominalFullScale)
{
    lib.Input(0, 0, 100.0);
    lib.Reference(4000.0, 0.0);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(2));
    // The measured full scale of 4000 is set against a nominal 5000: 100 * 4000 / 5000 = 80. Here
    // the correction is already in force by the second pass, with no eight scans to wait for.
    EXPECT_EQ(Value(converter, 1), 80.0);
}

TEST_F(Converter201Test, SingleReadingModeReadsTheSingleKeyOnly)
{
    AD201Settings settings = FastSettings();
    settings.Set(A::ReferenceMode, A::SingleReadingMode);
    settings.Set(A::SingleChannel, std::uint16_t{2});
    settings.Set(A::SingleSubchannel, std::uint16_t{4});
    lib.Input(2, 4, 7.5);
    lib.Input(0, 0, 1.25);
    CConverter201& converter = Make(false);
    converter.Configure(Block({{0, 0}, {2, 4}}, settings));
    ASSERT_TRUE(passes.WaitFor(3));
    // Channel 2, subchannel 4 is the second pair of the block and so has id 2. Id 1 keeps 0.0
    // although its input is 1.25.
    EXPECT_EQ(Value(converter, 2), 7.5);
    EXPECT_EQ(Value(converter, 1), 0.0) << "only the single key is read";
    EXPECT_NE(lib.CallLog().find("RemoteAvg SetChanCode StartScanning"), std::string::npos) << lib.CallLog();
    EXPECT_EQ(lib.CallLog().find("RemFromBuffer"), std::string::npos) << "no end token check";
}

TEST_F(Converter201Test, RobustMeanKeepsEveryValueOfEightOrFewer)
{
    struct Case {
        std::vector<double> values;
        double mean;
    };
    // In the case of 8 the mean is 126 and the outlier lies 875 away, about 2.5 standard
    // deviations, so it stays. In the case of 11 the mean is about 91.9 and the distance about
    // 909, just over 3, so it goes and the ones give 1.0. Three equal values have a deviation of 0
    // and must not be dropped for that.
    const Case cases[] = {
        {{4.0}, 4.0},
        {{1.0, 3.0}, 2.0},
        {{2.0, 2.0, 2.0}, 2.0},
        // An outlier among 8 lies within 3 standard deviations: it stays.
        {{1, 1, 1, 1, 1, 1, 1, 1001}, 126.0},
        // Among 11 it does not.
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1001}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CConverter201::RobustMean(c.values.data(), c.values.size()), c.mean) << c.values.size();
}

TEST_F(Converter201Test, SimulationWandersBySmallDifferentSteps)
{
    CConverter201& converter = Make(true);
    std::vector<double> readings;
    passes.ActionSet([&](int pass, Orvik::HAL::Device::IDevice&) {
        if (pass <= 12) readings.push_back(Value(converter, 1));
    });
    auto block = Block({{0, 0}});
    // The starting value for id 1. The first reading may lie at most one step away from it, as
    // checked near the end.
    block.analogInputs[1].value = 0.5;
    converter.Configure(block);
    ASSERT_TRUE(passes.WaitFor(13));
    EXPECT_TRUE(converter.SimulationGet());
    std::set<double> steps;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const double step = readings[i] - readings[i - 1];
        // The full-scale correction moves a value of 0.5 mV by far less than 1e-5.
        EXPECT_GE(step, -0.005 - 1e-5);
        EXPECT_LT(step, 0.005 + 1e-5);
        steps.insert(step);
    }
    // Twelve readings give eleven steps. More than five different ones rule out a fixed step or
    // one that merely changes sign.
    EXPECT_GT(steps.size(), 5u) << "steps differ from scan to scan";
    EXPECT_NEAR(readings.front(), 0.5, 0.00501);
    EXPECT_NE(lib.CallLog().find("CheckScanTime"), std::string::npos) << "the library is asked in simulation too";
    EXPECT_EQ(lib.CallLog().find("SignOn"), std::string::npos);
}

TEST_F(Converter201Test, SimulatedWaitIsOutsideTheLockAndEndsOnStop)
{
    const std::string path = TempPath("long.qvh");
    // The fifth line is the scan interval in seconds, long enough that the test could not end in
    // time by waiting it out.
    std::ofstream(path) << "0\n1\n2\n1027\n3000\n";
    CConverter201& converter = Make(true);
    converter.Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(1));
    converter.LoadSettings(path);
    // The next pass reconfigures with the file's 3000 s, then waits.
    for (int i = 0; i < 600 && converter.GetScanInterval() != 3000.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(converter.GetScanInterval(), 3000.0);
    EXPECT_TRUE(converter.FileIntervalGet());
    Value(converter, 1); // the device lock is free during the wait
    Destroy();
    // Covers both the read and the stop. Either one held up by the 3000 s wait would go far beyond
    // the 60 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    std::remove(path.c_str());
}

} // namespace
