// The model 201's LoadSettings: a hardware settings file into the live block,
// the strict comparison of the file's interval with the library's limits, and
// the empty path restoring what the configuration applied.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "ConverterFixture.h"
#include "TempPath.h"

namespace {

using namespace Model201Test;
namespace Host = Orvik::HAL::Host;

// Runs a simulated device with one channel through loading settings files and looks at what
// reaches the live block, the scan interval and the host. The device scans on its own thread, so a
// test writes the file, has it loaded, waits for passes and then compares. The interval found
// after the first pass serves as the library's minimum, which later checks need as their lower
// limit.
class LoadSettingsTest : public ConverterFixture {
protected:
    void SetUp() override
    {
        // The test's name is part of the file name, so no two tests of this fixture share a file.
        path =
            TempPath(std::string("load_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qvh");
        CConverter201& converter = Make(true);
        converter.Configure(Block({{0, 0}}));
        ASSERT_TRUE(passes.WaitFor(1));
        // With the configured settings this is 3 x (1 / 1027 + 0.0025 + 30 / 9600), about 0.0198
        // s. It is read after a pass, when the device has been through its setup.
        minimum = converter.SettingsGet().Get(A::ScanInterval);
    }
    void TearDown() override { std::remove(path.c_str()); }

    void Write(const std::string& text) { std::ofstream(path) << text; }

    /// Loads the file and waits until the device reconfigured with it.
    void Load()
    {
        device->LoadSettings(path);
        // The count is taken after the request. The pass under way may still use the old settings,
        // so the second one from here is the first sure to have begun with the new ones. Counting
        // before the request could let both be old.
        const int seen = passes.Count();
        ASSERT_TRUE(passes.WaitFor(seen + 2));
    }

    std::string path;
    double minimum = 0.0;
};

TEST_F(LoadSettingsTest, FourValuesUseTheLibrarysMinimum)
{
    Write("; Quorvane Hardware Settings\n\n1\n16\n1\n500\n\n");
    Load();
    const AD201Settings s = device->SettingsGet();
    EXPECT_EQ(s.Get(A::BaudIndex), 1);
    EXPECT_EQ(s.Get(A::Averaging), 16);
    EXPECT_EQ(s.Get(A::Filter), 1);
    EXPECT_EQ(s.Get(A::ScanRate), 500.0f);
    EXPECT_EQ(s.Get(A::LibraryFlag), 1);
    EXPECT_FALSE(device->FileIntervalGet());
    // (1 channel + 2) x (16 / 500 + 1 / 40 + 30 / 4800)
    const double expected = 3 * (16 / 500.0 + 0.025 + 30 / 4800.0);
    // Worked out: 0.032 + 0.025 + 0.00625 is 0.06325, times 3 is 0.18975 s.
    EXPECT_NEAR(device->GetScanInterval(), expected, 1e-12);
    EXPECT_EQ(device->GetSettingsFile(), path);
    const auto sent = host->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<Host::SettingsFileMessage>(sent[0]).path, path);
}

TEST_F(LoadSettingsTest, FileIntervalMustLieStrictlyInsideTheLimits)
{
    Write("0 1 2 1027 3600");
    Load();
    // The file's interval is remembered even though it is not used: 3600 equals the library's
    // maximum, so the device scans at the minimum.
    EXPECT_TRUE(device->FileIntervalGet());
    EXPECT_EQ(device->GetScanInterval(), minimum) << "the maximum itself is not inside";

    Write("0 1 2 1027 0.25");
    Load();
    EXPECT_EQ(device->GetScanInterval(), static_cast<double>(0.25f));
}

TEST_F(LoadSettingsTest, FileIntervalIsWidenedFromAFloatBeforeTheComparison)
{
    // The library's minimum, written to the last digit: as a double it equals
    // the minimum (not inside), as a float widened it lies above or below.
    char text[64];
    // Seventeen significant digits bring back exactly the same double, so the text stands for the
    // minimum itself.
    std::snprintf(text, sizeof text, "%.17g", minimum);
    const double widened = static_cast<double>(static_cast<float>(minimum));
    // If the minimum happened to be an exact float, both ways of comparing would agree and the
    // test could not tell them apart.
    ASSERT_NE(widened, minimum);
    Write(std::string("0 1 2 1027 ") + text);
    Load();
    // Rounded up, the value lies just inside the limits and is used; rounded down, it lies below
    // them and the minimum applies. Either way a comparison made before the conversion would be
    // noticed when the rounding goes up.
    EXPECT_EQ(device->GetScanInterval(), widened > minimum ? widened : minimum);
}

TEST_F(LoadSettingsTest, PathsThatNameNoFileChangeNothing)
{
    const std::string folder = path + ".folder";
    const std::string pipe = path + ".pipe";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const AD201Settings before = device->SettingsGet();
    for (const std::string& named : {path + ".missing", folder, pipe}) {
        // Opening a pipe for reading waits until somebody opens it for writing. The load therefore
        // runs on another thread, so that a device which opens the pipe gives a failure and does
        // not hang the test.
        auto loading = std::async(std::launch::async, [&] { device->LoadSettings(named); });
        if (loading.wait_for(Patience) != std::future_status::ready) {
            // Blocked opening the pipe: a writer lets it go.
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
            loading.wait();
            ADD_FAILURE() << "opened " << named;
        }
    }
    const auto boxes = host->Boxes();
    // One warning for each of the three paths, and below, no trace in the settings, the file name
    // or the messages.
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "Warning, could not load qvh file.");
        EXPECT_EQ(box.buttons, Host::Buttons::Ok);
    }
    EXPECT_TRUE(host->Sent().empty());
    EXPECT_EQ(device->GetSettingsFile(), "");
    EXPECT_FALSE(device->FileIntervalGet());
    EXPECT_EQ(device->SettingsGet().Get(A::Averaging), before.Get(A::Averaging));
    std::filesystem::remove(folder);
    std::filesystem::remove(pipe);
}

