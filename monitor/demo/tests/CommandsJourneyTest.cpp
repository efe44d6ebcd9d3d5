// The main window's commands on the demo as the user changes what they show:
// after each step, once the events at hand are handled, every command is as
// a walk of all the update rules would leave it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "Monitor/Templates.h"
#include "Shell/MainFrame.h"
#include "Shell/Workspace.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;

QStringList States(const CMainFrame& frame)
{
    QStringList states;
    for (const QAction* action : frame.actions())
        states << QStringLiteral("%1 \"%2\" enabled %3 checked %4 visible %5")
                      .arg(action->data().toInt())
                      .arg(action->text())
                      .arg(action->isEnabled())
                      .arg(action->isChecked())
                      .arg(action->isVisible());
    return states;
}

// The commands whose state a walk changes: stale ones. The user looks at the
// main window: it is the active window (Qt has no active child window while
// another window is active).
QStringList Stale(CMainFrame& frame)
{
    frame.activateWindow();
    EXPECT_TRUE(qvtest::EventsUntil([&] { return frame.isActiveWindow(); }));
    // What the change posted is handled first: a call queued behind it has
    // come back (twice, for what the first round posts in turn).
    for (int round = 0; round < 2; ++round) {
        bool back = false;
        QMetaObject::invokeMethod(qApp, [&back] { back = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(qvtest::EventsUntil([&] { return back; }));
    }
    const QStringList seen = States(frame);
    frame.CommandsUpdate();
    const QStringList walked = States(frame);
    QStringList stale;
    for (qsizetype i = 0; i < seen.size() && i < walked.size(); ++i)
        if (seen[i] != walked[i]) stale << seen[i] + " -> " + walked[i];
    return stale;
}

TEST(CommandsJourney, EveryCommandFollowsWhatTheUserChanges)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    ASSERT_TRUE(run.DemoRestart());
    ASSERT_NE(WorkspaceGet(), nullptr);
    CMainFrame& frame = run.MainFrameGet();
    frame.show();
    const auto trigger = [&](int id) { frame.CommandGet(id)->trigger(); };
    EXPECT_EQ(Stale(frame), QStringList()) << "opened";

    QMdiArea& area = *frame.MdiAreaGet();
    for (QMdiSubWindow* child : area.subWindowList()) {
        area.setActiveSubWindow(child);
        EXPECT_EQ(Stale(frame), QStringList()) << "activated " << child->windowTitle().toStdString();
    }
    trigger(Command::FileClose); // a member of the workspace: hidden
    EXPECT_EQ(Stale(frame), QStringList()) << "hidden";
    trigger(Command::ViewWorkspace);
    EXPECT_EQ(Stale(frame), QStringList()) << "workspace bar toggled";
    trigger(Command::ViewDeviceStatus);
    EXPECT_EQ(Stale(frame), QStringList()) << "device-status bar toggled";

    trigger(Command::CloseWorkspace);
    ASSERT_EQ(WorkspaceGet(), nullptr);
    EXPECT_EQ(Stale(frame), QStringList()) << "workspace closed";

    ASSERT_NE(run.InputMonitorNew("m", false), nullptr);
    EXPECT_EQ(Stale(frame), QStringList()) << "a monitor of no workspace";
    run.NewDocumentAnswer("lab");
    trigger(Command::NewWorkspace);
    run.ui->Clear();
    ASSERT_NE(WorkspaceGet(), nullptr);
    EXPECT_EQ(Stale(frame), QStringList()) << "a new workspace";
    area.setActiveSubWindow(area.subWindowList().front());
    EXPECT_EQ(Stale(frame), QStringList()) << "the monitor active again";
    EXPECT_TRUE(frame.CommandGet(Command::AddToWorkspace)->isEnabled());
    trigger(Command::AddToWorkspace);
    EXPECT_EQ(Stale(frame), QStringList()) << "added to the workspace";
    EXPECT_FALSE(frame.CommandGet(Command::AddToWorkspace)->isEnabled());
}

} // namespace
