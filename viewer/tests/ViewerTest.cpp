/*
 * Runs the viewer's windows and dialogs as real Qt widgets against small logs made on the spot,
 * and checks what the widgets show, what the profile keeps and what lies on disk. Dialogs and
 * boxes are modal, so a test queues its answers on the scripted user interface first and only then
 * makes the call that opens them. A queued dialog step runs while that call is still in progress,
 * may queue further answers itself, and must bring its dialog to an end. Tests of the fixture each
 * have their own script, profile and folder, so the order in which they run does not matter. Many
 * end by checking that the script noted no failure.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include "../core/tests/ViewerFixture.h"
#include "Chart/ChartWidget.h"
#include "Export/ExportDialog.h"
#include "Profile/Profile.h"
#include "Ui/Program.h"
#include "Ui/ScriptedUi.h"
#include "Ui/TableLook.h"
#include "Viewer/ChartView.h"
#include "Viewer/DbFilterDlg.h"
#include "Viewer/IOView.h"
#include "Viewer/MainFrame.h"
#include "Viewer/ViewerApp.h"
#include "Viewer/YAxisSettingsDialog.h"
#include "qvtest/Fifo.h"
#include "qvtest/HelpCheck.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/ProgramVersion.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace viewertest;
namespace V = Orvik::Quorvane::Viewer;
namespace Ui = Orvik::Ui;
namespace P = Orvik::Profile;

class ViewerTest : public ::testing::Test {
protected:
    // The member initialisers below run before this body. A member added here whose constructor
    // needs what this call sets up would therefore be built too early.
    ViewerTest() { qvtest::Application(); }

    // Must stay declared before scope, which is built from it, because members are initialised in
    // the order of their declaration.
    std::shared_ptr<Ui::CScriptedUi> ui = std::make_shared<Ui::CScriptedUi>();
    Ui::CServicesScope scope{ui};
    qvtest::CTempProfile profile;
    qvtest::CTempFolder folder{"qvviewer"};

    // Two Celsius channels "a" and "b" with Average and Max, `rows` rows a minute apart.
    QString Log(const std::string& name, int rows = 101, const std::vector<std::string>& names = {"a", "b"})
    {
        const auto path = folder / name;
        // Gives four values a row, Average and Max for each of the two channels: row 3 holds 3 and
        // 4 for the first, 6 and 7 for the second. The layout is fixed at two channels, so names
        // needs two entries. Tests rely on these four columns when they expect four rows in the
        // viewer's list.
        LogMake(path, Layout(2, 2 | 8), names, rows, [](int row) {
            return std::vector<std::optional<double>>{row, row + 1.0, 2.0 * row, 2.0 * row + 1};
        });
        return QString::fromStdString(path.string());
    }

    // Builds a new profile object at each call, so a check does not go through one that was opened
    // before the viewer wrote its settings.
    static P::CProfile Viewer() { return P::CProfile(QString::fromLatin1(P::Viewer)); }

    // The next filter is accepted and waited for; `step` sets controls first.
    void FilterAccept(std::function<void(V::CDbFilterDlg&)> step = {})
    {
        // Only queues the step, so it has to be called before whatever opens the filter. The
        // lambda takes step by value because it runs after this method has returned. If another
        // kind of dialog opens, the cast to a reference throws std::bad_cast.
        ui->Dialog([step](QDialog& dialog) {
            auto& filter = dynamic_cast<V::CDbFilterDlg&>(dialog);
            if (step) step(filter);
            filter.OkButton()->click();
            // The click only starts the load. qWaitFor keeps handling events meanwhile, so the
            // load can finish and close the dialog as accepted; after ten seconds without that the
            // check fails.
            EXPECT_TRUE(QTest::qWaitFor([&] { return filter.result() == QDialog::Accepted; }, 10000));
        });
    }
};

// Makes two starts on one profile. The first changes the pane width and the column order and
// closes; the second must find both again.
TEST_F(ViewerTest, StartUpRestoresPanesAndWritesTheVersion)
{
    {
        // The inner block ends the first viewer before the second is made, and the checks after it
        // read the profile only when the window has been closed and destroyed.
        V::CQVViewerApp app;
        ASSERT_EQ(app.InitInstance({}), std::nullopt);
        EXPECT_EQ(Viewer().TextGet(P::Version, P::VersionValue), "2.0");
        // Our own icon, not the toolkit's logo.
        EXPECT_EQ(app.MainFrameGet()->windowIcon().cacheKey(), Orvik::Ui::ProgramIconGet().cacheKey());
        QSplitter* splitter = app.MainFrameGet()->Splitter();
        // The width of the first pane before the test has saved any. It differs from the 250 set
        // next, so finding 250 later proves that the width was restored.
        EXPECT_EQ(splitter->sizes().value(0), 168);
        splitter->setSizes({250, 500});
        QTableWidget* list = app.MainFrameGet()->IOViewGet()->List();
        auto* empty = list->viewport()->findChild<QLabel*>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "Load Quorvane Database");
        EXPECT_TRUE(empty->isVisible());
        // Takes the column at visual place 2 to place 0. No column was moved before, so this is
        // logical column 2, and visualIndex(2) must be 0 wherever the order is restored.
        list->horizontalHeader()->moveSection(2, 0);
        app.MainFrameGet()->close();
    }
    EXPECT_EQ(Viewer().IntegerGet(P::IOViewPosition, P::Width, 0), 250);
    EXPECT_TRUE(Viewer().Contains(P::Settings, P::ReportCtrl));
    // Both lists restore the saved column order.
    V::CDbFilterDlg filter(folder / "none.qvd", {}, false);
    EXPECT_EQ(filter.List()->horizontalHeader()->visualIndex(2), 0);
    // Puts an older version into the profile. Without this the last version check would pass on
    // the value left by the first start, even if the second wrote nothing.
    Viewer().TextSet(P::Version, P::VersionValue, "1.0");
    V::CQVViewerApp again;
    ASSERT_EQ(again.InitInstance({}), std::nullopt);
    EXPECT_EQ(again.MainFrameGet()->Splitter()->sizes().value(0), 250);
    EXPECT_EQ(again.MainFrameGet()->IOViewGet()->List()->horizontalHeader()->visualIndex(2), 0);
    EXPECT_EQ(Viewer().TextGet(P::Version, P::VersionValue), "2.0");
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// The window opens as large as the user left it, its panes as they were,
// restart after restart.
TEST_F(ViewerTest, TheWindowKeepsTheUsersSize)
{
    const QSize size(700, 500);
    QList<int> panes;
    // Only the first start sets sizes; the next two just compare. The third is needed because an
    // error that adds up, such as a few pixels gained at each save, may come from a start in which
    // the user changed nothing.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        V::CQVViewerApp app;
        ASSERT_EQ(app.InitInstance({}), std::nullopt);
        V::CMainFrame& frame = *app.MainFrameGet();
        if (start == 1) {
            frame.resize(size);
            // The two panes and the handle add up to the full width, so the splitter has no
            // remainder to share out. With a width of 700 and a handle of 5 the sizes would be 250
            // and 445.
            frame.Splitter()->setSizes({250, frame.Splitter()->width() - frame.Splitter()->handleWidth() - 250});
            // Reads back what the splitter made of the request, since it may adjust sizes to the
            // limits of its panes.
            panes = frame.Splitter()->sizes();
        }
        // Compares only once the window is on screen, when its layout has been carried out and
        // could have changed the sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(frame.size(), size);
        EXPECT_EQ(frame.Splitter()->sizes(), panes);
        frame.close();
    }
}

TEST_F(ViewerTest, AFileThatCannotBeReadEndsTheStart)
{
    // The box opens inside InitInstance and blocks it, so its answer must be waiting beforehand.
    ui->Answer(Ui::Button::Ok);
    V::CQVViewerApp app;
    const QString missing = QString::fromStdString((folder / "missing.qvd").string());
    // InitInstance returns an exit code when the program should end and std::nullopt when it
    // should go on. Here it is 1, and no main window is left behind.
    EXPECT_EQ(app.InitInstance({missing}), 1);
    ASSERT_EQ(ui->BoxTexts().size(), 1);
    EXPECT_TRUE(ui->BoxTexts()[0].contains(missing));
    EXPECT_EQ(app.MainFrameGet(), nullptr);
}

// Sends each path through the three ways a log can reach the viewer: the command line, opening and
// exporting. Each must refuse it with the same text.
TEST_F(ViewerTest, APipeAFolderOrADeviceIsRefusedAtOnce)
{
    // Opening a named pipe for reading normally waits until someone writes to it, and nobody does
    // here. A viewer that opened the path before looking at its kind would hang, which is why the
    // time is measured.
    qvtest::CFifo fifo(folder / "pipe.qvd");
    std::filesystem::create_directory(folder / "folder.qvd");
    struct Case {
        std::filesystem::path path;
        QString kind;
    };
    const Case cases[] = {
        {fifo.Path(), "a named pipe"}, {folder / "folder.qvd", "a folder"}, {"/dev/null", "a device"}};
    for (const Case& c : cases) {
        const QString path = QString::fromStdString(c.path.string());
        const QString text = "Cannot open " + path + ": it is " + c.kind + ", not a file.";
        const auto start = std::chrono::steady_clock::now();
        // Named on the command line: the start ends.
        ui->Clear();
        // The texts of the previous case were cleared just before, so the list compared below
        // holds exactly the three boxes of this path.
        ui->Answer(Ui::Button::Ok);
        {
            V::CQVViewerApp app;
            EXPECT_EQ(app.InitInstance({path}), 1) << c.path;
            EXPECT_EQ(app.MainFrameGet(), nullptr);
        }
        // Chosen to open (or from the recent files) and to export from.
        V::CQVViewerDoc document;
        V::CMainFrame frame(document);
        ui->Answer(Ui::Button::Ok);
        EXPECT_FALSE(frame.IOViewGet()->OpenDatabase(path));
        // Two answers for one export: the path for the file choice, then Ok for the box that
        // refuses it.
        ui->File(path).Answer(Ui::Button::Ok);
        frame.OnExport();
        EXPECT_EQ(ui->BoxTexts(), (QStringList{text, text, text})) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
    }
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

TEST_F(ViewerTest, CommandLineLogLoadsListAndChart)
{
    const QString path = Log("two.qvd");
    // The file's content before the viewer touches it, compared after the load to show that
    // reading a log does not change it.
    const std::string bytes = Bytes(path.toStdString());
    FilterAccept();
    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({path}), std::nullopt);
    // Nothing is left in the script, so the filter really opened during the start and used the
    // queued step.
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_EQ(Bytes(path.toStdString()), bytes);
    EXPECT_EQ(Viewer().IntegerGet(P::DefaultUnits, P::XAxis, -1), 1);
    EXPECT_EQ(Viewer().IntegerGet(P::DefaultUnits, P::YAxis, -1), 1);
    EXPECT_EQ(Viewer().IntegerGet(P::DefaultUnits, P::Y2Axis, -1), 10);
    V::CMainFrame& frame = *app.MainFrameGet();
    QTableWidget* list = frame.IOViewGet()->List();
    // Two channels with two statistics each make four rows, in the order Avg(a), Max(a), Avg(b),
    // Max(b). The chart's series use the same numbers, so row 2 and series 2 are both Avg(b).
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->item(1, 1)->text(), "Max(a)");
    EXPECT_EQ(list->item(1, 2)->text(), "°C");
    for (int column = 0; column < list->columnCount(); ++column) {
        // The cast is needed to compile: sizeHintForColumn is public in QAbstractItemView but
        // protected in QTableView.
        EXPECT_GE(list->columnWidth(column), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column))
            << "cells whole, column " << column;
        EXPECT_GE(list->columnWidth(column), list->horizontalHeader()->sectionSizeHint(column)) << column;
    }
    EXPECT_NE(dynamic_cast<Orvik::Ui::CCellDelegate*>(list->itemDelegate()), nullptr) << "no focus frame in a cell";
    EXPECT_EQ(list->columnWidth(0), std::max(list->horizontalHeader()->sectionSizeHint(0),
                                             static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0)))
        << "the check boxes take no more room than they need";
    EXPECT_EQ(frame.PointsPane()->text(), "101 Points");
    EXPECT_EQ(frame.windowTitle(), path + " - Quorvane Viewer");
    EXPECT_FALSE(list->viewport()->findChild<QLabel*>()->isVisible());
    auto& model = frame.ChartViewGet()->ChartGet().Model();
    EXPECT_EQ(model.SeriesCountGet(), 4);
    EXPECT_EQ(model.SeriesLegendGet(2), "Avg(b)");
    EXPECT_EQ(app.DocumentGet().Data().colours[2], 0xFF0000u);
    EXPECT_EQ(V::RecentFilesGet(), QStringList{path});

    // Header click: series 0 only; again: all.
    emit list->horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(model.SeriesShownGet(0));
    EXPECT_FALSE(model.SeriesShownGet(1) || model.SeriesShownGet(3));
    EXPECT_EQ(list->item(1, 0)->checkState(), Qt::Unchecked);
    // Qt signals are public, so emitting one stands in for the mouse click. The same signal has
    // two effects: the first time it left only series 0 shown, and now that the others are hidden
    // it shows them again.
    emit list->horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(model.SeriesShownGet(1) && model.SeriesShownGet(3));
    // A click on the check box column hides just that row's series. Row 3 stays unchecked until
    // the end of the test, where it shows that recolouring does not reset the check marks.
    emit list->cellClicked(3, 0);
    EXPECT_FALSE(model.SeriesShownGet(3));

    // A recoloured series recolours its row at once.
    auto* chart = frame.ChartViewGet()->Widget();
    // The test sets the colour in the model and then emits the chart's signal itself. The list's
    // row and the document's colour are expected to follow that signal, so both lines are needed.
    model.SeriesColorSet(2, 0x123456);
    emit chart->SeriesColorChanged(2, 0x123456);
    EXPECT_EQ(list->item(2, 1)->foreground().color(), Orvik::Chart::CChartWidget::ColorFrom(0x123456));
    EXPECT_EQ(app.DocumentGet().Data().colours[2], 0x123456u);
    EXPECT_EQ(list->item(3, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// F1, as the status bar says, and Help > Help Topics open the viewer's page
// of the user guide.
TEST_F(ViewerTest, HelpOpensTheViewersPageOfTheGuide)
{
    V::CQVViewerDoc document;
    V::CMainFrame frame(document);
    EXPECT_EQ(frame.statusBar()->currentMessage(), "For Help, press F1");
    // Stays null if a menu or item text changes, and the assertion below then ends the test before
    // the pointer is used.
    QAction* topics = nullptr;
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == "&Help")
            for (QAction* item : action->menu()->actions())
                if (item->text() == "&Help Topics") topics = item;
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->shortcut(), QKeySequence(Qt::Key_F1));
    // Triggers the same action that carries the F1 shortcut, so the menu item and the key are
    // covered together.
    qvtest::HelpCheck(*ui, "viewer.html", [topics] { topics->trigger(); });
}

// From a console, where the viewer cannot open its window, it still says how
// it is called and which version it is.
TEST(ViewerProgram, AnswersHelpAndVersionWithoutADisplay)
{
    qvtest::ConsoleAnswersCheck("QVViewer", "[FILE.qvd]");
}

// The box keeps the version of the viewer's settings and names the suite's
// version, the one --version gives.
TEST_F(ViewerTest, AboutShowsTheSettingsVersionAndTheProductVersion)
{
    V::CQVViewerDoc document;
    V::CMainFrame frame(document);
    const QString product = qvtest::VersionSaid("QVViewer");
    // An empty answer would reduce the expected label to the bare product name, so the test stops
    // here with a clearer failure.
    ASSERT_FALSE(product.isEmpty());
    ui->Dialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "About QVViewer");
        auto* version = dialog.findChild<QLineEdit*>();
        // An ASSERT inside a lambda returns from the lambda only, not from the test. Here it keeps
        // a null pointer from being used, but the dialog is then not accepted by this step.
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), "2.0");
        EXPECT_TRUE(version->isReadOnly());
        QStringList lines;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            lines << label->text();
        // The comparison includes the order of the labels, which is the order in which the
        // dialog's children are found.
        EXPECT_EQ(lines, QStringList({"Quorvane Viewer Version", "Quorvane " + product}));
        dialog.accept();
    });
    frame.OnAbout();
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// The ten adds leave 10 down to 2, as 1 falls off the end. Adding 5.qvd again returns false and
// does not move it to the front. 5.QVD differs in case and so counts as another file: it goes
// first and pushes out 2, leaving 5.QVD, 10, 9 and so on down to 3, nine in all.
TEST_F(ViewerTest, RecentFilesHoldNineNewestFirst)
{
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(V::RecentFileAdd(QStringLiteral("/logs/%1.qvd").arg(i)));
    EXPECT_FALSE(V::RecentFileAdd(QStringLiteral("/logs/5.qvd")));
    EXPECT_TRUE(V::RecentFileAdd(QStringLiteral("/logs/5.QVD")));
    const QStringList files = V::RecentFilesGet();
    ASSERT_EQ(files.size(), 9);
    EXPECT_EQ(files[0], "/logs/5.QVD");
    EXPECT_EQ(files[1], "/logs/10.qvd");
    EXPECT_EQ(files.count("/logs/5.qvd"), 1);
}

TEST_F(ViewerTest, FilterMessagesAndACancelledOpenKeepTheLoad)
{
    V::CQVViewerDoc document;
    V::CIOView view(document);
    V::CChartView chart(document);
    // No main frame exists here to connect the two views, so the test does it before the first
    // load.
    view.ChartViewSet(&chart);
    const QString path = Log("first.qvd", 10);
    FilterAccept();
    ASSERT_TRUE(view.OpenDatabase(path));
    // The loaded values are kept for comparison: a filter that is left by Exit and a file that is
    // no log must both leave them as they are.
    const auto before = document.Data().values;

    // The filter's messages keep it open; Exit cancels and nothing changes.
    ui->Dialog([this](QDialog& dialog) {
        auto& filter = dynamic_cast<V::CDbFilterDlg&>(dialog);
        EXPECT_EQ(filter.TotalEdit()->text(), "20");
        // One more than the 20 rows the log has, which brings the first of the three messages.
        // Each Ok answer is queued just before the click that opens its box, while the filter
        // itself stays open.
        filter.NEdit()->setText("21");
        ui->Answer(Ui::Button::Ok);
        filter.OkButton()->click();
        filter.NEdit()->setText("1");
        // All inputs are selected at first, so one click on the header clears them and brings the
        // second message. The same click further down selects them again, so that only the date is
        // wrong in the third try.
        filter.List()->horizontalHeader()->sectionClicked(0);
        ui->Answer(Ui::Button::Ok);
        filter.OkButton()->click();
        filter.List()->horizontalHeader()->sectionClicked(0);
        filter.EndDate()->setDate(QDate(2023, 1, 1));
        ui->Answer(Ui::Button::Ok);
        filter.OkButton()->click();
        // This try has valid entries and gets as far as reading the log, during which OK is
        // disabled. Waiting until it is enabled again means that Exit comes after the reading has
        // ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return filter.OkButton()->isEnabled(); }, 10000));
        filter.ExitButton()->click();
    });
    // Returns true although the filter was cancelled. False is returned below for a file that is
    // no log, so the result does not tell whether new data was loaded; the comparison of the
    // values does.
    EXPECT_TRUE(view.OpenDatabase(Log("second.qvd", 20)));
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Invalid Filter number. Please Re-enter", "Please select some inputs",
                                           "No data points in the selected time range."}));
    EXPECT_EQ(document.Data().values, before);
    EXPECT_EQ(view.List()->rowCount(), 4);

    // Not a log: the check's box.
    const auto junk = folder / "junk.qvd";
    std::ofstream(junk) << "no database";
    ui->Answer(Ui::Button::Ok);
    EXPECT_FALSE(view.OpenDatabase(QString::fromStdString(junk.string())));
    EXPECT_EQ(ui->BoxTexts().last(), "Error: Invalid or corrupt Quorvane Database\n" +
                                         QString::fromStdString(junk.string()) + ": file is not a database");
    ui->File(QString());
    EXPECT_FALSE(view.OpenDatabase(QString()));
    EXPECT_EQ(document.Data().values, before);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

TEST_F(ViewerTest, StopAndExitDuringALongLoad)
{
    // Large enough that the load is still running when Stop or Exit is clicked. With a short log
    // it could finish first, and the filter would be accepted.
    const QString path = Log("long.qvd", 100000);
    V::CQVViewerDoc document;
    V::CIOView view(document);
    V::CChartView chart(document);
    view.ChartViewSet(&chart);
    FilterAccept();
    // A small log is loaded first so that there is something the stopped loads could damage: its 5
    // points and 4 list rows must still be there at the end.
    ASSERT_TRUE(view.OpenDatabase(Log("short.qvd", 5)));
    const auto before = document.Data().values;

    ui->Dialog([](QDialog& dialog) {
        auto& filter = dynamic_cast<V::CDbFilterDlg&>(dialog);
        filter.OkButton()->click();
        EXPECT_FALSE(filter.OkButton()->isEnabled());
        // Waits until some rows have been read, so that Stop meets a load under way and not one
        // about to begin. The progress is tested first because there may be none yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return filter.ProgressGet() && filter.ProgressGet()->done > 0; }, 10000));
        filter.StopButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return filter.OkButton()->isEnabled(); }, 10000));
        // Stop ends the load but not the dialog: the result is still 0, not Accepted, and OK can
        // start a second load.
        EXPECT_EQ(filter.result(), 0);
        // Again, and Exit halfway.
        filter.OkButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return filter.ProgressGet() && filter.ProgressGet()->done > 0; }, 10000));
        filter.ExitButton()->click();
        // Checked directly after the click, with no waiting: once Exit returns, no load may still
        // be running.
        EXPECT_FALSE(filter.Loading());
    });
    EXPECT_TRUE(view.OpenDatabase(path));
    EXPECT_EQ(document.Data().values, before);
    EXPECT_EQ(document.Data().pointCount, 5);
    EXPECT_EQ(view.List()->rowCount(), 4);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

TEST_F(ViewerTest, YAxisSettingsFromTheToolbar)
{
    V::CQVViewerDoc document;
    V::CChartView chart(document);
    ui->Dialog([this](QDialog& dialog) {
        auto& settings = dynamic_cast<V::CYAxisSettingsDialog&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Y-Axis Settings");
        settings.AutoScaleBox()->setChecked(false);
        // Maximum and minimum are entered the wrong way round, 10 and 50. The dialog accepts them
        // and puts them in order, so the axis ends up running from 10 to 50.
        settings.MaximumEdit()->setText("10");
        settings.MinimumEdit()->setText("50");
        settings.DecimalsEdit()->setText("9");
        ui->Answer(Ui::Button::Ok);
        dialog.accept();
        // 9 decimals lie outside the allowed 0 to 8, so accept shows the box and leaves the dialog
        // open with its result at 0. The second accept, with 3, goes through.
        EXPECT_EQ(dialog.result(), 0);
        settings.DecimalsEdit()->setText("3");
        dialog.accept();
    });
    chart.Widget()->CommandAction(V::CViewerChart::YAxisCommand)->trigger();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Please enter an integer between 0 and 8."});
    const auto axis = chart.ChartGet().Model().AxisGet(Orvik::Chart::AxisId::Value);
    EXPECT_EQ(axis.minimum, 10.0);
    EXPECT_EQ(axis.maximum, 50.0);
    EXPECT_EQ(Viewer().IntegerGet(P::Settings, P::YDecimal, -1), 3);
}

// The demo's thermocouple and its voltmeter (1.5 mV, a little noise) in
// the window: the voltmeter's line on the second axis lies inside the plot,
// well clear of its bottom and top.
TEST_F(ViewerTest, TheVoltmetersLineOnTheSecondAxisIsSeen)
{
    const auto path = folder / "voltmeter.qvd";
    LogLayout layout = Layout(2, 1);
    layout.channels[2] = V::Volts;
    // Row % 3 - 1 gives -1, 0 and 1 in turn, so the voltmeter reads 1.49, 1.50 and 1.51 mV, while
    // the thermocouple runs from 100 to 106. On a shared axis the voltmeter's line would be flat
    // at the bottom.
    LogMake(path, layout, {"Type K", "Voltmeter"}, 60, [](int row) {
        return std::vector<std::optional<double>>{100.0 + row % 7, 0.0015 + (row % 3 - 1) * 0.00001};
    });
    FilterAccept();
    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({QString::fromStdString(path.string())}), std::nullopt);
    V::CMainFrame& frame = *app.MainFrameGet();
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    Orvik::Chart::CChartWidget& chart = *frame.ChartViewGet()->Widget();
    ASSERT_EQ(chart.Model().SeriesAxisGet(1), 1) << "the voltmeter on the second axis";
    chart.Refresh();
    // The chart is painted into an image of its own size, so pixel positions in the image match
    // those of the plot rectangle.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    chart.render(&painter);
    painter.end();
    const QRect plot = chart.PlotRectGet();
    const QColor voltmeter = Orvik::Chart::CChartWidget::ColorFrom(chart.Model().SeriesColorGet(1));
    // Both start just outside the plot, on the wrong sides. If no pixel has the voltmeter's
    // colour, highest stays greater than lowest and the assertion after the loop fails. Since y
    // grows downwards, the highest point is the smallest y.
    int highest = plot.bottom() + 1, lowest = plot.top() - 1;
    for (int x = plot.left() + 1; x < plot.right(); ++x)
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            if (image.pixelColor(x, y) == voltmeter) {
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
            }
    ASSERT_LE(highest, lowest) << "the voltmeter's line is drawn";
    // A twentieth of the plot's height, 20 pixels for a plot of 400. It serves as the margin to
    // the top and bottom and also as the least height the noise must cover.
    const int clear = plot.height() / 20;
    EXPECT_LT(lowest, plot.bottom() - clear)
        << "rows " << highest << " to " << lowest << " of " << plot.top() << " to " << plot.bottom();
    EXPECT_GT(highest, plot.top() + clear)
        << "rows " << highest << " to " << lowest << " of " << plot.top() << " to " << plot.bottom();
    EXPECT_GE(lowest - highest, clear) << "its noise shows";
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// Long input names at the default window size: the pane of the list widens
// so that names and units show whole, with no scroll bar beneath them.
TEST_F(ViewerTest, TheListShowsLongNamesAndTheirUnitsWhole)
{
    const QString path = Log("long.qvd", 5, {"Simulated reference", "Cold junction of the bath"});
    FilterAccept();
    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({path}), std::nullopt);
    V::CMainFrame& frame = *app.MainFrameGet();
    frame.show();
    QTableWidget* list = frame.IOViewGet()->List();
    ASSERT_EQ(list->rowCount(), 4);
    // The pane may widen only after the window is shown and its events are handled, so the check
    // is repeated for up to five seconds. Columns that fit into the viewport together need no
    // horizontal scroll bar.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        int width = 0;
        for (int column = 0; column < list->columnCount(); ++column)
            width += list->columnWidth(column);
        return list->viewport()->width() >= width;
    }, 5000)) << "list " << list->viewport()->width() << " px";
    EXPECT_GE(frame.ChartViewGet()->width(), frame.width() / 2) << "the chart keeps most of the window";
}

TEST_F(ViewerTest, ALogMadeOnAStandInSaysSoWhereverItIsSeen)
{
    const QString path = Log("standin.qvd", 5);
    const std::string note = StandInDescription("/q/lib/quorvane/standin/libLB00201.so", 26, "Hardware 26");
    {
        CConnection connection;
        // The block closes the connection before the file's bytes are read below, so the
        // description just written belongs to the state that must stay unchanged.
        connection.Open(path.toStdString(), CConnection::Access::ReadWrite);
        InfoDescriptionWrite(connection, note);
    }
    const std::string before = Bytes(path.toStdString());
    FilterAccept([&](V::CDbFilterDlg& filter) {
        EXPECT_TRUE(filter.StandInLabel()->isVisible());
        EXPECT_EQ(filter.StandInLabel()->text().toStdString(), note);
    });
    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({path}), std::nullopt);
    V::CMainFrame& frame = *app.MainFrameGet();
    const QString sign = " (Stand-in readings, not measurements)";
    EXPECT_EQ(frame.windowTitle(), path + sign + " - Quorvane Viewer");
    EXPECT_FALSE(frame.StandInPane()->isHidden());
    EXPECT_EQ(frame.StandInPane()->text(), "Stand-in readings, not measurements");
    EXPECT_EQ(frame.StandInPane()->toolTip().toStdString(), note);
    const std::string chartTitle = frame.ChartViewGet()->ChartGet().Model().TitleGet();
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // title begins with this text. What follows the bracket is left open.
    EXPECT_EQ(chartTitle.rfind((path + sign + " [").toStdString(), 0), 0u) << chartTitle;

    // A log of measurements next: no sign anywhere.
    const QString plain = Log("plain.qvd", 5);
    FilterAccept([](V::CDbFilterDlg& filter) { EXPECT_FALSE(filter.StandInLabel()->isVisible()); });
    // Loads into the same window on purpose: the sign must go away again, not just be absent in a
    // new window.
    ASSERT_TRUE(frame.IOViewGet()->OpenDatabase(plain));
    EXPECT_EQ(frame.windowTitle(), plain + " - Quorvane Viewer");
    EXPECT_TRUE(frame.StandInPane()->isHidden());

    // A .csv file of it cannot say so: the export dialog asks first.
    ui->File(path);
    ui->Dialog([&](QDialog& dialog) {
        auto& exporter = dynamic_cast<Orvik::Quorvane::Database::CExportDialog&>(dialog);
        exporter.FormatBox()->setCurrentIndex(3); // sorted: text last
        // The location is only a folder, so the file's name comes from the Description entered
        // next: standin.csv.
        exporter.LocationEdit()->setText(QString::fromStdString(folder.Path().string()) + "/");
        exporter.DescriptionEdit()->setText("standin");
        ui->Answer(Ui::Button::Yes);
        dialog.accept();
    });
    frame.OnExport();
    EXPECT_EQ(ui->BoxTexts(),
              QStringList{QString::fromStdString(note) + "\nA .csv file has no place to say so.  Ok to export?"});
    EXPECT_TRUE(std::filesystem::exists(folder / "standin.csv"));
    EXPECT_EQ(Bytes(path.toStdString()), before) << "the viewer only reads";
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// A running log copied alone, as a file manager copies it: the last two of
// its eight rows are still in its -wal, which the copy lacks. The viewer
// opens the six rows and says, where it says that a log was made on a
// stand-in, that the rows of the last seconds may be missing and why,
// every time it is opened; it makes nothing beside the copy.
TEST_F(ViewerTest, ALogCopiedWithoutItsWalSaysItsLatestRowsMayBeMissing)
{
    const auto copy = folder / "copied" / "run.qvd";
    const auto values = [](int row) { return std::vector<std::optional<double>>{row, row + 1.0}; };
    // Of the 8 rows the last 2 are not in the copy, so it has 6, while the original beside it ends
    // up with all 8 and is opened at the end for comparison.
    qvtest::RunningLogCopy(folder / "run.qvd", copy, Layout(2, 1), {"a", "b"}, 8, 2, values, 60);
    const QString path = QString::fromStdString(copy.string());
    const QString note = "The rows of the last seconds of the log " + path +
                         " may be missing: its writer keeps them in " + path +
                         "-wal until the log is finished, and that file is not beside it.";
    const QString sign = " (Latest rows may be missing)";
    // Looks through all visible labels for the text instead of asking for one label, so it does
    // not depend on where in the filter the note stands.
    const auto noteShown = [&](V::CDbFilterDlg& filter) {
        QStringList shown;
        for (const QLabel* label : filter.findChildren<QLabel*>())
            if (label->isVisible()) shown << label->text();
        EXPECT_TRUE(shown.contains(note)) << shown.join('\n').toStdString();
    };
    // Finds the status bar's pane by its text and returns its tooltip, or an empty string if no
    // such pane shows. The pane's text is the sign without its leading blank and brackets: of 29
    // characters, mid(2, 26) keeps "Latest rows may be missing". isHidden is used because
    // isVisible would also be false while the window itself is not shown.
    const auto paneShown = [&](V::CMainFrame& frame) {
        for (const QLabel* pane : frame.statusBar()->findChildren<QLabel*>())
            if (!pane->isHidden() && pane->text() == sign.mid(2, sign.size() - 3)) return pane->toolTip();
        return QString();
    };
    FilterAccept(noteShown);
    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({path}), std::nullopt);
    V::CMainFrame& frame = *app.MainFrameGet();
    EXPECT_EQ(frame.PointsPane()->text(), "6 Points");
    EXPECT_EQ(frame.windowTitle(), path + sign + " - Quorvane Viewer");
    EXPECT_EQ(paneShown(frame), note);
    const std::string chartTitle = frame.ChartViewGet()->ChartGet().Model().TitleGet();
    EXPECT_EQ(chartTitle.rfind((path + sign + " [").toStdString(), 0), 0u) << chartTitle;

    // Opened again, it says so again: the first reading left nothing beside it.
    FilterAccept(noteShown);
    ASSERT_TRUE(frame.IOViewGet()->OpenDatabase(path));
    EXPECT_EQ(frame.windowTitle(), path + sign + " - Quorvane Viewer");
    EXPECT_EQ(paneShown(frame), note);
    // Counts the entries in the copy's folder. One means that no helper file of the database was
    // left there; a new -wal beside the copy could make the next opening take the log for
    // complete.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copy.parent_path()), {}), 1)
        << "only the copy in its folder";

    // Its exports say so as well: the HTML document in its title and
    // caption; before a .csv file, which has no place for it, the dialog asks.
    using Options = Orvik::Quorvane::Database::ExportOptions;
    for (const std::int32_t format : {Options::Html, Options::Text}) {
        ui->File(path);
        ui->Dialog([&](QDialog& dialog) {
            auto& exporter = dynamic_cast<Orvik::Quorvane::Database::CExportDialog&>(dialog);
            // Looks the format up by its data, since its place in the sorted box is not fixed.
            exporter.FormatBox()->setCurrentIndex(exporter.FormatBox()->findData(format));
            exporter.LocationEdit()->setText(QString::fromStdString((folder / "out.html").string()));
            // Only the text format brings the question. An answer queued for HTML as well would
            // have no box to use it. The .csv file does not take the typed name out.html but the
            // one from the Description, qv_export.csv, in the same folder.
            if (format == Options::Text) ui->Answer(Ui::Button::Yes);
            dialog.accept();
        });
        frame.OnExport();
    }
    EXPECT_EQ(ui->BoxTexts(), QStringList{note + "\nA .csv file has no place to say so.  Ok to export?"});
    const std::string html = Bytes(folder / "out.html");
    EXPECT_NE(html.find(("<title>out.html - " + note + "</title>").toStdString()), std::string::npos) << html;
    EXPECT_TRUE(std::filesystem::exists(folder / "qv_export.csv"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copy.parent_path()), {}), 1)
        << "only the copy in its folder";

    // The log itself, finished by its writer, is whole: no word of it.
    const QString whole = QString::fromStdString((folder / "run.qvd").string());
    FilterAccept([&](V::CDbFilterDlg& filter) {
        for (const QLabel* label : filter.findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text().contains("may be missing")) << label->text().toStdString();
    });
    ASSERT_TRUE(frame.IOViewGet()->OpenDatabase(whole));
    EXPECT_EQ(frame.PointsPane()->text(), "8 Points");
    EXPECT_EQ(frame.windowTitle(), whole + " - Quorvane Viewer");
    EXPECT_EQ(paneShown(frame), QString());
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

TEST_F(ViewerTest, ExportOfAnotherLog)
{
    V::CQVViewerDoc document;
    V::CMainFrame frame(document);
    const QString shown = Log("shown.qvd", 3);
    FilterAccept();
    ASSERT_TRUE(frame.IOViewGet()->OpenDatabase(shown));
    const auto values = document.Data().values;

    // Boolean channel, Average recorded; no channel selected: time columns only.
    const auto source = folder / "other.qvd";
    LogMake(source, Layout(1, 1 | 2, 0), {"flag"}, 4, [](int row) {
        return std::vector<std::optional<double>>{row % 2, 0.5};
    });
    const std::string before = Bytes(source);
    const QString csvFolder = QString::fromStdString(folder.Path().string()) + "/";
    // The first pass exports with the channel selected, the second after it has been deselected.
    // The Description gives each its own file, all.csv and none.csv.
    for (bool none : {false, true}) {
        ui->File(QString::fromStdString(source.string()));
        ui->Dialog([&](QDialog& dialog) {
            auto& exporter = dynamic_cast<Orvik::Quorvane::Database::CExportDialog&>(dialog);
            EXPECT_EQ(dialog.windowTitle(), "Export Log: other.qvd - 4 entries available");
            exporter.FormatBox()->setCurrentIndex(3); // sorted: text last
            exporter.StatisticBox(1)->setChecked(false);
            exporter.UnitBox()->setCurrentIndex(1); // hours
            exporter.DescriptionEdit()->setText(none ? "none" : "all");
            // Answers the box of the first accept, which finds no path and leaves the dialog open;
            // the second accept then exports. Two passes therefore make exactly two boxes.
            ui->Answer(Ui::Button::Ok);
            dialog.accept(); // no path yet
            exporter.LocationEdit()->setText(csvFolder);
            // The log has a single channel, so one click on its row leaves none selected.
            if (none) emit exporter.List()->cellClicked(0, 0);
            dialog.accept();
        });
        frame.OnExport();
    }
    EXPECT_EQ(ui->BoxTexts().value(0), "Please enter a path.");
    EXPECT_EQ(ui->BoxTexts().size(), 2);
    std::string all = Bytes(folder / "all.csv");
    std::string none = Bytes(folder / "none.csv");
    EXPECT_NE(all.find("Elapsed (hr)"), std::string::npos) << all;
    EXPECT_NE(all.find("flag (T/F)"), std::string::npos) << all;
    EXPECT_NE(all.find("Avg(flag) (T/F)"), std::string::npos) << all;
    EXPECT_EQ(none.find("flag"), std::string::npos) << none;
    EXPECT_NE(none.find("Time"), std::string::npos) << none;
    EXPECT_EQ(Bytes(source), before);
    // Exporting another log must not replace the one on show, so its values and its four list rows
    // are compared with those from before.
    EXPECT_EQ(document.Data().values, values);
    EXPECT_EQ(frame.IOViewGet()->List()->rowCount(), 4);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

// The file written is of the type chosen, named as the dialog shows it: a
// typed name's export extension follows the type, or the type's is added;
// a .csv file is named after the Description in the location's folder, and
// the location shows that name.
TEST_F(ViewerTest, ExportWritesTheTypeChosenUnderTheNameShown)
{
    V::CQVViewerDoc document;
    V::CMainFrame frame(document);
    const std::string source = Log("source.qvd", 3).toStdString();
    // What each kind of file begins with. Comparing the start is enough to tell the kinds apart,
    // so a file with the right extension but the wrong content fails.
    const std::string html = "<!DOCTYPE html>";
    const std::string workbook = "\xD0\xCF\x11\xE0";
    const std::string csv = "\xEF\xBB\xBF";
    struct Case {
        std::int32_t format;
        const char* typed;
        bool typedFirst; // typed, then the type chosen; else the other way round
        const char* written;
        // Refers to one of the three strings above, which must therefore outlive the cases.
        const std::string& kind;
    };
    using Options = Orvik::Quorvane::Database::ExportOptions;
    // An extension of another export type is replaced, one that already fits stays as typed, as
    // page.htm and Book.XLS do, and an ending that is no export type, such as .2024, is kept and
    // followed by the right one. For text, only the folder of the typed path counts.
    const Case cases[] = {
        {Options::Html, "demo95.xls", true, "demo95.html", html},
        {Options::Html, "demo95.xls", false, "demo95.html", html},
        {Options::Html, "page.htm", false, "page.htm", html},
        {Options::Html, "run.2024", true, "run.2024.html", html},
        {Options::Excel97, "page.html", true, "page.xls", workbook},
        {Options::Excel95, "book", false, "book.xls", workbook},
        {Options::Excel97, "Book.XLS", false, "Book.XLS", workbook},
        {Options::Excel95, "table.csv", true, "table.xls", workbook},
        {Options::Text, "demo95.xls", true, "qv_export.csv", csv},
        {Options::Text, "vtext.csv", false, "qv_export.csv", csv},
    };
    for (const Case& c : cases) {
        const auto typed = folder / c.typed;
        const auto written = folder / c.written;
        QString shown;
        ui->File(QString::fromStdString(source));
        ui->Dialog([&](QDialog& dialog) {
            auto& exporter = dynamic_cast<Orvik::Quorvane::Database::CExportDialog&>(dialog);
            QComboBox* type = exporter.FormatBox();
            QLineEdit* location = exporter.LocationEdit();
            // The name is typed with key events, as a user would, and before or after the type is
            // chosen, because the dialog has to arrive at the same name in both orders.
            location->setFocus();
            if (c.typedFirst) QTest::keyClicks(location, QString::fromStdString(typed.string()));
            type->setCurrentIndex(type->findData(c.format));
            if (!c.typedFirst) QTest::keyClicks(location, QString::fromStdString(typed.string()));
            exporter.OkButton()->click();
            // Read after OK, when the name is final, so it can be compared with the file that was
            // written.
            shown = location->text();
        });
        frame.OnExport();
        EXPECT_EQ(shown.toStdString(), written.string()) << c.typed;
        EXPECT_EQ(Bytes(written).substr(0, c.kind.size()), c.kind) << c.written;
        // Where the dialog changed the name, nothing may have been written under the name first
        // typed.
        if (written != typed) {
            EXPECT_FALSE(std::filesystem::exists(typed)) << c.typed;
        }
        // Several cases write the same name, for example demo95.html in the first two. Without the
        // removal a later case could pass on an earlier file, or meet a file that already exists.
        std::filesystem::remove(written);
    }
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

} // namespace
