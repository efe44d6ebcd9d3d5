// The log manager on the device engine without hardware: a simulated model
// 201 measures three inputs of a configuration written here, the logs write
// real log databases, the user and the clock are scripted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QMdiArea>
#include <QTest>

#include "Database/UserNotice.h"
#include "Export/ExportDialog.h"
#include "HAL/StandInUse.h"
#include "LogManager/DelayedLogSettings.h"
#include "LogManager/LogClock.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogIO.h"
#include "LogManager/LogView.h"
#include "LogTimes.h"
#include "PlantConfiguration.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DocTemplate.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Ui/ScriptedUi.h"
#include "Ui/TableLook.h"
#include "config/Manager.h"
#include "io/AIO.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/Files.h"
#include "qvtest/QtApplication.h"
#include "qvtest/StandIn.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Database;
using Orvik::Ui::Button;
using Orvik::Ui::CScriptedUi;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

constexpr std::int32_t Volts = 9;

/// The log databases' boxes, kept; their questions answered No.
class CNoticeRecorder : public IUserNotice {
public:
    // Posting may come from another thread than the one that reads the texts, so the list is
    // touched under the lock.
    void MessagePost(const std::string& text) override
    {
        std::lock_guard lock(_mutex);
        _messages.push_back(text);
    }
    void QuestionPost(const std::string& text, const std::string&, std::function<void(bool)> answer) override
    {
        {
            // The inner block releases the lock before the answer runs. The mutex is not
            // recursive, so a callback that posted another text while it was held would hang.
            std::lock_guard lock(_mutex);
            _messages.push_back(text);
        }
        answer(false);
    }
    // Returns a copy, so the caller can go through the texts while new ones are being added.
    std::vector<std::string> MessagesGet() const
    {
        std::lock_guard lock(_mutex);
        return _messages;
    }

private:
    mutable std::mutex _mutex; // guards _messages
    std::vector<std::string> _messages;
};

// A moment in month 3, with the seconds optional. At(7, 14, 5, 9) is what the time column shows as
// 03/07/2024 14:05.
CTime At(int day, int hour, int minute, int second = 0)
{
    return logtest::At(3, day, hour, minute, second);
}

