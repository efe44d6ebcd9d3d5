// The logic of the model 201 settings dialog on a simulated device: the
// recalculation through the library (on a borrowed live block), the checks,
// apply, and saving and loading settings files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "ConverterFixture.h"
#include "HAL/Model201/AD201Dialog.h"

namespace {

using namespace Model201Test;
using Orvik::HAL::Implementation::CAD201Dialog;
namespace Host = Orvik::HAL::Host;
namespace fs = std::filesystem;

// Library minimum of one channel: (1 + 2) x (averaging / rate + 1 / (4 x 10^filter) + 30 / 9600).
double Minimum(int averaging, double rate, int filter)
{
    // 1 / (4 x 10^filter) written out, so filter must be 0, 1 or 2.
    const double settle[] = {0.25, 0.025, 0.0025};
    // 9600 is the speed of baud index 0, so the result only fits a dialog left at that index.
    // Minimum(1, 1000, 2) is 3 x (0.001 + 0.0025 + 0.003125) = 0.019875 s.
    return 3 * (averaging / rate + settle[filter] + 30 / 9600.0);
}

// The fields the dialog may change; the simulation itself writes others
// (the conversion field) on every scan.
auto Acquisition(const AD201Settings& s)
{
    // Packed into a tuple so that a single EXPECT_EQ compares all eight fields before and after a
    // step.
    return std::make_tuple(s.Get(A::ComPort), s.Get(A::BaudIndex), s.Get(A::Averaging), s.Get(A::Filter),
                           s.Get(A::ScanRate), s.Get(A::ScanInterval), s.Get(A::LibraryFlag), s.Get(A::Gain));
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts with a device that is already scanning and a dialog initialised from it. Init,
// SettingsRecalculate, FieldsTake and the load, save and apply handlers return a notice only when
// something is refused, hence the many EXPECT_FALSE and ASSERT_FALSE on success.
class AD201DialogTest : public ConverterFixture {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests of one process share the name, which is why TearDown removes the folder.
        folder = fs::path(::testing::TempDir()) / ("m201_dialog_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The dialog takes rates up to 1024 Hz.
        AD201Settings settings = FastSettings();
        settings.Set(A::ScanRate, 1000.0f);
        CConverter201& converter = Make(true);
        // Just one channel, which the factor 3 in Minimum relies on.
        converter.Configure(Block({{0, 0}}, settings));
        // Waits for a finished pass, so the dialog opens on a converter that is signed on and
        // scanning. If this or the Init check fails, GoogleTest skips the test body, so the bodies
        // may use dialog without testing it.
        ASSERT_TRUE(passes.WaitFor(1));
        dialog.emplace(converter);
        ASSERT_FALSE(dialog->Init());
    }
    void TearDown() override
    {
        Destroy();
        fs::remove_all(folder);
    }

    // Returns a copy: edits to it reach the dialog only when a test hands it back, for example
    // through SettingsRecalculate, FieldsTake or OnApply.
    CAD201Dialog::Fields Fields() const { return dialog->FieldsGet(); }

    fs::path folder;
    std::optional<CAD201Dialog> dialog;
};

TEST_F(AD201DialogTest, InitShowsTheDeviceAndItsPermittedInterval)
{
    const auto f = Fields();
    // The dialog counts COM ports from 1, the settings block from 0.
    EXPECT_EQ(f.comPort, "1");
    EXPECT_EQ(f.baudPosition, 0);
    EXPECT_EQ(f.averagingPosition, 0);
    EXPECT_EQ(f.filterPosition, 2);
    EXPECT_EQ(f.scanRate, "1000");
    EXPECT_EQ(f.averagingShown, "1");
    // Filter position 2 is shown as its cutoff, 4 x 10^2 = 400 Hz.
    EXPECT_EQ(f.filterShown, "400");
    // The dialog cuts to five decimals instead of rounding, so 0.019875 becomes 0.01987.
    EXPECT_EQ(dialog->MinimumGet(), CAD201Dialog::Cut5(Minimum(1, 1000, 2)));
    EXPECT_EQ(f.maximum, "3600");
    EXPECT_EQ(f.scanInterval, f.minimum);
    EXPECT_TRUE(f.okEnabled);
    EXPECT_TRUE(f.applyEnabled);
    EXPECT_EQ(dialog->SettingsPathGet(), "new_settings.qvh");
    EXPECT_EQ(dialog->TemplateGet(), 174);
}

TEST_F(AD201DialogTest, AveragingSliderRecalculatesOnABorrowedBlock)
{
    ASSERT_TRUE(dialog->OnLoadSettings((folder / "old.qvh").string())) << "missing, but the path names the folder";
    const AD201Settings before = device->SettingsGet();
    auto f = Fields();
    // The slider position is the exponent: 2^4 = 16 samples.
    f.averagingPosition = 4;
    EXPECT_FALSE(dialog->SettingsRecalculate(f));
    EXPECT_EQ(dialog->AveragingGet(), 16);
    EXPECT_EQ(Fields().averagingShown, "16");
    // 3 x (0.016 + 0.0025 + 0.003125) = 0.064875, cut to 0.06487 s. The earlier interval of
    // 0.01987 s lies below that, so it cannot stay.
    EXPECT_EQ(dialog->ScanIntervalGet(), CAD201Dialog::Cut5(Minimum(16, 1000, 2)));
    EXPECT_EQ(Fields().scanInterval, Fields().minimum);
    EXPECT_EQ(dialog->SettingsPathGet(), (folder / "new_settings.qvh").string());
    EXPECT_EQ(Acquisition(device->SettingsGet()), Acquisition(before)) << "only Apply changes the device";
}

TEST_F(AD201DialogTest, RateOutsideTheDialogsRangeDisablesOkAndApply)
{
    struct Case {
        const char* rate;
        bool accepted;
    };
    // 1024 and 10 are the inclusive limits of the dialog, although the library itself takes up to
    // 1027 Hz. Spaces around a number are accepted, trailing letters are not. The accepted rates
    // come last, which also shows that a good rate enables the buttons again.
    for (const Case& c : {Case{"1025", false}, Case{"abc", false}, Case{"", false}, Case{"9.5", false},
                          Case{"12x", false}, Case{"1024", true}, Case{" 10 ", true}}) {
        auto f = Fields();
        f.scanRate = c.rate;
        // No notice even for a refused rate: the disabled buttons are the only sign.
        EXPECT_FALSE(dialog->SettingsRecalculate(f)) << c.rate;
        EXPECT_EQ(Fields().okEnabled, c.accepted) << c.rate;
        EXPECT_EQ(Fields().applyEnabled, c.accepted) << c.rate;
    }
}

TEST_F(AD201DialogTest, MinimumAboveMaximumKeepsTheInterval)
{
    const double minimum = dialog->MinimumGet();
    auto f = Fields();
    f.scanRate = "10";
    // Position 15 is 32768 samples, 3276.8 s per reading at 10 Hz. Three readings take over 9830
    // s, far above the maximum of 3600 s.
    f.averagingPosition = 15;
    const auto notice = dialog->SettingsRecalculate(f);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, CAD201Dialog::MinimumTooHigh);
    EXPECT_EQ(notice->control, CAD201Dialog::None);
    // The refused recalculation must leave the earlier minimum and interval in place, and Apply
    // stays enabled with them.
    EXPECT_EQ(dialog->MinimumGet(), minimum);
    EXPECT_EQ(dialog->MaximumGet(), 3600.0);
    EXPECT_EQ(dialog->ScanIntervalGet(), minimum);
    EXPECT_TRUE(Fields().applyEnabled);
}

TEST_F(AD201DialogTest, ControlsAreChecked)
{
    struct Case {
        const char* comPort;
        // Null keeps the interval the dialog already shows.
        const char* interval;
        CAD201Dialog::Control refused;
        // Null means that only the refused control is checked, not the wording.
        const char* text;
    };
    // Covers both sides of each limit: ports 1 and 100 pass while 0 and 101 do not, and an
    // interval of 3600 passes while 3600.5 does not.
    const Case cases[] = {
        {"0", nullptr, CAD201Dialog::ComPort, "Please enter an integer between 1 and 100."},
        {"101", nullptr, CAD201Dialog::ComPort, "Please enter an integer between 1 and 100."},
        {"x", nullptr, CAD201Dialog::ComPort, "Please enter an integer."},
        {"100", "3600.5", CAD201Dialog::ScanInterval, nullptr},
        {"1", "0", CAD201Dialog::ScanInterval, nullptr},
        {"1", "soon", CAD201Dialog::ScanInterval, "Please enter a number."},
        {"100", "3600", CAD201Dialog::None, nullptr},
    };
    for (const Case& c : cases) {
        auto f = Fields();
        f.comPort = c.comPort;
        if (c.interval) f.scanInterval = c.interval;
        const auto notice = dialog->FieldsTake(f);
        if (c.refused == CAD201Dialog::None) {
            EXPECT_FALSE(notice) << c.comPort;
            // Leaves before OnApply, since an accepted set of fields would be applied and the
            // check that nothing was sent would no longer hold.
            continue;
        }
        ASSERT_TRUE(notice) << c.comPort << " " << (c.interval ? c.interval : "");
        EXPECT_EQ(notice->control, c.refused);
        if (c.text) {
            EXPECT_EQ(notice->text, c.text);
        }
        // Apply does nothing with a refused field.
        EXPECT_TRUE(dialog->OnApply(f));
        EXPECT_TRUE(host->Sent().empty());
    }
}

TEST_F(AD201DialogTest, ApplyWritesTheDeviceAndTheFile)
{
    // The file does not exist. The call only gives the dialog the folder in which Apply then
    // writes new_settings.qvh.
    dialog->OnLoadSettings((folder / "old.qvh").string());
    auto f = Fields();
    f.averagingPosition = 4;
    f.baudPosition = 2;
    f.comPort = "3";
    f.scanRate = "500";
    ASSERT_FALSE(dialog->SettingsRecalculate(f));
    // Read again because the recalculation has changed the interval and the shown values; the
    // older copy would bring back stale ones.
    f = Fields();
    // Inside the permitted range: baud index 2 is 2400 bps, so the minimum is 3 x (16 / 500 +
    // 0.0025 + 30 / 2400) = 0.141 s.
    f.scanInterval = "0.5";
    ASSERT_FALSE(dialog->OnApply(f));

    const AD201Settings s = device->SettingsGet();
    EXPECT_EQ(s.Get(A::Averaging), 16);
    EXPECT_EQ(s.Get(A::BaudIndex), 2);
    EXPECT_EQ(s.Get(A::ComPort), 2);
    EXPECT_EQ(s.Get(A::ScanRate), 500.0f);
    EXPECT_EQ(s.Get(A::Filter), 2);
    EXPECT_EQ(s.Get(A::Gain), 1);
    EXPECT_EQ(s.Get(A::LibrarySetting), 3);
    EXPECT_FALSE(Fields().applyEnabled);
    const std::string written = (folder / "new_settings.qvh").string();
    EXPECT_EQ(device->GetSettingsFile(), written);
    EXPECT_TRUE(device->FileIntervalGet());
    const auto sent = host->Sent();
    // ASSERT rather than EXPECT, because the next line indexes sent[0].
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<Host::SettingsFileMessage>(sent[0]).path, written);
    // The profile holds the zero-based port, "3" in the dialog. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((host->ProfileIntegers()[{"Settings", "ComPort"}]), 2);
    // The COM port is absent from the file: it goes to the profile only. The order of the five
    // values matters, since loading reads them back by position.
    EXPECT_EQ(FileText(written), "; Quorvane Hardware Settings\n\n"
                                 "2\t; Baud rate -- 0 = 9600 bps, 1 = 4800 bps, ..., 5 = 300 bps\n"
                                 "16\t; Averaging -- 1, 2, 4, ... 32768 samples per reading\n"
                                 "2\t; Filtering -- 0 = 4 Hz, 1 = 40 Hz, 2 = 400 Hz (low freq filter cutoff)\n"
                                 "500\t; Scan Rate -- 10 Hz to 1027 Hz\n"
                                 "0.5\t; Scan Interval -- Hardware min to Hardware Max (s)\n\n");
    // The device reconfigures with the file's interval, which lies inside.
    const int seen = passes.Count();
    // The first pass counted may have begun under the old settings, so a second one is awaited.
    ASSERT_TRUE(passes.WaitFor(seen + 2));
    EXPECT_EQ(device->GetScanInterval(), 0.5);
}