TEST_F(LoadSettingsTest, EmptyPathRestoresTheConfiguredSettings)
{
    Write("3 2 1 1000 0.1");
    Load();
    EXPECT_EQ(device->SettingsGet().Get(A::Averaging), 2);
    device->LoadSettings("");
    // Read without waiting for a pass: the block has its configured values back by the time
    // LoadSettings returns.
    const AD201Settings s = device->SettingsGet();
    EXPECT_EQ(s.Get(A::BaudIndex), 0);
    EXPECT_EQ(s.Get(A::Averaging), 1);
    EXPECT_EQ(s.Get(A::Filter), 2);
    EXPECT_EQ(s.Get(A::ScanRate), 1027.0f);
    EXPECT_EQ(device->GetSettingsFile(), "");
    // The one message belongs to the Load above.
    EXPECT_EQ(host->Sent().size(), 1u) << "no message for the empty path";
}

using OffsetValuesTest = ConverterFixture;

TEST_F(OffsetValuesTest, HistoriesKeepARingOfEightAndAreCapped)
{
    // Fewer than 8 would be overrun by the ring; an absurd count would ask
    // for gigabytes.
    for (const std::int32_t offsets : {2, 0x7FFFFFFF}) {
        // Set before the device is made and configured, so that it finds this count from the
        // start.
        host->ProfileIntegerSet("Settings", "Offset Values", offsets);
        AD201Settings settings = FastSettings();
        settings.Set(A::ZeroSubchannel, 0, std::int16_t{1});
        CConverter201& converter = Make(true);
        converter.Configure(Block({{0, 0}}, settings));
        // Ten passes are more than the ring of eight holds, so the ring has to wrap.
        ASSERT_TRUE(passes.WaitFor(10)) << offsets;
        EXPECT_NE(debug.Text().find("Update 0 drift (0), with value "), std::string::npos) << offsets;
        EXPECT_NE(debug.Text().find(", 10 offsets, avg = "), std::string::npos) << offsets;
        // The device goes first: once its thread has ended, no late pass or debug line can slip
        // into the next round after the counters are cleared.
        Destroy();
        passes.Reset();
        debug.Clear();
    }
}

} // namespace