// Builds a running application around a temporary profile and folder, with the user's answers, the
// database notices and the clock all replaced. A test queues its answers in ui before the call
// that raises the box, moves time by assigning now, and drives the view through its handlers.
// Documents are raw pointers that must not be used after OnCloseDocument.
class LogManagerTest : public testing::Test {
protected:
    // The scope takes ui, so ui has to be declared before it: members are initialized in the order
    // of their declaration, not of this list. The profile entries are written before the
    // application is built, so that its start finds them.
    LogManagerTest() : ui(std::make_shared<CScriptedUi>()), scope(ui)
    {
        qvtest::Application();
        UserNoticeSet(notice);
        // The lambda reads now at each call, so a test changes the time by plain assignment. It
        // holds this, which is why the destructor clears it.
        LogClockSet([this] { return now; });
        Orvik::Profile::CProfile settings;
        settings.IntegerSet("Settings", "Load Last Workspace", 0);
        // Also puts plant.qvc into the temporary folder, which is already there because members
        // are built before this body runs.
        settings.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                         QString::fromStdString(ConfigurationWrite()));
        application = std::make_unique<CApplication>(
            QStringList(),
            std::vector<TemplateRegistration>{{&LogManagerTemplateAdd, false, &LogManagerCommandsConnect}});
        // An ASSERT would not compile here, since it returns a value-less return from its function
        // and a constructor allows none in that form. A failed start is therefore recorded and the
        // test goes on.
        EXPECT_TRUE(application->InitInstance());
    }
    ~LogManagerTest() override
    {
        // The application goes first, while the clock and the notices that its documents may still
        // use are in place. Resetting those before it would change what a closing log meets.
        application.reset();
        LogClockSet({});
        UserNoticeSet(nullptr);
        // Checked after each test, so a mismatch between the script and what was asked fails even
        // a test that does not look itself.
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
    }

    /// Inputs 3, 5 and 7 (or fewer) on a simulated model 201.
    std::string ConfigurationWrite(const std::vector<unsigned short>& ids = {3, 5, 7}) const
    {
        // The path is the same at each call, so a later call replaces the configuration. A test
        // uses this to take an input away between closing and reopening a manager.
        const std::string path = Path("plant.qvc");
        logtest::PlantWrite(path, ids);
        return path;
    }

    std::string Path(const std::string& name) const { return folder.path().toStdString() + "/" + name; }

    // The fixture registers a single template, so the front one makes the log managers.
    CDocTemplate& Template() const { return *application->DocTemplatesGet().front(); }

    /// A new log manager saved as `name` (never rewritten: not loaded).
    CLogDoc* NewDocument(const std::string& name)
    {
        // An empty path asks for a new document instead of loading one.
        auto* document = dynamic_cast<CLogDoc*>(Template().OpenDocumentFile(QString()));
        EXPECT_NE(document, nullptr);
        EXPECT_TRUE(document->OnSaveDocument(QString::fromStdString(Path(name))));
        // Saving does not stand in for naming: the path is set separately so that later saves and
        // Reopen use this file. OwnPathGet stays empty all the same, because nothing was loaded.
        document->PathNameSet(QString::fromStdString(Path(name)));
        return document;
    }

    /// Closes the document as its frame's close does (saving it) and opens
    /// its file again.
    CLogDoc* Reopen(CLogDoc* document)
    {
        // The path is copied before the close, after which the old pointer must not be used.
        // Callers assign the result over it. Logs that run at the save are stored as running, so
        // they start again on opening.
        const QString path = document->PathNameGet();
        EXPECT_TRUE(document->SaveModified());
        document->OnCloseDocument();
        // Null when the file is refused or is no log manager, so callers check the result before
        // they use it.
        return dynamic_cast<CLogDoc*>(application->OpenDocumentFile(path));
    }

    // A document has its view from the moment it is opened, and these tests use the first one.
    static CLogView& View(CLogDoc* document) { return *document->ViewsGet().front(); }

    /// A log of `ids` in volts, one row a second, added to the document.
    ExperimentHandle LogAdd(CLogDoc& document, const std::string& name, const std::vector<std::uint16_t>& ids)
    {
        // The database file is created from this before the experiment is built on its path. The
        // interval is one second, which the list shows as "1 seconds".
        CQuorvaneDb::Info info;
        info.interval = CRelativeTime(0, 0, 0, 1);
        for (std::uint16_t id : ids)
            info.channels[id] = Volts;
        CQuorvaneDb::Create(Path(name), info);
        // The name serves as both the file's name in the folder and the description that get()
        // returns. The log starts idle, and now fills its four times.
        ExperimentHandle experiment(new CExperiment(Path(name), name, now, now, false, 0, 0, 0, 0, now, now));
        experiment->ScanIntervalSet();
        // The channels are enabled before the log joins the document, so its new row already shows
        // the right count.
        for (std::uint16_t id : ids)
            experiment->IOEnable(id);
        document.ExperimentAdd(experiment);
        return experiment;
    }

    // Counted by the main frame, so the number covers the logs of all open managers together.
    int ActiveCount() const { return application->MainFrameGet()->ActiveLogCountGet(); }

    // Calls the view's click handler on the state cell instead of sending a mouse event. The click
    // toggles: an idle log starts and a running one stops, unless the log is grey, which stops but
    // does not start.
    static void Click(CLogView& view, int row)
    {
        ReportItem item = view.ItemGet(row, CLogView::StateColumn);
        view.ItemClick(item);
    }

    // Declared first, so it is in place before the constructor writes settings and is the last
    // member to go.
    qvtest::CTempProfile profile;
    // Holds the files of one test and is deleted with the fixture, after the application has been
    // reset.
    QTemporaryDir folder;
    std::shared_ptr<CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    std::shared_ptr<CNoticeRecorder> notice = std::make_shared<CNoticeRecorder>();
    // Starts at 03/07/2024 14:05:09 and stands still until a test assigns it.
    CTime now = At(7, 14, 5, 9);
    // A pointer, so that the constructor can build it after the settings are written and the
    // destructor can end it before the hooks are cleared.
    std::unique_ptr<CApplication> application;
};

TEST_F(LogManagerTest, EmptyManagerIsPlacementPathIntervalAndNoWidths)
{
    CLogDoc* document = NewDocument("empty.qvl");
    CSetOnceString latch;
    latch.Set("/data/demo.qvc");
    document->ConfigurationPathSet(latch);
    ASSERT_TRUE(document->OnSaveDocument(QString::fromStdString(Path("empty.qvl"))));
    const std::string bytes = qvtest::FileContents(Path("empty.qvl"));
    // The placement takes 44 bytes, then come one length byte and the 14 characters of the path,
    // which makes 59. The remaining 28 bytes hold the rest of an empty manager.
    ASSERT_EQ(bytes.size(), 87u);
    // The length byte is 14, the size of "/data/demo.qvc". The hex escape ends at the slash, which
    // is no hex digit, so the literal is 15 bytes long.
    EXPECT_EQ(bytes.substr(44, 15), "\x0E/data/demo.qvc");
    EXPECT_EQ(document->OwnPathGet(), "") << "a new document is never rewritten";
}