TEST_F(AD201DialogTest, OkAppliesWhileApplyIsEnabled)
{
    std::optional<CAD201Dialog::Notice> notice;
    auto f = Fields();
    f.comPort = "0";
    EXPECT_FALSE(dialog->OnOk(f, notice)) << "a refused field keeps the dialog open";
    ASSERT_TRUE(notice);
    f.comPort = "2";
    // Names a path in the test folder. Without it the dialog would still hold the bare
    // new_settings.qvh, which lands in the working directory.
    dialog->OnSaveSettings((folder / "ok.qvh").string());
    EXPECT_TRUE(dialog->OnOk(f, notice));
    // The notice left by the refused attempt must be cleared on success.
    EXPECT_FALSE(notice);
    EXPECT_EQ(device->SettingsGet().Get(A::ComPort), 1);
    EXPECT_EQ(host->Sent().size(), 1u);
    EXPECT_TRUE(dialog->OnOk(f, notice)) << "Apply is disabled now: OK only closes";
    EXPECT_EQ(host->Sent().size(), 1u);
}

TEST_F(AD201DialogTest, SaveLeavesTheDeviceAlone)
{
    const AD201Settings before = device->SettingsGet();
    auto f = Fields();
    f.comPort = "7";
    // OnSaveSettings gets no fields, so the edited port has to be taken into the dialog first.
    ASSERT_FALSE(dialog->FieldsTake(f));
    const auto notice = dialog->OnSaveSettings((folder / "saved.qvh").string());
    EXPECT_FALSE(notice);
    // The leading line break ties the match to the start of a line, so a longer number ending in
    // 1000 does not pass.
    EXPECT_NE(FileText(folder / "saved.qvh").find("\n1000\t; Scan Rate"), std::string::npos);
    EXPECT_EQ(Acquisition(device->SettingsGet()), Acquisition(before));
    EXPECT_EQ((host->ProfileIntegers()[{"Settings", "ComPort"}]), 6);

    f.comPort = "9";
    ASSERT_FALSE(dialog->FieldsTake(f));
    // The folder "missing" is never created, so the file cannot be either. Port "9" would be
    // stored as 8, and the 6 from the first save must survive.
    const auto failed = dialog->OnSaveSettings((folder / "missing" / "x.qvh").string());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, "Warning, could not create file.");
    EXPECT_EQ((host->ProfileIntegers()[{"Settings", "ComPort"}]), 6) << "the profile is not written";
}

