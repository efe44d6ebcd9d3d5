/*
 * Drives CDeviceAccess, a counted handle on one shared engine, through first load, shared use and
 * take-down. A test sets the configuration path, queues the user's answers on ui, then constructs
 * an access: the first gets an engine from the factory and loads it, a later one only raises the
 * count, and the last to go removes the engine. The status log lives as long unless it is held
 * longer, and its text shows when devices were attached and detached. Answers must be queued
 * before the construction that needs them, because the boxes come up inside it.
 */
#include "Shell/DeviceAccess.h"

#include <thread>

#include <QDialog>
#include <QLineEdit>

#include "Shell/BaseDoc.h"
#include "Shell/DocTemplate.h"
#include "Shell/OptionsDialog.h"
#include "Shell/StatusLogView.h"
#include "ShellFixture.h"
#include "device/Hybrid.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/ThrownText.h"

namespace {

using namespace Orvik::Quorvane;
using shelltest::CFakeEngine;

class DeviceAccessTest : public shelltest::ShellTest {
protected:
    DeviceAccessTest()
    {
        // The lambda runs when an access loads, not here, so a test can still fill devices and
        // initialize after the fixture is built.
        EngineFactorySet([this] {
            auto made = std::make_unique<CFakeEngine>();
            // Only an observer: ownership leaves with the returned pointer, so engine must not be
            // used once the access side has dropped the engine.
            engine = made.get();
            made->devices = devices;
            if (initialize) made->initialize = initialize;
            return made;
        });
    }

    std::string Fails()
    {
        // Construction is the whole action, because the load happens in the constructor. Should it
        // succeed, the access is gone again when the lambda ends.
        return qvtest::ThrownText<device_access_error>([] { CDeviceAccess access; });
    }