TEST_F(LogManagerTest, ReopeningResumesLogsAsTheyWere)
{
    CLogDoc* document = NewDocument("plant.qvl");
    ExperimentHandle first = LogAdd(*document, "first.qvd", {3, 7});
    LogAdd(*document, "second.qvd", {5});
    // Set before the start, so the running log's time text shows its planned end in place of a
    // stop time.
    first->ScheduledStopSet(At(8, 18, 0));
    CLogView& view = View(document);
    ASSERT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.item(0, CLogView::CountColumn)->text(), "2");
    EXPECT_EQ(view.item(0, CLogView::IntervalColumn)->text(), "1 seconds");
    EXPECT_EQ(view.item(0, CLogView::FileColumn)->text(), QString::fromStdString(Path("first.qvd")));

    Click(view, 0);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(ActiveCount(), 1);
    // The start is the scripted 14:05:09 with its seconds dropped, followed by the planned stop.
    EXPECT_EQ(view.item(0, CLogView::TimeColumn)->text(), "03/07/2024 14:05 - Scheduled: 03/08/2024 18:00");
    EXPECT_EQ(view.item(0, CLogView::StateColumn)->checkState(), Qt::Checked);
    EXPECT_NE(dynamic_cast<Orvik::Ui::CCellDelegate*>(view.itemDelegate()), nullptr) << "no focus frame in a cell";
    for (int column = CLogView::CountColumn; column < CLogView::ColumnCount; ++column)
        EXPECT_GT(view.columnWidth(column), view.fontMetrics().horizontalAdvance(view.item(0, column)->text()))
            << column;
    ASSERT_TRUE(document->DoFileSave());
    // Lets go of the test's own handle, so that it does not keep the old log alive while the
    // document closes and its database is opened again.
    first = ExperimentHandle();

    // Closing lowers the count by its running logs; reopening starts them again.
    document = Reopen(document);
    EXPECT_EQ(ActiveCount(), 0 + 1);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->ExperimentsGet().size(), 2u);
    // The handle is taken from the reopened document. It is a new object, and what it knows comes
    // from the files.
    const ExperimentHandle resumed = document->ExperimentsGet().front();
    EXPECT_TRUE(resumed->IsActive());
    EXPECT_TRUE(resumed->IOEnabled(3) && resumed->IOEnabled(7));
    EXPECT_TRUE(resumed->ScheduledStopFlagGet());
    EXPECT_EQ(resumed->get(), "first.qvd");
    // Loading is what sets this path; a document that was only saved leaves it empty.
    EXPECT_EQ(document->OwnPathGet(), Path("plant.qvl"));
    EXPECT_EQ(View(document).item(0, CLogView::StateColumn)->checkState(), Qt::Checked);
}

TEST_F(LogManagerTest, DamagedFileOpensNothingAndStaysAsItWas)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3});
    ASSERT_TRUE(document->DoFileSave());
    document->OnCloseDocument();
    std::string bytes = qvtest::FileContents(Path("plant.qvl"));
    // The log count follows the 44 placement bytes, one length byte and the path. This holds only
    // while the path is short enough for its length to fit that single byte.
    const std::size_t count = 44 + 1 + Path("plant.qvc").size();
    // In little-endian order these bytes are 2147483647, the largest signed 32-bit value. The cut
    // on the next line leaves 10 bytes after them, far fewer than such a count needs, so the
    // reader has to check the count against the size before it trusts it.
    bytes.replace(count, 4, "\xFF\xFF\xFF\x7F");
    bytes.resize(count + 14);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // file is opened below.
    std::ofstream(Path("plant.qvl"), std::ios::binary) << bytes;
    // Kept to show that a refused manager file leaves the database it names untouched.
    const auto before = std::filesystem::last_write_time(Path("first.qvd"));

    ui->Answer(Button::Ok);
    EXPECT_EQ(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))), nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{QString::fromStdString(
                                  "Serialize Exception: " + Path("plant.qvl") +
                                  ": the log manager file is damaged: a log count of 2147483647 beyond its end")});
    EXPECT_EQ(qvtest::FileContents(Path("plant.qvl")), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(Path("first.qvd")), before);

    // Cut within its window placement or its configuration path.
    for (const std::size_t size : {std::size_t{20}, std::size_t{50}}) {
        // With 20 bytes the file ends inside the 44-byte placement. With 50 it has the placement,
        // the length byte and 5 characters of the path, so the two cuts reach different checks and
        // different words.
        std::ofstream(Path("plant.qvl"), std::ios::binary | std::ios::trunc) << bytes.substr(0, size);
        // Drops the boxes of the round before, so that the exact comparison below sees just this
        // one.
        ui->Clear();
        ui->Answer(Button::Ok);
        EXPECT_EQ(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))), nullptr);
        const std::string words = size < 44 ? "the data ends early"
                                            : "the log manager file is damaged: its configuration path runs beyond "
                                              "its end";
        EXPECT_EQ(ui->BoxTexts(),
                  QStringList{QString::fromStdString("Serialize Exception: " + Path("plant.qvl") + ": " + words)});
    }

    // Bytes that are no log manager file are damaged, never of another
    // configuration.
    const std::string noise = qvtest::NoiseBytes();
    std::ofstream(Path("plant.qvl"), std::ios::binary | std::ios::trunc) << noise;
    ui->Clear();
    ui->Answer(Button::Ok);
    EXPECT_EQ(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))), nullptr);
    // Asserted, because front() on an empty list would be undefined.
    ASSERT_EQ(ui->BoxTexts().size(), 1) << ui->BoxTexts().join("|").toStdString();
    // The prefix alone is compared, since the words after it depend on where the noise first fails
    // a check.
    EXPECT_TRUE(ui->BoxTexts().front().startsWith(
        QString::fromStdString("Serialize Exception: " + Path("plant.qvl") + ": the log manager file is damaged: ")))
        << ui->BoxTexts().front().toStdString();
    EXPECT_EQ(qvtest::FileContents(Path("plant.qvl")), noise);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(LogManagerTest, FileOfAnotherConfigurationIsRefused)
{
    CLogDoc* document = NewDocument("plant.qvl");
    ASSERT_TRUE(document->DoFileSave());
    document->OnCloseDocument();
    // ConfigurationWrite returns the path of plant.qvc, so the profile now names plant.qvc.other.
    // The manager's file still holds the old path.
    Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                                       QString::fromStdString(ConfigurationWrite() + ".other"));
    // The other configuration has the same contents, so the refusal can come from the differing
    // path alone.
    std::filesystem::copy_file(Path("plant.qvc"), Path("plant.qvc.other"));
    ui->Answer(Button::Ok);
    EXPECT_EQ(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))), nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{QString::fromStdString("Current qvl does not match current qvc.  Please open "
                                                                 "a matching qvl or create a new log manager.\n" +
                                                                 Path("plant.qvl"))});
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(LogManagerTest, MissingDatabaseIsShownAndLeavesTheFileAtTheNextSave)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "gone.qvd", {3});
    LogAdd(*document, "kept.qvd", {5});
    ASSERT_TRUE(document->DoFileSave());
    document->OnCloseDocument();
    // Removed while the manager is closed, so the loss is met on opening.
    std::filesystem::remove(Path("gone.qvd"));
    ui->Answer(Button::Ok);
    document = dynamic_cast<CLogDoc*>(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ui->BoxTexts().size(), 1);
    ASSERT_EQ(document->ExperimentsGet().size(), 1u);
    EXPECT_EQ(document->ExperimentsGet().front()->get(), "kept.qvd");
    EXPECT_FALSE(std::filesystem::exists(Path("gone.qvd"))) << "never created by opening";
    ASSERT_TRUE(document->DoFileSave());
    // Both the path and the description of the lost log contain this text, so finding it nowhere
    // shows that the whole entry is gone.
    EXPECT_EQ(qvtest::FileContents(Path("plant.qvl")).find("gone.qvd"), std::string::npos);
}