TEST_F(AD201DialogTest, LoadFillsTheDialogOnly)
{
    // The port is not part of a settings file, so loading takes it from the profile: 4 is shown as
    // "5".
    host->ProfileIntegerSet("Settings", "ComPort", 4);
    const AD201Settings before = device->SettingsGet();
    // In order: baud index, averaging, filter, scan rate, scan interval.
    std::ofstream(folder / "in.qvh") << "5\n300\n0\n99.5\n1.5\n";
    EXPECT_FALSE(dialog->OnLoadSettings((folder / "in.qvh").string()));
    const auto f = Fields();
    EXPECT_EQ(f.comPort, "5");
    EXPECT_EQ(f.baudPosition, 5);
    EXPECT_EQ(f.averagingPosition, 8) << "2^8 <= 300 < 2^9";
    // The slider can only stand on a power of two, but the text keeps the file's own 300.
    EXPECT_EQ(f.averagingShown, "300");
    EXPECT_EQ(f.filterPosition, 0);
    EXPECT_EQ(f.scanRate, "99.500000");
    EXPECT_EQ(f.scanInterval, "1.5");
    EXPECT_EQ(dialog->SettingsPathGet(), (folder / "in.qvh").string());
    EXPECT_TRUE(device->FileIntervalGet());
    EXPECT_EQ(Acquisition(device->SettingsGet()), Acquisition(before));

    // Four values on one line: any white space separates them, and without a fifth the device is
    // told that the file brings no interval.
    std::ofstream(folder / "four.qvh") << "1 2 1 20\n";
    dialog->OnLoadSettings((folder / "four.qvh").string());
    EXPECT_FALSE(device->FileIntervalGet());

    // Neither a missing file nor a folder is loaded: the fields stay.
    fs::create_directory(folder / "folder.qvh");
    for (const char* name : {"none.qvh", "folder.qvh"}) {
        const auto refused = dialog->OnLoadSettings((folder / name).string());
        ASSERT_TRUE(refused) << name;
        EXPECT_EQ(refused->text, "Warning, could not load file.");
        // "2" is the averaging from four.qvh, the last file that did load.
        EXPECT_EQ(Fields().averagingShown, "2") << name;
    }
}

