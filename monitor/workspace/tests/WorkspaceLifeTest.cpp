#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>

#include "Shell/StatusLogView.h"
#include "WorkspaceFixture.h"

namespace {

using namespace wstest;

CBaseDoc* ActiveGet(CMainFrame& frame)
{
    auto* active = qobject_cast<CBaseFrame*>(frame.MdiAreaGet()->activeSubWindow());
    return active != nullptr ? active->DocumentGet() : nullptr;
}

TEST_F(WorkspaceTest, ClosingSavesTheWorkspaceAndEveryMember)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    CBaseDoc* hidden = workspace->DocumentOpen(MemberWrite("hidden.qvi"));
    CBaseDoc* visible = workspace->DocumentOpen(MemberWrite("visible.qvl"));
    hidden->FramesGet().front()->close(); // a member's frame only hides
    ASSERT_FALSE(hidden->FramesGet().front()->isVisible());
    EXPECT_EQ(hidden->FramesGet().front()->systemMenu()->defaultAction()->text(), "&Hide\tCtrl+F4");
    Placement moved;
    moved.left = 7, moved.top = 8, moved.right = 90, moved.bottom = 100;
    hidden->PlacementSet(moved);
    visible->PlacementSet(moved);
    InputGet(1)->tessel::Property::alias<Orvik::IO::AIO>::set("Saved unasked");

    Trigger(Command::CloseWorkspace);
    EXPECT_EQ(GetWorkspace(false), nullptr);
    const auto& templates = application->DocTemplatesGet();
    EXPECT_TRUE(templates[1]->DocumentsGet().empty());
    EXPECT_TRUE(templates[2]->DocumentsGet().empty());
    for (const char* name : {"hidden.qvi", "visible.qvl"}) {
        std::ifstream file(FolderGet() + "/" + name, std::ios::binary);
        Placement read;
        read.Read(file);
        EXPECT_EQ(read.left, 7) << name;
    }
    EXPECT_NE(qvtest::FileContents(FolderGet() + "/Lab.qvw").find("Saved unasked"), std::string::npos);
    EXPECT_FALSE(Frame().WorkspaceShownGet());
    EXPECT_EQ(Frame().PaneTextGet(Pane::Workspace), "No .qvw loaded.");
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(WorkspaceTest, AFailedAlarmFileSaveIsReported)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    CAlarms::saveFails = true;
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    workspace->DoFileSave();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"The alarm settings could not be saved to " + folder.path() + "/Lab.qva."});
}

TEST_F(WorkspaceTest, AMemberIsAddedOnceAndLeavesOpenWhenShown)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    CBaseDoc* member = workspace->DocumentOpen(MemberWrite("m.qvi"));
    workspace->DocumentInsert(member, true);
    member->OnAddToWorkspace();
    EXPECT_EQ(workspace->DocumentsGet().size(), 1u);
    workspace->DocumentRemove(member);
    EXPECT_TRUE(workspace->DocumentsGet().empty());
    ASSERT_EQ(application->DocTemplatesGet()[1]->DocumentsGet().size(), 1u) << "a visible member stays open";
    EXPECT_EQ(member->FramesGet().front()->systemMenu()->defaultAction()->text(), "&Close\tCtrl+F4");
}

TEST_F(WorkspaceTest, SwitchingWorkspacesKeepsTheEngineRunning)
{
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    const std::string first = FolderGet() + "/Lab.qvw";
    Trigger(Command::CloseWorkspace);
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    ASSERT_NE(Open(first), nullptr);
    std::filesystem::copy_file(first, FolderGet() + "/Other.qvw");
    CDeviceAccess::StatusLog()->Take();
    ui->Answer(Orvik::Ui::Button::Ok);
    CWorkspaceDoc* other = Open(FolderGet() + "/Other.qvw");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->PathNameGet().toStdString(), FolderGet() + "/Other.qvw");
    EXPECT_EQ(CDeviceAccess::StatusLog()->Take().find("Device Engine enabled"), std::string::npos);
    EXPECT_EQ(application->DocTemplatesGet()[0]->DocumentsGet().size(), 1u);
}

TEST_F(WorkspaceTest, LogsDeactivateReachesEveryLogManager)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    auto* member = dynamic_cast<CMemberDoc*>(workspace->DocumentOpen(MemberWrite("a.qvl")));
    auto* other =
        dynamic_cast<CMemberDoc*>(application->OpenDocumentFile(QString::fromStdString(MemberWrite("b.qvl"))));
    auto* monitor = dynamic_cast<CMemberDoc*>(workspace->DocumentOpen(MemberWrite("c.qvi")));
    ASSERT_TRUE(member && other && monitor);
    workspace->LogsDeactivate();
    EXPECT_EQ(member->deactivations, 1);
    EXPECT_EQ(other->deactivations, 1);
    EXPECT_EQ(monitor->deactivations, 0);
}

TEST_F(WorkspaceTest, CyclingWalksTheMembersOfItsKind)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::Ok);
    Trigger(Command::CycleInputMonitors);
    Trigger(Command::CycleLogManagers);
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"No qvi's in workspace", "No qvl's in workspace"}));

    CBaseDoc* first = workspace->DocumentOpen(MemberWrite("First.qvi"));
    CBaseDoc* log = workspace->DocumentOpen(MemberWrite("log.qvl"));
    Trigger(Command::CycleInputMonitors);
    EXPECT_EQ(ActiveGet(Frame()), first);
    Trigger(Command::CycleInputMonitors);
    EXPECT_EQ(ActiveGet(Frame()), first) << "the only one is chosen again";

    CBaseDoc* second = workspace->DocumentOpen(MemberWrite("second.qvi"));
    Frame().MdiAreaGet()->setActiveSubWindow(log->FramesGet().front());
    std::vector<CBaseDoc*> order;
    for (int i = 0; i < 4; ++i) {
        Trigger(Command::CycleInputMonitors);
        order.push_back(ActiveGet(Frame()));
    }
    EXPECT_EQ(order, (std::vector<CBaseDoc*>{first, second, first, second}));

    workspace->DocumentRemove(second); // the remembered one goes: back to the first
    Trigger(Command::CycleInputMonitors);
    EXPECT_EQ(ActiveGet(Frame()), first);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

} // namespace