TEST_F(LogManagerTest, RewritesFollowTheLoadedFileOnly)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3});
    ASSERT_TRUE(document->DoFileSave());
    document = Reopen(document);
    ASSERT_NE(document, nullptr);
    // From here the document's name is copy.qvl, while the file it was loaded from remains
    // plant.qvl. Starts and stops rewrite the latter.
    ASSERT_TRUE(document->OnSaveDocument(QString::fromStdString(Path("copy.qvl"))));
    document->PathNameSet(QString::fromStdString(Path("copy.qvl")));
    const std::string copy = qvtest::FileContents(Path("copy.qvl"));

    Click(View(document), 0);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(qvtest::FileContents(Path("copy.qvl")), copy);
    // Read after the start, so it is the content that the failed rewrite below must leave alone.
    std::string loaded = qvtest::FileContents(Path("plant.qvl"));
    EXPECT_NE(loaded, copy) << "the start reached the file the document was loaded from";

    {
        // A file of 64 bytes is too small for the 44-byte placement, the path and a log, so the
        // rewrite fails. The limit ends with the block, before later steps write again.
        const qvtest::CFileSizeLimit limit(64);
        ui->Answer(Button::Ok);
        Click(View(document), 0);
    }
    EXPECT_TRUE(ui->BoxTexts().back().startsWith("Serialize Exception: "));
    EXPECT_EQ(qvtest::FileContents(Path("plant.qvl")), loaded) << "the old bytes are kept";
    // The failed rewrite does not undo the click: the log has stopped although the file still says
    // it runs.
    EXPECT_FALSE(document->ExperimentsGet().front()->IsActive());

    std::filesystem::remove(Path("plant.qvl"));
    ui->Answer(Button::Ok);
    Click(View(document), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("plant.qvl"))) << "a removed file is not made again";
}

TEST_F(LogManagerTest, ActivationTakesTheClockOnlyTheFirstTimeAndCounts)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle first = LogAdd(*document, "first.qvd", {3});
    const ExperimentHandle second = LogAdd(*document, "second.qvd", {5});
    CLogView& view = View(document);
    EXPECT_EQ(view.item(0, CLogView::TimeColumn)->text(),
              "Left click the box to start logging, or right-click to schedule later.");
    now = At(7, 15, 0);
    Click(view, 0);
    Click(view, 1);
    EXPECT_EQ(ActiveCount(), 2);
    // The pane's text is brought up to date here, so it is read after this call.
    application->MainFrameGet()->CommandsUpdate();
    EXPECT_EQ(application->MainFrameGet()->PaneTextGet(Pane::ActiveLogs), "2 logs are active");
    EXPECT_EQ(first->StartTimeGet(), At(7, 15, 0));
    now = At(7, 16, 0);
    // The first log stops and the count falls to 1; the click at 17:00 brings it back to 2.
    Click(view, 0);
    EXPECT_EQ(first->StopTimeGet(), At(7, 16, 0));
    EXPECT_EQ(view.item(0, CLogView::TimeColumn)->text(), "03/07/2024 15:00 - 03/07/2024 16:00");
    now = At(7, 17, 0);
    Click(view, 0);
    // The clock says 17:00 at this start, yet the time of the first one at 15:00 stays.
    EXPECT_EQ(first->StartTimeGet(), At(7, 15, 0)) << "a log that ran keeps its first start";
    EXPECT_EQ(ActiveCount(), 2);

    document->OnCloseDocument();
    EXPECT_EQ(ActiveCount(), 0) << "the closed manager's logs stopped with it";
}

