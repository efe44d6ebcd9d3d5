/*
 * Drives the workspace tree through the main frame and checks that its three roots mirror the
 * state behind them: member documents, hardware settings and the calibration file. Each test calls
 * Start() before it creates a workspace, because the tree is reached through the frame's workspace
 * bar. State is then changed from either side, by calls on the document, device or frame, or by
 * Press and DoubleClick on a node, and the children of a root are compared as texts. Devices go
 * into CEngine::extra before Start(), and box answers are queued in ui before the step that needs
 * them.
 */
#include <QDockWidget>
#include <QMdiSubWindow>

#include "Workspace/WorkspaceView.h"
#include "WorkspaceFixture.h"

namespace {

using namespace wstest;

class WorkspaceViewTest : public WorkspaceTest {
protected:
    // Looks the widget up on each call, so a test that reopened the workspace calls this again
    // instead of keeping its earlier reference.
    CWorkspaceView& View() const { return *dynamic_cast<CWorkspaceView*>(Frame().WorkspaceBarGet()->widget()); }

    // Takes direct children in tree order, so a comparison checks their order as well as their
    // labels.
    static QStringList Texts(QTreeWidgetItem* root)
    {
        QStringList texts;
        for (int i = 0; i < root->childCount(); ++i)
            texts << root->child(i)->text(0);
        return texts;
    }

    // Makes the item both current and selected, so the press meets the same node whichever of the
    // two the view goes by. The press may delete the item: fetch child nodes again afterwards.
    void Press(QTreeWidgetItem* item)
    {
        View().setCurrentItem(item);
        item->setSelected(true);
        View().DeletePress();
    }
};

TEST_F(WorkspaceViewTest, RootsAndMembers)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_TRUE(Frame().WorkspaceShownGet());
    CWorkspaceView& view = View();
    ASSERT_EQ(view.topLevelItemCount(), 3);
    const char* roots[] = {"Documents", "Hardware", "Calibration"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.topLevelItem(i)->text(0), roots[i]);
        EXPECT_TRUE(view.topLevelItem(i)->font(0).bold());
    }
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // This device is there without CEngine::extra; devices added through extra are listed before
    // it.
    EXPECT_EQ(Texts(view.HardwareRootGet()), QStringList{"Hardware 27"});
    EXPECT_EQ(view.CalibrationRootGet()->childCount(), 0);

    // Two members of one title: each removal takes its own node.
    std::filesystem::create_directories(FolderGet() + "/a");
    std::filesystem::create_directories(FolderGet() + "/b");
    CBaseDoc* a = workspace->DocumentOpen(MemberWrite("a/same.qvi"));
    CBaseDoc* b = workspace->DocumentOpen(MemberWrite("b/same.qvi"));
    ASSERT_EQ(Texts(view.DocumentsRootGet()), (QStringList{"same.qvi", "same.qvi"}));
    // Closing the window only hides it: the document stays a member and keeps its frame, which the
    // double click below shows again.
    b->FramesGet().front()->close();
    a->FramesGet().front()->close();
    Press(view.DocumentsRootGet()->child(1)); // b, hidden: saved and closed
    ASSERT_EQ(view.DocumentsRootGet()->childCount(), 1);
    // Equal labels cannot tell which node went, so the member list and the document pointer of the
    // remaining node are both checked.
    EXPECT_EQ(workspace->DocumentsGet(), std::vector<CBaseDoc*>{a});
    auto* remaining = dynamic_cast<CDocumentInfo*>(CWorkspaceView::InfoGet(view.DocumentsRootGet()->child(0)));
    ASSERT_NE(remaining, nullptr);
    EXPECT_EQ(remaining->document, a);
    view.DoubleClick(view.DocumentsRootGet()->child(0));
    EXPECT_TRUE(a->FramesGet().front()->isVisible());
    EXPECT_EQ(Frame().MdiAreaGet()->activeSubWindow(), a->FramesGet().front());
    Press(view.topLevelItem(0)); // a root: nothing
    EXPECT_EQ(view.DocumentsRootGet()->childCount(), 1);
}

TEST_F(WorkspaceViewTest, TheFirstInputMonitorIsActiveAfterOpening)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    const std::string first = MemberWrite("first.qvi");
    // log.qvl is first in the list and second.qvi is opened last, so neither of these positions
    // alone would make first.qvi the active one.
    workspace->DocumentOpen(MemberWrite("log.qvl"));
    workspace->DocumentOpen(first);
    workspace->DocumentOpen(MemberWrite("second.qvi"));
    const std::string path = workspace->PathNameGet().toStdString();
    Trigger(Command::CloseWorkspace);
    CWorkspaceDoc* reopened = Open(path);
    ASSERT_NE(reopened, nullptr);
    auto* active = qobject_cast<CBaseFrame*>(Frame().MdiAreaGet()->activeSubWindow());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->DocumentGet()->PathNameGet().toStdString(), first);
    EXPECT_EQ(Texts(View().DocumentsRootGet()), (QStringList{"log.qvl", "first.qvi", "second.qvi"}));
}

