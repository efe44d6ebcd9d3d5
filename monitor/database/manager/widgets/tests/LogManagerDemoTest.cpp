// End to end: the monitor in-process on the demonstration configuration, a
// log made, started and stopped in the log manager as a user does it, and
// its file copied alone, as a file manager copies it, the moment the log
// stops: the copy opens in SQLite with every row, also when another program
// holds the file at that moment, and also when the program's close stops it.
// The demo's log, made on the stand-in, says so in what it is exported to.
// A running log is copied the way its row says; a log another program keeps
// unfinished as the program ends is named before it ends; a log that cannot
// write says so, once, and again when it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "Export/ExportDialog.h"
#include "Export/ExportWriter.h"
#include "HAL/LibraryLoader.h"
#include "HAL/StandInUse.h"
#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogIO.h"
#include "LogManager/LogView.h"
#include "Shell/Dialogs.h"
#include "Workspace/WorkspaceDoc.h"
#include "Shell/StatusLogView.h"
#include "Shell/Workspace.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/Files.h"
#include "qvtest/LogCopy.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Database;
using Orvik::Ui::Button;
using namespace std::chrono_literals;

class LogManagerDemo : public testing::Test {
protected:
    LogManagerDemo()
        : demo({{Workspace::TemplateAdd, false, Workspace::CommandsConnect},
                {LogManagerTemplateAdd, false, LogManagerCommandsConnect}})
    {
    }

    void Trigger(int id)
    {
        demo.MainFrameGet().CommandsUpdate();
        demo.MainFrameGet().CommandGet(id)->trigger();
    }

    /// The log list's window made the active one, whose commands the menus offer.
    void Activate(CLogView& view)
    {
        QMdiArea* area = demo.MainFrameGet().MdiAreaGet();
        for (QMdiSubWindow* window : area->subWindowList())
            if (window->widget() == &view) area->setActiveSubWindow(window);
    }

    /// Edit > New Log in the log list's window: `name` in the folder, at the
    /// scan interval ("Direct"), of every input or of the one named `input`.
    void LogNew(CLogView& view, const std::string& name, const QString& input = QString())
    {
        Activate(view);
        demo.ui->File(demo.PathOf(QString::fromStdString(name))).Dialog([input](QDialog& dialog) {
            auto& settings = dynamic_cast<CLogIO&>(dialog);
            dialog.findChild<QRadioButton*>(QString::number(CLogIOModel::Direct))->click();
            QTableWidget& channels = *settings.ChannelsGet();
            if (input.isEmpty()) channels.horizontalHeader()->sectionClicked(CLogIO::SelectColumn);
            for (int row = 0; row < channels.rowCount(); ++row)
                if (!input.isEmpty() && channels.item(row, CLogIO::AliasColumn)->text() == input)
                    emit channels.cellClicked(row, CLogIO::SelectColumn);
            dialog.accept();
        });
        QMenu* edit = demo.MainFrameGet().MenuGet(QStringLiteral("&Edit"));
        ASSERT_NE(edit, nullptr);
        QAction* newLog = edit->findChild<QAction*>(QStringLiteral("32841"));
        ASSERT_NE(newLog, nullptr);
        emit edit->aboutToShow();
        ASSERT_TRUE(newLog->isEnabled());
        newLog->trigger();
    }

    /// A workspace and in it a log manager, as the File menu makes them,
    /// listing one new log, `name` (of every input, or of `input`); null
    /// when any of it failed.
    CLogView* LogManagerWithALog(const std::string& name, const QString& input = QString())
    {
        if (!demo.StartedGet()) return nullptr;
        demo.NewDocumentAnswer("Lab");
        demo.NewDocumentAnswer(QString());
        Trigger(Command::NewWorkspace);
        demo.ui->Clear(); // answers the workspace did not ask for
        demo.NewDocumentAnswer("Logs");
        Trigger(Command::NewLogManager);
        CLogDoc* document = nullptr;
        for (auto* docTemplate : demo.ApplicationGet().DocTemplatesGet())
            for (auto* open : docTemplate->DocumentsGet())
                if (auto* logs = dynamic_cast<CLogDoc*>(open)) document = logs;
        if (document == nullptr || document->ViewsGet().empty()) return nullptr;
        CLogView& view = *document->ViewsGet().front();
        LogNew(view, name, input);
        return view.rowCount() == 1 ? &view : nullptr;
    }