TEST_F(LogManagerTest, GreyLogsStopButNeverStart)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle running = LogAdd(*document, "running.qvd", {3});
    const ExperimentHandle idle = LogAdd(*document, "idle.qvd", {5});
    CLogView& view = View(document);
    // Started before the aliases change, because a grey log could no longer be started.
    Click(view, 0);
    ASSERT_TRUE(running->IsActive());

    // The same alias again changes nothing; another one greys the logs of it.
    xstl::handle<Orvik::IO::AIO> input3, input5;
    std::vector<xstl::handle<Orvik::IO::AIO>> inputs;
    CDeviceAccess::EngineGet()->NodeEnumerate(inputs);
    for (const auto& input : inputs) {
        // The qualified name picks the getter of the id property. The input inherits several
        // properties, each with its own get, and a bare call would not say which.
        const auto id = input->tessel::Property::id<Orvik::IO::AIO, unsigned short>::get();
        if (id == 3) input3 = input;
        if (id == 5) input5 = input;
    }
    input3->tessel::Property::alias<Orvik::IO::AIO>::set("Probe 3");
    EXPECT_FALSE(view.RowGreyGet(0));
    input3->tessel::Property::alias<Orvik::IO::AIO>::set("Renamed 3");
    input5->tessel::Property::alias<Orvik::IO::AIO>::set("Renamed 5");
    EXPECT_TRUE(view.RowGreyGet(0));
    EXPECT_TRUE(view.RowGreyGet(1));
    EXPECT_FALSE(document->AliasesUnchanged(running));

    Click(view, 1);
    EXPECT_FALSE(idle->IsActive()) << "a grey log is never started";
    // 14:00 lies before the scripted 14:05:09, so the start is already due at the tick. The tick
    // does not start the grey log but still clears its flag, so the start is not tried again
    // later.
    idle->ScheduledStartSet(At(7, 14, 0));
    view.ScheduleTick();
    EXPECT_FALSE(idle->IsActive());
    EXPECT_FALSE(idle->ScheduledStartFlagGet());

    Click(view, 0);
    EXPECT_FALSE(running->IsActive()) << "a grey running log stops on click";
    EXPECT_EQ(view.item(0, CLogView::StateColumn)->checkState(), Qt::Unchecked);
    EXPECT_EQ(ActiveCount(), 0);

    // Stored with every channel of its database.
    ASSERT_TRUE(document->DoFileSave());
    // The renamed inputs stay renamed in the engine, while the database keeps the old aliases, so
    // the log comes back grey.
    document = Reopen(document);
    EXPECT_FALSE(document->AliasesUnchanged(document->ExperimentsGet().front()));
    EXPECT_EQ(View(document).item(0, CLogView::CountColumn)->text(), "1");
}

