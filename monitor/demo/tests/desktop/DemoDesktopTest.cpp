// The monitor on the demonstration on a desktop whose window manager draws
// title bars, the way a user meets it: closed and started again and again,
// the main window comes back where it was; each title bar names the program
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>

#include "Chart/ChartWidget.h"
#include "Demo/DemoFiles.h"
#include "Input/InputChart.h"
#include "Input/InputDoc.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogView.h"
#include "Monitor/Templates.h"
#include "Profile/Profile.h"
#include "Shell/MainFrame.h"
#include "Shell/Workspace.h"
#include "qvtest/Desktop.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
namespace P = Orvik::Profile;
using Orvik::Chart::CChartWidget;
using qvtest::EventsUntil;

// Whether `table` shows `rows` rows at least.
bool RowsShown(const QTableWidget& table, int rows)
{
    return table.viewport()->height() >= rows * table.verticalHeader()->defaultSectionSize();
}

// The monitor on the demo, its input monitor and log manager shown in a
// main window of the size a test gives (Show).
class DemoWindows : public testing::Test {
protected:
    void SetUp() override
    {
        QV_DESKTOP_TEST_START();
        run = std::make_unique<qvtest::CMonitorDemo>(ProgramTemplates());
    }

    bool Show(QSize size)
    {
        if (!run->DemoRestart()) return false;
        main = &run->MainFrameGet();
        if (!qvtest::FramedWait(*main)) return false;
        main->showNormal();
        main->resize(size);
        auto* monitor = run->DocumentOpenGet<Input::CInputDoc>(Orvik::Demo::InputMonitorName);
        auto* logs = run->DocumentOpenGet<Database::CLogDoc>(Orvik::Demo::LogManagerName);
        if (monitor == nullptr || logs == nullptr || logs->ViewsGet().empty()) return false;
        input = dynamic_cast<Input::CInputWnd*>(monitor->FramesGet().front());
        list = logs->ViewsGet().front();
        return input != nullptr &&
               EventsUntil([&] { return input->isVisible() && list->isVisible() && main->size() == size; });
    }

    // What a test's failure tells of the windows.
    std::string Sizes() const
    {
        const auto text = [](QSize size) {
            return std::to_string(size.width()) + " x " + std::to_string(size.height());
        };
        const Input::CInputReport& report = input->ReportGet();
        return "area " + text(main->MdiAreaGet()->viewport()->size()) + ", input monitor " + text(input->size()) +
               ", plot " + text(input->ChartGet().Widget().PlotRectGet().size()) + ", report " +
               std::to_string(report.viewport()->height()) + " high for " + std::to_string(report.rowCount()) +
               " rows, log manager's list " + text(list->viewport()->size()) + " for " +
               std::to_string(list->rowCount()) + " rows";
    }

    std::unique_ptr<qvtest::CMonitorDemo> run;
    CMainFrame* main = nullptr;
    Input::CInputWnd* input = nullptr;
    Database::CLogView* list = nullptr;
};

// The part of the area's windows the user reaches: what the area shows, and
// what its scroll bars bring into sight.
QRect Reach(const QMdiArea& area)
{
    QRect reach = area.viewport()->rect();
    const QScrollBar* across = area.horizontalScrollBar();
    const QScrollBar* down = area.verticalScrollBar();
    if (across->isVisible())
        reach.adjust(across->minimum() - across->value(), 0, across->maximum() - across->value(), 0);
    if (down->isVisible()) reach.adjust(0, down->minimum() - down->value(), 0, down->maximum() - down->value());
    return reach;
}

TEST(DemoDesktop, EveryRestartTheWindowComesBackWhereItWas)
{
    QV_DESKTOP_TEST_START();
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    const QRect inside(100, 65, 900, 600);
    ASSERT_TRUE(run.Restart([&] {
        Orvik::Demo::FilesWrite(run.FolderGet().toStdString());
        P::CProfile profile;
        profile.IntegerSet(P::Settings, P::LoadLastWorkspace, 1);
        profile.IntegerSet(P::WindowPlacement, P::Left, inside.left());
        profile.IntegerSet(P::WindowPlacement, P::Top, inside.top());
        profile.IntegerSet(P::WindowPlacement, P::Right, inside.left() + inside.width());
        profile.IntegerSet(P::WindowPlacement, P::Bottom, inside.top() + inside.height());
        profile.IntegerSet(P::WindowPlacement, P::Flag, 1);
    }));
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(run.StartedGet());
        ASSERT_NE(WorkspaceGet(), nullptr) << "the demo workspace opens";
        QWidget& window = run.MainFrameGet();
        ASSERT_TRUE(qvtest::FramedWait(window));
        EXPECT_EQ(window.geometry(), inside);
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry())) << "title bar and all";
        ASSERT_TRUE(run.Restart());
        const P::CProfile profile;
        EXPECT_EQ(QPoint(profile.IntegerGet(P::WindowPlacement, P::Left, 0),
                         profile.IntegerGet(P::WindowPlacement, P::Top, 0)),
                  inside.topLeft())
            << "kept as it was";
    }

    // Closed maximised, it opens maximised, and made normal again it is where
    // it was before.
    ASSERT_TRUE(run.StartedGet());
    ASSERT_TRUE(qvtest::FramedWait(run.MainFrameGet()));
    run.MainFrameGet().showMaximized();
    ASSERT_TRUE(qvtest::EventsUntil([&] { return run.MainFrameGet().isMaximized(); }));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(run.Restart());
        QWidget& window = run.MainFrameGet();
        ASSERT_TRUE(qvtest::EventsUntil([&] { return window.isMaximized(); }));
        ASSERT_TRUE(qvtest::FramedWait(window));
    }
    QWidget& window = run.MainFrameGet();
    window.showNormal();
    ASSERT_TRUE(qvtest::EventsUntil([&] { return !window.isMaximized(); }));
    ASSERT_TRUE(qvtest::FramedWait(window));
    EXPECT_EQ(window.geometry(), inside);
    EXPECT_TRUE(run.ui->Requests().empty()) << run.ui->BoxTexts().join("\n").toStdString();
}