TEST_F(WorkspaceViewTest, HardwareNodesFollowTheSettingsFile)
{
    auto left = xstl::handle<CSettingsDevice>(new CSettingsDevice(40, "Left"));
    auto right = xstl::handle<CSettingsDevice>(new CSettingsDevice(41, "Right"));
    CEngine::extra = {left, right};
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    CWorkspaceView& view = View();
    EXPECT_EQ(Texts(view.HardwareRootGet()), (QStringList{"Left", "Right", "Hardware 27"}));
    // The node shows the file name without its folder, and takes the device's own name again once
    // an empty path is loaded.
    left->LoadSettings("/hw/set.qvh");
    EXPECT_EQ(Texts(view.HardwareRootGet()), (QStringList{"set.qvh", "Right", "Hardware 27"}));
    EXPECT_EQ(Frame().PaneTextGet(Pane::HardwareSettings), "set.qvh");

    // Deleting a hardware node keeps the node and loads an empty path into its device.
    Press(view.HardwareRootGet()->child(1)); // the second device: the first keeps its label
    EXPECT_EQ(right->loads.back(), "");
    EXPECT_EQ(Texts(view.HardwareRootGet()), (QStringList{"set.qvh", "Right", "Hardware 27"}));
    Press(view.HardwareRootGet()->child(0));
    EXPECT_EQ(left->loads.back(), "");
    EXPECT_EQ(Texts(view.HardwareRootGet()), (QStringList{"Left", "Right", "Hardware 27"}));
    EXPECT_EQ(Frame().PaneTextGet(Pane::HardwareSettings), "No .qvh loaded");

    // Restored from the file: every device loads it, pane and tree show it.
    left->LoadSettings("/hw/set.qvh");
    Trigger(Command::CloseWorkspace);
    // Emptied so that the lists hold only what reopening loads; the exact comparisons then also
    // prove one load per device.
    left->loads.clear();
    right->loads.clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    ASSERT_NE(Open(FolderGet() + "/Lab.qvw"), nullptr);
    EXPECT_EQ(left->loads, std::vector<std::string>{"/hw/set.qvh"});
    EXPECT_EQ(right->loads, std::vector<std::string>{"/hw/set.qvh"});
    // The second device loaded the file too but keeps its name: only the first device's node shows
    // the file.
    EXPECT_EQ(Texts(View().HardwareRootGet()), (QStringList{"set.qvh", "Right", "Hardware 27"}));
    EXPECT_EQ(Frame().PaneTextGet(Pane::HardwareSettings), "set.qvh");
}

TEST_F(WorkspaceViewTest, ADeadDeviceIsReportedNotThrownIntoTheEventLoop)
{
    auto dead = xstl::handle<CSettingsDevice>(new CSettingsDevice(40, "Left"));
    CEngine::extra = {dead};
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    CWorkspaceView& view = View();
    // Set only now, so that start and workspace creation meet a device that still responds.
    dead->dead = true;
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    ui->Answer(Orvik::Ui::Button::Ok);
    // One pointer serves both calls, which relies on the failed press leaving the node in the
    // tree.
    QTreeWidgetItem* node = view.HardwareRootGet()->child(0);
    EXPECT_NO_THROW(Press(node));
    EXPECT_NO_THROW(view.DoubleClick(node));
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"device not responding", "device not responding"}));
    EXPECT_EQ(Texts(view.HardwareRootGet()), (QStringList{"Left", "Hardware 27"}));
    EXPECT_TRUE(dead->loads.empty());
}

TEST_F(WorkspaceViewTest, CalibrationNodeComesAndGoesWithThePane)
{
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    CWorkspaceView& view = View();
    Frame().CalibrationFileSet("user.cal");
    EXPECT_EQ(Texts(view.CalibrationRootGet()), QStringList{"user.cal"});
    // A second file replaces the node instead of adding one beside it.
    Frame().CalibrationFileSet("other.cal");
    EXPECT_EQ(Texts(view.CalibrationRootGet()), QStringList{"other.cal"});
    Press(view.CalibrationRootGet()->child(0));
    EXPECT_EQ(view.CalibrationRootGet()->childCount(), 0);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
}

} // namespace