TEST_F(LogManagerTest, ScheduleFiresEachDueActionOnceAcrossManagers)
{
    CLogDoc* one = NewDocument("one.qvl");
    CLogDoc* two = NewDocument("two.qvl");
    const ExperimentHandle log = LogAdd(*one, "one.qvd", {3});
    const ExperimentHandle both = LogAdd(*two, "both.qvd", {5});
    log->ScheduledStartSet(At(8, 8, 0));
    log->ScheduledStopSet(At(8, 18, 0));
    both->ScheduledStartSet(At(8, 8, 0));
    both->ScheduledStopSet(At(8, 9, 0));
    // The schedule was set on the log directly, which does not go through the view, so the cell's
    // text is renewed by hand.
    View(one).TimeTextSet(0);
    EXPECT_EQ(View(one).item(0, CLogView::TimeColumn)->text(), "Scheduled: 03/08/2024 08:00 - 03/08/2024 18:00");

    now = At(8, 8, 0);
    // Ticks by hand, so the test does not wait for the timer. One tick reaches the views of both
    // managers.
    CLogScheduler::Instance().Tick();
    EXPECT_TRUE(log->IsActive());
    EXPECT_EQ(ActiveCount(), 2);
    CLogScheduler::Instance().Tick();
    EXPECT_EQ(ActiveCount(), 2);

    now = At(8, 7, 0); // the clock set back: nothing again
    CLogScheduler::Instance().Tick();
    EXPECT_TRUE(log->IsActive());

    // Both stops, 09:00 and 18:00, are overdue by now, and a single tick carries out the two of
    // them.
    now = At(8, 19, 0);
    CLogScheduler::Instance().Tick();
    EXPECT_FALSE(log->IsActive());
    EXPECT_FALSE(both->IsActive());
    CLogScheduler::Instance().Tick();
    EXPECT_FALSE(both->IsActive()) << "its period is over";
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(LogManagerTest, TheRunningCountFollowsTheLogsWhenAStopFails)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle logs[] = {LogAdd(*document, "first.qvd", {3}), LogAdd(*document, "second.qvd", {5}),
                                     LogAdd(*document, "third.qvd", {7})};
    CLogView& view = View(document);
    for (int row = 0; row < 3; ++row)
        Click(view, row);
    ASSERT_EQ(ActiveCount(), 3);

    // Its file is gone from under it: the stop fails once the log stopped.
    logs[0]->DatabaseGet().Close();
    ui->Answer(Button::Ok);
    Click(view, 0);
    EXPECT_EQ(ui->Requests().back().box.caption, CLogView::DatabaseErrorCaption);
    EXPECT_FALSE(logs[0]->IsActive());
    EXPECT_EQ(ActiveCount(), 2);
    EXPECT_EQ(view.item(0, CLogView::StateColumn)->checkState(), Qt::Unchecked);

    // Deactivating them all: a stop that fails keeps neither the others
    // running nor the count up.
    logs[1]->DatabaseGet().Close();
    ui->Answer(Button::Ok);
    // The first log is already idle, the second fails to stop and the third stops normally, so the
    // loop below covers all three cases.
    document->LogsDeactivate();
    EXPECT_EQ(ui->Requests().back().box.caption, CLogView::DatabaseErrorCaption);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(logs[row]->IsActive()) << row;
        EXPECT_EQ(view.item(row, CLogView::StateColumn)->checkState(), Qt::Unchecked) << row;
    }
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(LogManagerTest, ScheduleEditAndDescriptionsNeverMarkModified)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle log = LogAdd(*document, "first.qvd", {3});
    // Clears what adding the log may have set, so that the check at the end speaks of the edits
    // below alone.
    document->SetModifiedFlag(false);
    CLogView& view = View(document);
    ui->Dialog([](QDialog& dialog) {
        // A cast to a reference throws when another dialog appears, so a wrong dialog cannot pass
        // unseen.
        auto& delayed = dynamic_cast<CDelayedLogSettings&>(dialog);
        delayed.ScheduleSet(LogSchedule{true, At(8, 8, 0), false, {}});
        dialog.accept();
    });
    view.OnScheduleEdit(0);
    EXPECT_TRUE(log->ScheduledStartFlagGet());
    EXPECT_EQ(view.item(0, CLogView::TimeColumn)->text(), "Scheduled: 03/08/2024 08:00 - ???");

    ReportItem item = view.ItemGet(0, CLogView::DescriptionColumn);
    // A description must be one non-empty line. A refused edit returns false and the same item is
    // tried with the next text.
    for (const char* refused : {"", "a\nb", "a\rb"}) {
        item.text = refused;
        EXPECT_FALSE(view.ItemEditEnd(item));
    }
    item.text = "Oven run";
    EXPECT_TRUE(view.ItemEditEnd(item));
    EXPECT_EQ(log->get(), "Oven run");
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(view.ColumnClick(0));
    EXPECT_FALSE(view.ColumnClick(2));
}

TEST_F(LogManagerTest, NewLogRefusesTakenNamesAndLeavesNothingOnFailure)
{
    CLogDoc* document = NewDocument("plant.qvl");
    CLogView& view = View(document);
    std::ofstream(Path("taken.qvd")) << "x";
    // Only a side file of left.qvd exists, not the database itself. The name still counts as
    // taken, since a new database would meet the old side file.
    std::ofstream(Path("left.qvd-wal")) << "x";
    const auto selectAll = [](QDialog& dialog) {
        auto& settings = dynamic_cast<CLogIO&>(dialog);
        // Emits the header's signal as a click on the first column would, which selects every
        // channel.
        settings.ChannelsGet()->horizontalHeader()->sectionClicked(0);
        dialog.accept();
    };
    // After a refused name the chooser comes again, so the queue alternates names and boxes: the
    // line break, the existing file and the left side file are refused, and new.qvd reaches the
    // channel dialog.
    ui->File(QString::fromStdString(Path("two\nlines.qvd")))
        .Answer(Button::Ok)
        .File(QString::fromStdString(Path("taken.qvd")))
        .Answer(Button::Ok)
        .File(QString::fromStdString(Path("left.qvd")))
        .Answer(Button::Ok)
        .File(QString::fromStdString(Path("new.qvd")))
        .Dialog(selectAll);
    view.OnNewLog();
    EXPECT_EQ(ui->BoxTexts(), (QStringList{CLogView::LineBreakText, CLogView::ExistsText, CLogView::ExistsText}));
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.item(0, CLogView::DescriptionColumn)->text(), CLogView::UnnamedLog);
    EXPECT_EQ(view.item(0, CLogView::CountColumn)->text(), "3");

    // An alias that cannot name a column fails the creation: no file stays.
    std::vector<xstl::handle<Orvik::IO::AIO>> inputs;
    CDeviceAccess::EngineGet()->NodeEnumerate(inputs);
    // Renamed after the first log was made, so the 33 letters affect just the second creation.
    inputs.front()->tessel::Property::alias<Orvik::IO::AIO>::set(std::string(33, 'a'));
    ui->Clear();
    ui->File(QString::fromStdString(Path("bad.qvd"))).Dialog(selectAll).Answer(Button::Ok);
    view.OnNewLog();
    ASSERT_EQ(ui->Requests().back().box.caption, "Database error!");
    // The database can be accompanied by three side files, so the bare name and each suffix are
    // checked.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(Path("bad.qvd") + suffix)) << suffix;
    EXPECT_EQ(view.rowCount(), 1);
}