    static void Click(CLogView& view, int row) { view.ItemClick(view.ItemGet(row, CLogView::StateColumn)); }

    /// Starts the row's log and runs it until it has written a row (the demo
    /// scans every 4 s; the first complete reading writes at once).
    static void RunAWhile(CLogView& view, int row)
    {
        const ExperimentHandle log = view.RowLogGet(row);
        const std::int32_t before = log->DatabaseGet().LastReadingGet();
        Click(view, row);
        ASSERT_TRUE(log->IsActive());
        EXPECT_TRUE(qvtest::EventsUntil([&] { return log->DatabaseGet().LastReadingGet() > before; }))
            << "rows within a minute";
    }

    std::optional<std::int64_t> Copied(const std::string& name)
    {
        return qvtest::CopiedRows(demo.PathOf(QString::fromStdString(name)).toStdString(),
                                  demo.PathOf(QStringLiteral("copy.qvd")).toStdString());
    }

    /// Everything the device-status log shows so far.
    QString StatusText()
    {
        CStatusLogView& view = *demo.MainFrameGet().StatusEditGet();
        view.Update();
        return view.toPlainText();
    }

    qvtest::CMonitorDemo demo;
};

TEST_F(LogManagerDemo, AStoppedLogCopiedAloneHoldsEveryRow)
{
    CLogView* list = LogManagerWithALog("run1.qvd");
    ASSERT_NE(list, nullptr);
    CLogView& view = *list;
    const ExperimentHandle log = view.RowLogGet(0);
    RunAWhile(view, 0);
    Click(view, 0);
    ASSERT_FALSE(log->IsActive());
    EXPECT_EQ(Copied("run1.qvd"), log->DatabaseGet().LastReadingGet() + 1);

    // Again while another program has the file open and has read from it.
    RunAWhile(view, 0);
    CConnection other;
    other.Open(demo.PathOf("run1.qvd").toStdString(), CConnection::Access::ReadOnly);
    CStatement count = other.Prepare("SELECT count(*) FROM DataTable;");
    ASSERT_TRUE(count.Step());
    EXPECT_GE(count.Integer(0), 1);
    count.Reset();
    Click(view, 0);
    ASSERT_FALSE(log->IsActive());
    EXPECT_EQ(Copied("run1.qvd"), log->DatabaseGet().LastReadingGet() + 1);
    EXPECT_EQ(demo.MainFrameGet().ActiveLogCountGet(), 0);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

TEST_F(LogManagerDemo, ALogTheProgramsCloseStopsIsCopiedWhole)
{
    CLogView* list = LogManagerWithALog("run2.qvd");
    ASSERT_NE(list, nullptr);
    const ExperimentHandle log = list->RowLogGet(0);
    RunAWhile(*list, 0);
    demo.ui->Answer(Button::Yes); // deactivate it and leave the program
    demo.MainFrameGet().close();
    EXPECT_FALSE(log->IsActive());
    EXPECT_EQ(Copied("run2.qvd"), log->DatabaseGet().LastReadingGet() + 1);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

// The demo's converter runs on its stand-in: a log of its inputs says so,
// naming the device, in every file the user exports of it, and asks before a
// .csv file, which cannot. The export dialog counts the log's rows.
TEST_F(LogManagerDemo, TheDemosLogSaysItWasMadeOnTheStandInInItsExports)
{
    CLogView* list = LogManagerWithALog("demo.qvd");
    ASSERT_NE(list, nullptr);
    RunAWhile(*list, 0);
    // A few rows, so that a count from the last reading's number would show.
    const ExperimentHandle running = list->RowLogGet(0);
    EXPECT_TRUE(qvtest::EventsUntil([&] { return running->DatabaseGet().LastReadingGet() >= 2; }));
    Click(*list, 0);
    ASSERT_FALSE(list->RowLogGet(0)->IsActive());
    const std::string note =
        StandInDescription(Orvik::HAL::CLibraryLoader::StandInFolder() + "/libLB00201.so", Orvik::Demo::Converter,
                           "Hardware " + std::to_string(Orvik::Demo::Converter));
    std::int64_t rows = 0;
    {
        CConnection log;
        log.Open(demo.PathOf("demo.qvd").toStdString(), CConnection::Access::ReadOnly);
        EXPECT_EQ(StandInNoteRead(log), note) << "what the viewer and the exports show";
        CStatement count = log.Prepare("SELECT count(*) FROM DataTable;");
        ASSERT_TRUE(count.Step());
        rows = count.Integer(0);
    }
    ASSERT_GT(rows, 0);
    const QString title =
        "Export Log: demo.qvd - " + QString::number(rows) + (rows == 1 ? " entry" : " entries") + " available";

    // Tools > Export Log, into each format as the user picks it.
    QMenu* tools = demo.MainFrameGet().MenuGet(QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    QAction* exporting = tools->findChild<QAction*>(QStringLiteral("32854"));
    ASSERT_NE(exporting, nullptr);
    // A workbook or a page is the file named; a .csv file is named by the
    // description, in the folder named.
    const auto exportAs = [&](std::int32_t format, const QString& file, const QString& description,
                              bool asked = false) {
        Activate(*list);
        list->selectRow(0);
        demo.ui->Dialog([&](QDialog& dialog) {
            auto& options = dynamic_cast<CExportDialog&>(dialog);
            EXPECT_EQ(options.windowTitle(), title) << "the number of readings the log holds";
            options.FormatBox()->setCurrentIndex(options.FormatBox()->findData(format));
            emit options.List()->cellClicked(0, 0);
            options.LocationEdit()->setText(demo.PathOf(file));
            options.DescriptionEdit()->setText(description);
            if (asked) demo.ui->Answer(Button::Yes);
            options.OkButton()->click();
        });
        emit tools->aboutToShow();
        ASSERT_TRUE(exporting->isEnabled());
        exporting->trigger();
    };
    exportAs(ExportOptions::Excel95, "book.xls", "Demo");
    exportAs(ExportOptions::Html, "page.html", "Demo");
    const std::string book = qvtest::FileContents(demo.PathOf("book.xls").toStdString());
    for (const std::string& line : SheetNoteLines(note))
        EXPECT_NE(book.find(line), std::string::npos) << "the workbook holds the note: " << line;
    const std::string page = qvtest::FileContents(demo.PathOf("page.html").toStdString());
    EXPECT_NE(page.find("<title>page.html - " + note + "</title>"), std::string::npos) << page.substr(0, 600);
    // The type chosen decides the file, whatever name was typed.
    exportAs(ExportOptions::Html, "demo95.xls", "Demo");
    const std::string typedAsWorkbook = qvtest::FileContents(demo.PathOf("demo95.html").toStdString());
    EXPECT_EQ(typedAsWorkbook.rfind("<!DOCTYPE html>", 0), 0u) << typedAsWorkbook.substr(0, 100);
    EXPECT_FALSE(std::filesystem::exists(demo.PathOf("demo95.xls").toStdString()));
    EXPECT_TRUE(demo.ui->BoxTexts().isEmpty()) << demo.ui->BoxTexts().join("\n").toStdString();

    exportAs(ExportOptions::Text, "any.txt", "table", true);
    EXPECT_EQ(demo.ui->BoxTexts(),
              QStringList{QString::fromStdString(note) + "\nA .csv file has no place to say so.  Ok to export?"});
    EXPECT_TRUE(std::filesystem::exists(demo.PathOf("table.csv").toStdString()));
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

// Only the devices of a log's own inputs mark it: a log of the simulator's
// input stays unmarked while the demo's converter runs on its stand-in.
TEST_F(LogManagerDemo, ALogOfInputsOffTheStandInIsNoStandInLog)
{
    CLogView* list = LogManagerWithALog("simulated.qvd", "Simulated reference");
    ASSERT_NE(list, nullptr);
    CQuorvaneDb::Info info;
    list->RowLogGet(0)->DatabaseGet().InfoGet(info);
    ASSERT_EQ(info.channels.size(), 1u);
    ASSERT_EQ(info.channels.begin()->first, Orvik::Demo::SimulatedReference);
    RunAWhile(*list, 0);
    ASSERT_FALSE(Orvik::HAL::StandInsInUseGet().empty()) << "the converter is on its stand-in";
    Click(*list, 0);
    EXPECT_EQ(list->RowLogGet(0)->DatabaseGet().StandInNoteGet(), "");
    CConnection log;
    log.Open(demo.PathOf("simulated.qvd").toStdString(), CConnection::Access::ReadOnly);
    EXPECT_EQ(StandInNoteRead(log), "") << "what the viewer and the exports show";
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

TEST_F(LogManagerDemo, ARunningLogIsCopiedWholeInOneReadAsItsRowSays)
{
    CLogView* list = LogManagerWithALog("run3.qvd");
    ASSERT_NE(list, nullptr);
    const ExperimentHandle log = list->RowLogGet(0);
    const std::string path = demo.PathOf("run3.qvd").toStdString();
    RunAWhile(*list, 0);
    const QString running = list->item(0, CLogView::FileColumn)->toolTip();
    EXPECT_TRUE(running.contains(QString::fromStdString("sqlite3 '" + path + "' \"VACUUM INTO 'Copy.qvd'\"")))
        << running.toStdString();
    EXPECT_TRUE(running.contains("export it (Tools > Export Log)")) << running.toStdString();
    EXPECT_TRUE(running.contains("Copy.qvd must not exist yet")) << running.toStdString();

    // As the row says, in a shell in the log's folder, while the log goes on
    // writing.
    const std::int32_t committed = log->DatabaseGet().LastCommittedReadingGet();
    const std::optional<int> status =
        qvtest::AdvisedCopyRun(running.toStdString(), demo.FolderGet().toStdString(), 60s);
    if (status == 127) QV_SQLITE3_MISSING();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(log->IsActive());
    CConnection backup;
    backup.Open(demo.PathOf("Copy.qvd").toStdString(), CConnection::Access::ReadOnly);
    CStatement check = backup.Prepare("PRAGMA integrity_check;");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    CStatement count = backup.Prepare("SELECT count(*) FROM DataTable;");
    ASSERT_TRUE(count.Step());
    EXPECT_GE(count.Integer(0), committed + 1);
    // Run again, the command finds its copy there and stops, as the row warns.
    const std::optional<int> again = qvtest::AdvisedCopyRun(running.toStdString(), demo.FolderGet().toStdString(), 60s);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(*again, 0);

    Click(*list, 0);
    ASSERT_FALSE(log->IsActive());
    EXPECT_EQ(list->item(0, CLogView::FileColumn)->toolTip(),
              "The log is stopped: the file alone is the whole log, unless the device-status log said it could not "
              "be finished.");
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

TEST_F(LogManagerDemo, AProgramClosedWhileAnotherProgramReadsALogNamesItAndTheNextOpenFinishesIt)
{
    CLogView* list = LogManagerWithALog("held.qvd");
    ASSERT_NE(list, nullptr);
    const std::string path = demo.PathOf("held.qvd").toStdString();
    RunAWhile(*list, 0);
    // Another program reads from a snapshot it keeps while more rows come.
    CConnection other;
    other.Open(path, CConnection::Access::ReadOnly);
    other.Begin();
    std::int64_t seen = 0;
    {
        CStatement count = other.Prepare("SELECT count(*) FROM DataTable;");
        ASSERT_TRUE(count.Step());
        seen = count.Integer(0);
    }
    {
        const ExperimentHandle log = list->RowLogGet(0);
        ASSERT_TRUE(qvtest::EventsUntil([&] { return log->DatabaseGet().LastCommittedReadingGet() >= seen; }));
    }

    // File > Exit, deactivating the log.
    demo.ui->Answer(Button::Yes).Answer(Button::Ok);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(demo.MainFrameGet().close());
    // 2 s for the reader, and one for the rest of the close on a loaded
    // machine (it takes some 30 ms): a stop and a close that each waited the
    // 2 s would take 4.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s) << "the end waits about 2 s in all for the reader";
    // Before the program ended, a box named the file and the journal beside it.
    ASSERT_EQ(demo.ui->BoxTexts().size(), 2);
    const QString box = demo.ui->BoxTexts().back();
    EXPECT_TRUE(box.contains(QString::fromStdString("The log file " + path + " could not be finished")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(path + "-wal beside it"))) << box.toStdString();
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();

    // Once the reader is gone the rows are still beside the file; the
    // monitor's next open of the log puts them into it.
    other.Rollback();
    other.Close();
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    const CQuorvaneDb reopened(path, true);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(Copied("held.qvd"), reopened.LastReadingGet() + 1);
    EXPECT_GT(reopened.LastReadingGet() + 1, seen);
}

// The program stopped short while a log ran, with its latest rows still in
// the log's -wal, and the -wal was lost. The log manager opening the log
// again says on the device-status log that the rows of its last seconds may
// be missing, naming the -wal file; once it has finished the file, the next
// open says nothing.
TEST_F(LogManagerDemo, ALogWithoutItsWalSaysOnOpenThatItsLatestRowsMayBeMissing)
{
    CLogView* list = LogManagerWithALog("cut.qvd");
    ASSERT_NE(list, nullptr);
    const std::string path = demo.PathOf("cut.qvd").toStdString();
    const std::string crashed = demo.PathOf("crashed.qvd").toStdString();
    RunAWhile(*list, 0);
    const ExperimentHandle log = list->RowLogGet(0);
    {
        // Another program's read keeps the rows after its snapshot in the
        // -wal; the file alone, as the crash left it, lacks them.
        CConnection other;
        other.Open(path, CConnection::Access::ReadOnly);
        other.Begin();
        CStatement count = other.Prepare("SELECT count(*) FROM DataTable;");
        ASSERT_TRUE(count.Step());
        const std::int64_t seen = count.Integer(0);
        ASSERT_TRUE(qvtest::EventsUntil([&] {
            std::filesystem::remove(crashed);
            std::error_code error;
            if (!std::filesystem::copy_file(path, crashed, error)) return false;
            const std::optional<std::int64_t> rows = Copied("crashed.qvd");
            return rows && *rows <= seen && log->DatabaseGet().LastCommittedReadingGet() + 1 > seen;
        })) << "a copy alone that lacks rows";
        other.Rollback();
    }
    Click(*list, 0);
    ASSERT_FALSE(log->IsActive());
    CLogDoc* document = list->LogDocGet();
    const QString logs = demo.PathOf("Logs.qvl");
    ASSERT_TRUE(document->OnSaveDocument(logs));
    document->OnCloseDocument();
    std::filesystem::copy_file(crashed, path, std::filesystem::copy_options::overwrite_existing);
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(path + suffix);

    const std::string note = "The rows of the last seconds of the log " + path +
                             " may be missing: its writer keeps them in " + path +
                             "-wal until the log is finished, and that file is not beside it.";
    ASSERT_NE(demo.ApplicationGet().OpenDocumentFile(logs), nullptr);
    EXPECT_TRUE(qvtest::EventsUntil([&] { return StatusText().contains(QString::fromStdString(note)); }))
        << StatusText().toStdString();

    // Its exports say so too (after what a stand-in's log says): a page in
    // its title; before a .csv file, which has no place for it, the dialog
    // asks.
    CLogView* reopened = nullptr;
    for (auto* docTemplate : demo.ApplicationGet().DocTemplatesGet())
        for (auto* open : docTemplate->DocumentsGet())
            if (auto* document = dynamic_cast<CLogDoc*>(open))
                reopened = document->FramesGet().front()->findChild<CLogView*>();
    ASSERT_NE(reopened, nullptr);
    demo.ui->Clear();
    for (const std::int32_t format : {ExportOptions::Html, ExportOptions::Text}) {
        reopened->selectRow(0);
        demo.ui->Dialog([&](QDialog& dialog) {
            auto& options = dynamic_cast<CExportDialog&>(dialog);
            options.FormatBox()->setCurrentIndex(options.FormatBox()->findData(format));
            emit options.List()->cellClicked(0, 0);
            options.LocationEdit()->setText(demo.PathOf("cut.html"));
            if (format == ExportOptions::Text) demo.ui->Answer(Button::Yes);
            options.OkButton()->click();
        });
        reopened->OnExportLog();
    }
    ASSERT_EQ(demo.ui->BoxTexts().size(), 1) << demo.ui->BoxTexts().join("\n").toStdString();
    EXPECT_TRUE(demo.ui->BoxTexts().front().endsWith(QString::fromStdString(note) +
                                                     "\nA .csv file has no place to say so.  Ok to export?"))
        << demo.ui->BoxTexts().front().toStdString();
    const std::string page = qvtest::FileContents(demo.PathOf("cut.html").toStdString());
    EXPECT_NE(page.find(note + "</title>"), std::string::npos) << page.substr(0, 2000);

    // Finished by that open: the next one has nothing to say.
    for (auto* docTemplate : demo.ApplicationGet().DocTemplatesGet())
        for (auto* open : docTemplate->DocumentsGet())
            if (auto* reopened = dynamic_cast<CLogDoc*>(open)) reopened->OnCloseDocument();
    ASSERT_NE(demo.ApplicationGet().OpenDocumentFile(logs), nullptr);
    EXPECT_EQ(StatusText().count(QString::fromStdString(note)), 1) << StatusText().toStdString();
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

TEST_F(LogManagerDemo, ALogThatCannotWriteSaysSoOnceAndAgainWhenItWrites)
{
    CLogView* list = LogManagerWithALog("full.qvd");
    ASSERT_NE(list, nullptr);
    const ExperimentHandle log = list->RowLogGet(0);
    const QString path = demo.PathOf("full.qvd");
    RunAWhile(*list, 0);
    CQuorvaneDb& database = log->DatabaseGet();
    const QString lost = QStringLiteral("Readings of the log ") + path + QStringLiteral(" are being lost: ");
    const QString again = QStringLiteral("The log ") + path + QStringLiteral(" writes readings again.");
    const auto rowText = [&] { return list->item(0, CLogView::TimeColumn)->text(); };
    demo.ui->Answer(Button::Ok); // the box of the first loss
    std::int32_t written = 0;
    {
        // No file of the program grows past a few kilobytes.
        const qvtest::CFileSizeLimit limit(4096);
        ASSERT_TRUE(qvtest::EventsUntil([&] { return demo.ui->BoxTexts().size() == 1; }));
        const QString box = demo.ui->BoxTexts().front();
        EXPECT_TRUE(box.startsWith(lost)) << box.toStdString();
        EXPECT_TRUE(StatusText().contains(box)) << StatusText().toStdString();
        EXPECT_TRUE(qvtest::EventsUntil([&] { return rowText().contains(" - < ...losing readings: "); }))
            << rowText().toStdString();
        // Further readings are lost without a word more.
        const std::int32_t reading = database.LastReadingGet();
        ASSERT_TRUE(qvtest::EventsUntil([&] { return database.LastReadingGet() >= reading + 2; }));
        written = database.LastReadingGet();
        EXPECT_EQ(demo.ui->BoxTexts().size(), 1);
        EXPECT_EQ(StatusText().count(lost), 1);
        EXPECT_FALSE(StatusText().contains(again));
    }
    // Room again: said once rows reach the file, and the row shows the log
    // running as before.
    EXPECT_TRUE(qvtest::EventsUntil([&] { return StatusText().contains(again); })) << StatusText().toStdString();
    EXPECT_GT(database.LastCommittedReadingGet(), written);
    EXPECT_TRUE(qvtest::EventsUntil([&] { return rowText().endsWith(" - < ...active... >"); }))
        << rowText().toStdString();
    Click(*list, 0);
    ASSERT_FALSE(log->IsActive());
    EXPECT_EQ(demo.ui->BoxTexts().size(), 1);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

// An end nobody chose (here SIGTERM) closes the running log whole but leaves
// it marked running; the workspace, which cannot be saved where it now says
// it lies, loses its changes. The next start's device-status log tells both
// as its first log manager opens: the document and why, and the log resumed
// with the end it comes back from; once. A log manager closed alone while its
// log runs resumes it the same way, naming that close.
TEST_F(LogManagerDemo, AnEndUnaskedTellsTheNextStartTheLogsItLeftRunningAndWhatItCouldNotSave)
{
    CLogView* list = LogManagerWithALog("left.qvd");
    ASSERT_NE(list, nullptr);
    RunAWhile(*list, 0);
    const QString logs = list->LogDocGet()->PathNameGet();
    const std::string path = demo.PathOf("left.qvd").toStdString();
    std::ofstream(demo.PathOf("plain").toStdString()) << "a file, no folder";
    const QString unsaved = demo.PathOf("plain/Lab.qvw");
    IWorkspace* workspace = WorkspaceGet();
    ASSERT_NE(workspace, nullptr);
    workspace->DocumentGet().PathNameSet(unsaved, false);
    demo.ui->Clear();
    demo.ui->Answer(Button::Ok); // the failed save's box, which nobody sees
    ASSERT_TRUE(demo.Restart({}, QStringLiteral("SIGTERM")));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "closed one whole file";
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();

    demo.ui->Clear();
    ASSERT_NE(demo.ApplicationGet().OpenDocumentFile(logs), nullptr);
    const QString end = QStringLiteral("At the monitor's end by SIGTERM (");
    const QString lost = QStringLiteral("), the document ") + unsaved +
                         QStringLiteral(" could not be saved, and its changes are lost: ") + unsaved;
    const QString resumed =
        QString::fromStdString("The log " + path + " was running at the monitor's end by SIGTERM (");
    EXPECT_TRUE(qvtest::EventsUntil([&] { return StatusText().contains(resumed); })) << StatusText().toStdString();
    const QString told = StatusText();
    EXPECT_TRUE(told.contains(end) && told.contains(lost)) << told.toStdString();
    EXPECT_EQ(demo.MainFrameGet().ActiveLogCountGet(), 1);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();

    // Told once: the next start has nothing to say of that end.
    ASSERT_TRUE(demo.Restart({}, QStringLiteral("SIGHUP")));
    CBaseDoc* reopened = demo.ApplicationGet().OpenDocumentFile(logs);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(qvtest::EventsUntil([&] { return StatusText().contains(QStringLiteral("by SIGHUP (")); }))
        << StatusText().toStdString();
    EXPECT_FALSE(StatusText().contains(end)) << StatusText().toStdString();

    // A log manager closed alone while its log runs, and opened again.
    reopened->OnCloseDocument();
    ASSERT_NE(demo.ApplicationGet().OpenDocumentFile(logs), nullptr);
    const QString closed = QString::fromStdString("The log " + path + " was running when its log manager was closed (");
    EXPECT_TRUE(qvtest::EventsUntil([&] { return StatusText().contains(closed); })) << StatusText().toStdString();
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

} // namespace