// Qt adds the program's display name to a caption that does not end with
// it: the main window's caption with a maximised document, and each dialog.
TEST(DemoDesktop, TitleBarsNameTheProgramOnce)
{
    QV_DESKTOP_TEST_START();
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.DemoRestart());
    ASSERT_NE(WorkspaceGet(), nullptr);
    CMainFrame& window = run.MainFrameGet();
    ASSERT_TRUE(qvtest::FramedWait(window));
    // The frame's caption with the input monitor maximised in it.
    const auto shownAsSet = [&] {
        return window.windowTitle().startsWith(QStringLiteral("Demo @ Quorvane Monitor - [")) &&
               qvtest::CaptionShownGet(window) == window.windowTitle();
    };
    EXPECT_TRUE(qvtest::EventsUntil(shownAsSet)) << qvtest::CaptionShownGet(window).toStdString();
    EXPECT_EQ(qvtest::CaptionShownGet(window).count(QStringLiteral("Quorvane Monitor")), 1);

    QString dialogCaption;
    run.ui->Dialog([&](QDialog& dialog) {
        EXPECT_TRUE(qvtest::FramedWait(dialog));
        dialogCaption = qvtest::CaptionShownGet(dialog);
        dialog.reject();
    });
    window.CommandGet(Command::Options)->trigger();
    EXPECT_EQ(dialogCaption, QStringLiteral("Quorvane Monitor Options"));
}

// Windows > Cascade, then Tile, on the demo in a window of a desktop's
// usual size: each window still shows its content whole, the input monitor
// its chart and its report, the log manager its list.
TEST_F(DemoWindows, ArrangedWindowsShowTheirContent)
{
    ASSERT_TRUE(Show(QSize(1152, 720)));
    for (const int command : {Command::WindowCascade, Command::WindowTile}) {
        SCOPED_TRACE(command == Command::WindowCascade ? "cascade" : "tile");
        main->CommandsUpdate();
        QAction* arrange = main->CommandGet(command);
        ASSERT_TRUE(arrange->isEnabled());
        arrange->trigger();
        // The report shows every input of the demo, the chart a plot of
        // some size, the list every column and every log.
        const auto shown = [&] {
            Input::CInputReport& report = input->ReportGet();
            int columns = 0;
            for (int column = 0; column < list->columnCount(); ++column)
                columns += list->columnWidth(column);
            return input->ChartGet().height() >= 200 && input->ChartGet().width() >= 400 &&
                   RowsShown(report, report.rowCount()) && list->viewport()->width() >= columns &&
                   list->rowCount() >= 1 && RowsShown(*list, list->rowCount());
        };
        EXPECT_TRUE(EventsUntil(shown)) << Sizes();
        // Each window within the area, its title bar reachable.
        const QRect area = main->MdiAreaGet()->viewport()->rect();
        for (QMdiSubWindow* window : main->MdiAreaGet()->subWindowList())
            EXPECT_TRUE(area.contains(window->geometry())) << Sizes();
    }
}

// At 800 x 600, Windows > Cascade and Tile, then the "Device Status" bar
// shown, then the input monitor maximised: every window keeps its content
// readable, the input monitor a plot of CChartWidget::kPlotLeast at least
// and the first rows of its report, the log manager its list's header and
// its log. The arrangements hold the windows inside the area; with the bar,
// where the area holds the active window no more, the bar gives up height
// or the area scrolls to what it cannot show.
TEST_F(DemoWindows, ArrangedAndDockedWindowsKeepTheirContentReadable)
{
    ASSERT_TRUE(Show(QSize(800, 600)));
    QMdiArea& area = *main->MdiAreaGet();
    const auto readable = [&] {
        const QRect plot = input->ChartGet().Widget().PlotRectGet();
        const Input::CInputReport& report = input->ReportGet();
        return plot.width() >= CChartWidget::kPlotLeast.width() && plot.height() >= CChartWidget::kPlotLeast.height() &&
               RowsShown(report, std::min(report.rowCount(), CBaseReportView::kRowsLeast)) && list->rowCount() >= 1 &&
               RowsShown(*list, list->rowCount());
    };
    const auto within = [&](const QRect& room) {
        for (QMdiSubWindow* window : area.subWindowList())
            if (!room.contains(window->geometry())) return false;
        return true;
    };
    const struct Step {
        const char* what;
        int command;
        bool inside; // every window inside the area, or within its scroll bars' reach
    } steps[] = {
        {"cascade", Command::WindowCascade, true},
        {"tile", Command::WindowTile, true},
        {"tile, then the device status", Command::ViewDeviceStatus, false},
        {"cascade with the device status", Command::WindowCascade, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        main->CommandsUpdate();
        main->CommandGet(step.command)->trigger();
        EXPECT_TRUE(EventsUntil([&] {
            return readable() && within(step.inside ? area.viewport()->rect() : Reach(area));
        })) << Sizes();
    }
    ASSERT_TRUE(main->DeviceStatusBarGet()->isVisible());
    input->showMaximized();
    EXPECT_TRUE(EventsUntil([&] { return readable() && area.viewport()->rect().contains(input->geometry()); }))
        << "maximised with the device status: " << Sizes();
}

} // namespace