TEST_F(LogManagerTest, PermanentDeleteStopsTheLogAndRemovesItsFiles)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3});
    ASSERT_TRUE(document->DoFileSave());
    // Reopened so that the document has a loaded file to rewrite. For a new document, the
    // unchanged bytes at the end would prove nothing.
    document = Reopen(document);
    CLogView& view = View(document);
    Click(view, 0);
    // Read after the start, which itself rewrites the file.
    const std::string stored = qvtest::FileContents(Path("plant.qvl"));
    EXPECT_EQ(ActiveCount(), 1);
    view.selectRow(0);
    // Deleting the files takes two confirmations.
    ui->Answer(Button::Yes).Answer(Button::Yes);
    view.OnDeleteLog();
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(ActiveCount(), 0);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(Path("first.qvd") + suffix)) << suffix;
    EXPECT_EQ(qvtest::FileContents(Path("plant.qvl")), stored) << "the manager's file is not rewritten";
}

TEST_F(LogManagerTest, ExportOfARunningLogEndsAtTheClock)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle log = LogAdd(*document, "first.qvd", {3, 5});
    CLogView& view = View(document);
    now = CTime(true);
    Click(view, 0);
    // Waiting runs the event loop, so readings can arrive. It gives up after 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->DatabaseGet().LastReadingGet() >= 1; }, 30000));
    // Set anew after the wait. The dialog's end time and the log's stop time must match this
    // value, not the one at the start.
    now = CTime(true);
    view.selectRow(0);
    ui->Dialog([&](QDialog& dialog) {
        auto& exporting = dynamic_cast<CExportDialog&>(dialog);
        // The proposed name comes from the description "first.qvd" with its dot replaced by an
        // underscore.
        EXPECT_EQ(exporting.DescriptionEdit()->text(), "first_qvd");
        EXPECT_EQ(exporting.List()->rowCount(), 2);
        EXPECT_TRUE(exporting.ElapsedBox()->isChecked());
        EXPECT_EQ(exporting.UnitBox()->currentIndex(), 2);
        EXPECT_EQ(exporting.EndTime()->time(), QTime(now.hour, now.minute, now.second));
        exporting.FormatBox()->setCurrentIndex(exporting.FormatBox()->findData(ExportOptions::Text));
        QHeaderView* header = exporting.List()->horizontalHeader();
        // Mouse events of a header go to its viewport. The point lies 5 pixels inside the first
        // column at half height, clear of the edge where a press would resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // The export takes the folder from here, the name from the description and the ending from
        // the format, so any.txt and Run give Run.csv.
        exporting.LocationEdit()->setText(QString::fromStdString(Path("any.txt")));
        exporting.DescriptionEdit()->setText("Run");
        exporting.OkButton()->click();
    });
    view.OnExportLog();
    EXPECT_TRUE(std::filesystem::exists(Path("Run.csv")));
    // The log gets a stop time for the export although it has not stopped.
    EXPECT_EQ(log->StopTimeGet(), now);
    EXPECT_TRUE(log->IsActive()) << "the log runs on";
}

TEST_F(LogManagerTest, ExportOfALogMadeOnAStandInAsksBeforeACsvFile)
{
    CLogDoc* document = NewDocument("plant.qvl");
    const ExperimentHandle log = LogAdd(*document, "first.qvd", {3});
    CLogView& view = View(document);
    const std::string library = "/q/lib/quorvane/standin/libLB00201.so";
    int device = 0; // the device of input 3 on a stand-in, as the hardware layer records it
    Orvik::HAL::StandInUseSet(&device, {library, 12, "Rack", {3}});
    now = CTime(true);
    Click(view, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->DatabaseGet().LastReadingGet() >= 1; }, 30000));
    // The empty entry takes the record away again, so the question at the export has to come from
    // what the log itself kept.
    Orvik::HAL::StandInUseSet(&device, {});
    now = CTime(true);
    view.selectRow(0);
    ui->Dialog([&](QDialog& dialog) {
        auto& exporting = dynamic_cast<CExportDialog&>(dialog);
        exporting.FormatBox()->setCurrentIndex(exporting.FormatBox()->findData(ExportOptions::Text));
        emit exporting.List()->cellClicked(0, 0);
        exporting.LocationEdit()->setText(QString::fromStdString(Path("any.txt")));
        exporting.DescriptionEdit()->setText("Run");
        // Queued inside the dialog's script, just before the click on OK that raises the question.
        ui->Answer(Button::Yes);
        exporting.OkButton()->click();
    });
    view.OnExportLog();
    EXPECT_EQ(ui->BoxTexts(), QStringList{QString::fromStdString(StandInDescription(library, 12, "Rack")) +
                                          "\nA .csv file has no place to say so.  Ok to export?"});
    EXPECT_TRUE(std::filesystem::exists(Path("Run.csv")));
}