TEST_F(AD201DialogTest, CutKeepsFiveDecimals)
{
    struct Case {
        double value;
        double cut;
    };
    // 0.29 has no exact binary form, and times 100000 it comes out just below 29000, where plain
    // truncation would give 0.28999. 2.999999999 shows the opposite limit: the cut must not turn
    // into rounding up to 3.
    for (const Case& c : {Case{1.234567, 1.23456}, Case{0.29, 0.29}, Case{3600.0, 3600.0}, Case{0.000019, 0.00001},
                          Case{2.999999999, 2.99999}})
        EXPECT_EQ(CAD201Dialog::Cut5(c.value), c.cut) << c.value;
    // The position is the exponent of the largest power of two not above the averaging, so 3 gives
    // 1. It is held within 0 to 15: 0 has no such power, and 99999 would otherwise give 16.
    for (const auto& [averaging, position] :
         {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {16, 4}, {32768, 15}, {99999, 15}})
        EXPECT_EQ(CAD201Dialog::AveragingPosition(averaging), position) << averaging;
}

TEST_F(AD201DialogTest, EditSettingsRunsTheDialogThroughTheHost)
{
    int runs = 0;
    // Plays the user's part: the host calls it in place of showing a window, and it answers true
    // only if the dialog is the expected class and Init raises no notice.
    host->DialogHandlerSet([&](Host::ISettingsDialog& shown) {
        ++runs;
        EXPECT_EQ(shown.TemplateGet(), Host::Dialog::Converter201);
        auto* logic = dynamic_cast<CAD201Dialog*>(&shown);
        EXPECT_NE(logic, nullptr);
        return logic && !logic->Init();
    });
    device->EditSettings();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host->Dialogs(), std::vector<std::int32_t>{174});
}

} // namespace