    CApplication application;
    CFakeEngine* engine = nullptr;
    std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> devices;
    std::function<void(const std::string&)> initialize;
};

// The question before a configuration that cannot be opened says which file
// was tried (or that none is chosen) and why, and where configurations come
// from; the other failures are told at once.
TEST_F(DeviceAccessTest, EveryFailureOfTheFirstLoadIsShownAndLeavesNoEngine)
{
    EngineFactorySet({}); // the acquisition engine itself
    // Byte 4 carries the version: with 19 written there the loader reports "expected: 20, found:
    // 19".
    const std::string version19 = DamagedWrite("v19.qvc", [](std::string& bytes) { bytes[4] = 19; });
    // Flipping the lowest bit changes the last byte whatever its value was and keeps the length,
    // so the file is whole but its checksum no longer agrees.
    const std::string checksum = DamagedWrite("sum.qvc", [](std::string& bytes) { bytes.back() ^= 1; });
    const std::string cut = DamagedWrite("cut.qvc", [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
    Orvik::Config::CManager unknownOutput = Document();
    Orvik::Config::Node::COutput output;
    output.id = 40;
    output.connection = 26;
    output.implementation = 7; // no such output
    // The document can still be written with this output; it is refused only on loading, with the
    // same "error in file" text as the cut file.
    unknownOutput.outputs.push_back(output);
    const std::string outputs = DocumentWrite("outputs.qvc", unknownOutput);
    const std::string missing = FolderGet() + "/none.qvc";
    const std::string folderNamed = FolderGet() + "/plant.qvc";
    // The folder carries the document extension, so a test for mere existence would accept it; the
    // expected question tells a folder from an absent file.
    std::filesystem::create_directory(folderNamed);
    // A name without a folder is looked for in the folder the program is in.
    std::filesystem::current_path(FolderGet());
    const std::string madeWhere = "Configuration documents (.qvc) are made with QVMonitorAdmin, the administrator "
                                  "version of the monitor; quorvane-demo shows the suite on a demonstration, "
                                  "without hardware.";
    const std::string madeHere = "Configuration documents (.qvc) are made in this administrator version with New "
                                 "(Ctrl+N), as \"QVM Configuration Files (*.qvc)\"; quorvane-demo shows the suite "
                                 "on a demonstration, without hardware.";
    // One row gives a path and both texts it must produce. An empty asked means a single error
    // box; otherwise the question comes first and the error box second.
    struct Case {
        std::string path;
        std::string asked; // what the question says first; empty: not asked
        std::string reason;
        bool administrator = false;
    };
    // The file tried is named from the root, or that none is chosen.
    const std::string none = "missing file: no configuration document is chosen";
    const Case cases[] = {
        {"", "No configuration document is chosen yet.\n" + madeWhere, none},
        {"", "No configuration document is chosen yet.\n" + madeHere, none, true},
        {missing, "The configuration document " + missing + " cannot be opened: there is no such file.\n" + madeWhere,
         "missing file: " + missing},
        {"none.qvc",
         "The configuration document " + missing + " cannot be opened: there is no such file.\n" + madeWhere,
         "missing file: " + missing},
        {folderNamed,
         "The configuration document " + folderNamed + " cannot be opened: it is a folder, not a file.\n" + madeWhere,
         "missing file: " + folderNamed},
        {version19, "", "file " + version19 + " has wrong version, expected: 20, found: 19."},
        {checksum, "", "bad checksum: Stream"},
        {cut, "", "error in file: " + cut},
        {outputs, "", "error in file: " + outputs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each row starts with no boxes or answers left from the row before, since the box texts
        // are compared as a complete list.
        ui->Clear();
        application.AdministratorSet(c.administrator);
        ConfigurationPathSet(c.path);
        // Answers are used in the order they are queued: No ends the question, then Ok dismisses
        // the error box. Rows without a question queue only the Ok.
        if (!c.asked.empty()) ui->Answer(Orvik::Ui::Button::No);
        ui->Answer(Orvik::Ui::Button::Ok);

        EXPECT_EQ(Fails(), c.reason);
        QStringList expected;
        if (!c.asked.empty())
            expected << QString::fromStdString(c.asked + "\n\nCould not load the configuration. Edit and try again?");
        expected << QString::fromStdString("Error initializing Device: " + c.reason);
        EXPECT_EQ(ui->BoxTexts(), expected);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
        // The destructor does not run for an object whose constructor throws, so the constructor
        // itself has to undo the count, the engine and the log.
        EXPECT_EQ(CDeviceAccess::UseCount(), 0);
        EXPECT_EQ(CDeviceAccess::EngineGet(), nullptr);
        EXPECT_EQ(CDeviceAccess::HybridDevice(), nullptr);
        EXPECT_EQ(CDeviceAccess::StatusLog(), nullptr);
        // The path is recorded as current only after a load that worked, so a failed one leaves no
        // entry behind.
        EXPECT_FALSE(Orvik::Profile::CProfile().Contains("Settings", "Current Config"));
    }
}

TEST_F(DeviceAccessTest, AMissingFileIsAskedAboutUntilNoOrALoadablePath)
{
    const std::string good = DocumentWrite("good.qvc");
    ConfigurationPathSet(FolderGet() + "/none.qvc");
    // The first Yes opens the options dialog, which is cancelled, so the path is still missing and
    // the question returns. The second Yes leads to a dialog that enters the good path, and the
    // load goes on without a third question.
    ui->Answer(Orvik::Ui::Button::Yes)
        .Dialog([](QDialog& dialog) { dialog.reject(); })
        .Answer(Orvik::Ui::Button::Yes)
        .Dialog([&good](QDialog& dialog) {
            // The cast to a reference throws if another kind of dialog is shown, so the script
            // cannot type into the wrong one.
            auto& options = dynamic_cast<COptionsDialog&>(dialog);
            options.LocationEdit()->setText(QString::fromStdString(good));
            options.accept();
        });
    {
        CDeviceAccess access;
        EXPECT_EQ(CDeviceAccess::UseCount(), 1);
    }
    EXPECT_EQ(ui->BoxTexts().size(), 2);
    // Nothing pending means that both answers and both dialogs of the script were really used.
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(DeviceAccessTest, TheFirstLoadSetsUpTheProcessAndTheLastUserTakesItDown)
{
    const std::string other = FolderGet() + "/sub";
    std::filesystem::create_directory(other);
    const std::string path = DocumentWrite("sub/plant.qvc", "Plant A");
    ConfigurationPathSet(path);
    // The log writes these ids in hexadecimal, so device 26 appears below as 0x1a.
    devices = {shelltest::Device(26), shelltest::Device(0x100)};
    {
        CDeviceAccess first;
        EXPECT_EQ(application.CaptionPrefixGet(), "Plant A");
        // Loading also moves the process into the folder of the configuration file, here the sub
        // folder and not the one above it.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(other));
        EXPECT_EQ(Orvik::Profile::CProfile().TextGet("Settings", "Current Config").toStdString(), path);

        // A second user shares the loaded engine, whatever the profile says now.
        ConfigurationPathSet(FolderGet() + "/none.qvc");
        // The profile now names a missing file, so a second load would raise a question; the empty
        // request list below shows that none was tried.
        CDeviceAccess second;
        EXPECT_EQ(CDeviceAccess::UseCount(), 2);
        EXPECT_TRUE(ui->Requests().empty());

        // Status lines from two device threads, each whole.
        std::thread a([&] { devices[0]->StatusUpdate("signed on\n"); });
        std::thread b([&] { devices[1]->StatusUpdate("scanning\n"); });
        // Both threads are joined before the scope ends, so no device is still reporting while the
        // last access takes the engine down.
        a.join();
        b.join();
        CDeviceAccess::StatusLogAcquire(); // keeps the log past the last user
    }
    // Both accesses are gone here. The log survives through the extra acquire, which is what lets
    // the test read the "disabled" lines written during the take-down.
    CDeviceStatusDialog* log = CDeviceAccess::StatusLog();
    ASSERT_NE(log, nullptr);
    std::string text = log->Take();
    // The log stores carriage returns before line feeds; removing them lets the expected texts use
    // plain line feeds.
    std::erase(text, '\r');
    // Only the first line has a fixed position. The two threads may report in either order, so
    // their lines are merely looked for.
    EXPECT_EQ(text.find("\nDevice Engine enabled for device 0x1a\n"), 0u) << text;
    EXPECT_NE(text.find("\nDevice Engine enabled for device 0x100\n"), std::string::npos);
    EXPECT_NE(text.find("signed on\n"), std::string::npos);
    EXPECT_NE(text.find("scanning\n"), std::string::npos);
    EXPECT_NE(text.find("\nDevice Engine disabled for device 0x1a\n"), std::string::npos);
    EXPECT_NE(text.find("\nDevice Engine disabled for device 0x100\n"), std::string::npos);
    // This gives back the last hold, and with it the log is deleted.
    CDeviceAccess::StatusLogRelease();
    EXPECT_EQ(CDeviceAccess::StatusLog(), nullptr);
    EXPECT_EQ(CDeviceAccess::EngineGet(), nullptr);

    // Detached: a device's status reaches no deleted log.
    devices[0]->StatusUpdate("after\n");
}

TEST_F(DeviceAccessTest, TheAcquisitionEngineLoadsTheConfiguration)
{
    // An empty factory selects the acquisition engine in place of the fake, so the document is
    // really opened and its one connection can be counted.
    EngineFactorySet({});
    ConfigurationPathSet(DocumentWrite("plant.qvc", "Simulated plant"));
    {
        CDeviceAccess access;
        ASSERT_NE(CDeviceAccess::HybridDevice(), nullptr);
        EXPECT_EQ(CDeviceAccess::HybridDevice()->ConnectionEnumerate().size(), 1u);
        EXPECT_EQ(application.CaptionPrefixGet(), "Simulated plant");
        std::string text = CDeviceAccess::StatusLog()->Take();
        std::erase(text, '\r');
        EXPECT_EQ(text.find("\nDevice Engine enabled for device 0x1a\n"), 0u) << text;
    }
    EXPECT_EQ(CDeviceAccess::HybridDevice(), nullptr);
    EXPECT_TRUE(ui->Requests().empty());
}

// A device starts with an input on a sub-channel it cannot scan: the
// device-status log names the input after the device's enabled line.
TEST_F(DeviceAccessTest, AnInputTheDeviceCannotScanIsNamedOnTheStatusLog)
{
    EngineFactorySet({});
    Orvik::Config::CManager document = Document("Simulated plant");
    // The second value is the sub-channel: input 3 gets 2, which lies within 0 to 15, and input 4
    // gets 16, the first value past the range.
    document.hardware[0].block.analogInputs[3] = {0, 2, 0.0, 0.0};
    document.hardware[0].block.analogInputs[4] = {1, 16, 0.0, 0.0};
    for (const std::uint16_t id : {3, 4}) {
        document.inputs.push_back(ConfigSamples::Input(id, 0, 0));
        // Both inputs sit on connection 26, the device logged as 0x1a, so they differ in what the
        // device can scan and not in where they belong.
        document.inputs.back().connection = 26;
    }
    ConfigurationPathSet(DocumentWrite("plant.qvc", document));
    CDeviceAccess access;
    std::string text = CDeviceAccess::StatusLog()->Take();
    std::erase(text, '\r');
    const std::string line =
        "Input 4: sub-channel 16 cannot be scanned; the device scans sub-channels 0 to 15, so the input has no "
        "reading.\n";
    EXPECT_EQ(text.find("\nDevice Engine enabled for device 0x1a\n"), 0u) << text;
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The input that can be scanned must not be mentioned, or the log would warn about working
    // inputs.
    EXPECT_EQ(text.find("Input 3"), std::string::npos) << text;
}

TEST(DeviceStatusLog, EveryLineBreakGetsACarriageReturn)
{
    CDeviceStatusDialog log;
    log.Log("a\nb\n\nc");
    EXPECT_EQ(log.Take(), "a\r\nb\r\n\r\nc");
    // Take hands over the text and empties the log, so a second call finds nothing.
    EXPECT_EQ(log.Take(), "");

    // Ids are written without the user's digit grouping.
    qvtest::CommaLocaleScope comma;
    // Four hexadecimal digits are enough for a grouping separator to show up inside the number if
    // the stream used the user's locale.
    const auto device = shelltest::Device(0xabcd);
    log.Attach(device);
    log.Detach(device);
    EXPECT_EQ(log.Take(),
              "\r\nDevice Engine enabled for device 0xabcd\r\n\r\nDevice Engine disabled for device 0xabcd\r\n");
}

} // namespace

namespace {

TEST_F(DeviceAccessTest, TheStatusWindowShowsTheLogWithoutCarriageReturns)
{
    ConfigurationPathSet(DocumentWrite("view.qvc"));
    devices = {shelltest::Device(26)};
    CDeviceAccess access;
    CStatusLogView view;
    devices[0]->StatusUpdate("line one\nline two\n");
    view.Update();
    EXPECT_EQ(view.toPlainText(), "\nDevice Engine enabled for device 0x1a\nline one\nline two\n");
    view.Update(); // nothing new: nothing added
    // The text has four line feeds, which make five blocks with the empty last one. A repeated or
    // needlessly appended update would raise that number.
    EXPECT_EQ(view.document()->blockCount(), 5);
}

// A document kind whose documents need the engine.
class CEngineDoc : public CBaseDoc {
    // Constructed together with the document: when the load fails, the exception leaves the new
    // expression and no finished document ever reaches the template.
    CDeviceAccess _access;
};

TEST_F(DeviceAccessTest, ADocumentThatCannotReachTheEngineIsNotMade)
{
    CDocTemplate kind(
        900, "\nTest\nQVT\nTest Files (*.qvt)\n.qvt\nTest.Document\nTest", [] { return new CEngineDoc; },
        CDocTemplate::FrameFactory());
    ui->Answer(Orvik::Ui::Button::No).Answer(Orvik::Ui::Button::Ok); // no configuration: give up
    EXPECT_EQ(kind.OpenDocumentFile(QString()), nullptr);
    EXPECT_TRUE(kind.DocumentsGet().empty());
    // The second box is the error; value() gives an empty string when there is no such box, so a
    // missing one fails the comparison instead of ending the run.
    EXPECT_EQ(ui->BoxTexts().value(1), "Error initializing Device: missing file: no configuration document is chosen");
    EXPECT_EQ(CDeviceAccess::UseCount(), 0);

    // An exception the device access passes on unchanged ends the document too.
    ui->Clear();
    // The file itself can be loaded, so the failure comes from the initialize hook alone.
    ConfigurationPathSet(DocumentWrite("gain.qvc"));
    // This is not a device_access_error, so its text reaches the user without the "Error
    // initializing Device: " prefix and after no question.
    initialize = [](const std::string&) { throw std::out_of_range("Input 5: gain 0"); };
    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(kind.OpenDocumentFile(QString()), nullptr);
    EXPECT_TRUE(kind.DocumentsGet().empty());
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Input 5: gain 0"});
    EXPECT_EQ(CDeviceAccess::UseCount(), 0);
}

} // namespace