TEST_F(LogManagerTest, LostChannelGreysTheLogAndKeepsEveryId)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3, 5});
    ASSERT_TRUE(document->DoFileSave());
    document->OnCloseDocument();
    ConfigurationWrite({3, 7}); // input 5 is gone from the configuration
    document = dynamic_cast<CLogDoc*>(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))));
    ASSERT_NE(document, nullptr);
    const ExperimentHandle log = document->ExperimentsGet().front();
    EXPECT_FALSE(document->AliasesUnchanged(log));
    EXPECT_TRUE(View(document).RowGreyGet(0));
    EXPECT_EQ(View(document).item(0, CLogView::CountColumn)->text(), "2") << "the aliases its database keeps";
    ASSERT_TRUE(document->DoFileSave());
    const std::string bytes = qvtest::FileContents(Path("plant.qvl"));
    // The count 2 as four little-endian bytes, then the ids 3 and 5 as two bytes each. The length
    // 8 is given because the text has zero bytes, and without it the string would end after the
    // first character.
    EXPECT_NE(bytes.find(std::string("\x02\x00\x00\x00\x03\x00\x05\x00", 8)), std::string::npos) << "both ids stored";
}

TEST_F(LogManagerTest, WidthsReturnAndDeactivatingAllStoresLogsIdle)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3});
    LogAdd(*document, "second.qvd", {5});
    // No explicit save follows: the save inside Reopen stores the width.
    View(document).setColumnWidth(CLogView::DescriptionColumn, 177);
    document = Reopen(document);
    ASSERT_NE(document, nullptr);
    CLogView& view = View(document);
    EXPECT_EQ(view.columnWidth(CLogView::DescriptionColumn), 177);
    Click(view, 0);
    Click(view, 1);
    EXPECT_EQ(ActiveCount(), 2);
    now = At(7, 16, 0);
    document->LogsDeactivate();
    EXPECT_EQ(ActiveCount(), 0);
    // The start is the scripted 14:05, and the stop is the 16:00 set just before deactivating.
    EXPECT_EQ(view.item(0, CLogView::TimeColumn)->text(), "03/07/2024 14:05 - 03/07/2024 16:00");
    EXPECT_EQ(view.item(1, CLogView::StateColumn)->checkState(), Qt::Unchecked);
    // Closed without a save, so the idle state found on reopening was written by LogsDeactivate.
    document->OnCloseDocument();
    document = dynamic_cast<CLogDoc*>(application->OpenDocumentFile(QString::fromStdString(Path("plant.qvl"))));
    ASSERT_NE(document, nullptr);
    for (const ExperimentHandle& log : document->ExperimentsGet())
        EXPECT_FALSE(log->IsActive()) << "the rewrite stored them idle";
}

TEST_F(LogManagerTest, KeysOfTheList)
{
    CLogDoc* document = NewDocument("plant.qvl");
    LogAdd(*document, "first.qvd", {3});
    LogAdd(*document, "second.qvd", {5});
    CLogView& view = View(document);
    view.clearSelection();
    QTest::keyClick(&view, Qt::Key_Delete); // no selection: nothing asked
    ui->File(QString());                    // the new log's chooser, cancelled
    QTest::keyClick(&view, Qt::Key_Insert);
    // One request in all shows that Delete asked nothing and that the cancelled chooser led to no
    // dialog.
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests().front().kind, CScriptedUi::Kind::FileSave);
    EXPECT_EQ(ui->Requests().front().file.filter, "Quorvane Database Files (*.qvd)");
    // From row 0, D goes down to row 1, R goes one column to the right, and the second D has no
    // row left to go to. U and L then lead back to this cell.
    view.setCurrentCell(0, CLogView::CountColumn);
    QTest::keyClick(&view, Qt::Key_D);
    QTest::keyClick(&view, Qt::Key_R);
    QTest::keyClick(&view, Qt::Key_D); // at the edge: stays
    EXPECT_EQ(view.currentRow(), 1);
    EXPECT_EQ(view.currentColumn(), CLogView::DescriptionColumn);
    QTest::keyClick(&view, Qt::Key_U);
    QTest::keyClick(&view, Qt::Key_L);
    EXPECT_EQ(view.currentRow(), 0);
    EXPECT_EQ(view.currentColumn(), CLogView::CountColumn);
    EXPECT_EQ(view.rowCount(), 2);
}

} // namespace
