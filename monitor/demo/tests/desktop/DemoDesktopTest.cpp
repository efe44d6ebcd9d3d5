// The monitor on the demonstration on a desktop whose window manager draws
// title bars, the way a user meets it: closed and started again and again,
// the main window comes back where it was; each title bar names the program
// once.
#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>

#include "Demo/DemoFiles.h"
#include "Monitor/Templates.h"
#include "Profile/Profile.h"
#include "Shell/MainFrame.h"
#include "Shell/Workspace.h"
#include "qvtest/Desktop.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
namespace P = Orvik::Profile;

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

} // namespace
