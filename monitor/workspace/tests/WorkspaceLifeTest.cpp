/*
 * Follows an open workspace through its life: closing, switching, cycling through its members, and
 * opens, closes and creations that fail. Each test calls Start, and all but the last then make a
 * workspace, Lab.qvw in the test's folder, and drive it through its own methods or the program's
 * commands. Answers to message boxes are queued before the step that shows them, and Clear drops
 * what earlier steps left, so the texts compared afterwards belong to that step. Results are read
 * back from the files on disk, the panes of the main frame and the document lists of the
 * templates.
 */
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>

#include "Shell/StatusLogView.h"
#include "WorkspaceFixture.h"

namespace {

using namespace wstest;

// Null stands for two cases: no subwindow is active, or the active one is not a CBaseFrame.
// qobject_cast passes a null pointer through and gives null for a foreign type, so one check
// covers both.
CBaseDoc* ActiveGet(CMainFrame& frame)
{
    auto* active = qobject_cast<CBaseFrame*>(frame.MdiAreaGet()->activeSubWindow());
    return active != nullptr ? active->DocumentGet() : nullptr;
}

// The placements and the alias change after the documents were opened, and nothing here saves them
// explicitly. Finding them on disk therefore proves that the close command wrote them. One member
// is hidden and one visible, because both have to be saved and closed with the workspace.
TEST_F(WorkspaceTest, ClosingSavesTheWorkspaceAndEveryMember)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    CBaseDoc* hidden = workspace->DocumentOpen(MemberWrite("hidden.qvi"));
    CBaseDoc* visible = workspace->DocumentOpen(MemberWrite("visible.qvl"));
    hidden->FramesGet().front()->close(); // a member's frame only hides
    ASSERT_FALSE(hidden->FramesGet().front()->isVisible());
    // The tab parts the label from the shortcut text, as usual in Qt menus. A member offers Hide
    // here; a document taken out of the workspace offers Close instead.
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
        // The placement is read from the very start of the file, so it has to stay the first thing
        // a member file holds.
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
    // The flag belongs to the class and not to an object, so it also reaches the alarms of a
    // workspace that already exists. The box must name the alarm file, Lab.qva beside Lab.qvw, not
    // the workspace file.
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
    // DocumentOpen has already made it a member. Inserting it directly and adding it by its own
    // handler are two further routes, and neither may make a second entry: the count stays 1.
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
    // The workspace has no members, so opening it shows the box about an empty workspace, which
    // needs an answer. The same goes for its copy below.
    ui->Answer(Orvik::Ui::Button::Ok);
    ASSERT_NE(Open(first), nullptr);
    std::filesystem::copy_file(first, FolderGet() + "/Other.qvw");
    // Taken right before the switch, so that the search below looks at what the switch itself logs
    // and not at the messages of the earlier opens.
    CDeviceAccess::StatusLog()->Take();
    ui->Answer(Orvik::Ui::Button::Ok);
    CWorkspaceDoc* other = Open(FolderGet() + "/Other.qvw");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->PathNameGet().toStdString(), FolderGet() + "/Other.qvw");
    EXPECT_EQ(CDeviceAccess::StatusLog()->Take().find("Device Engine enabled"), std::string::npos);
    // Template 0 holds the workspaces. A size of 1 shows that the old workspace left the list when
    // the new one came in.
    EXPECT_EQ(application->DocTemplatesGet()[0]->DocumentsGet().size(), 1u);
}

TEST_F(WorkspaceTest, LogsDeactivateReachesEveryLogManager)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    auto* member = dynamic_cast<CMemberDoc*>(workspace->DocumentOpen(MemberWrite("a.qvl")));
    // This log manager is opened by the application and not by the workspace, so it is no member,
    // yet the call must reach it too. Counts of exactly 1 also rule out that a member is reached
    // twice.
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
    // Both answers are queued up front, one for each command, as cycling with no document of the
    // kind shows a box instead of activating anything.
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
    // The log manager is made active so that the first step has to bring an input monitor forward
    // from a window of another kind.
    Frame().MdiAreaGet()->setActiveSubWindow(log->FramesGet().front());
    // Four steps over two monitors go round twice: first, second, first, second. The log manager
    // opened between them must not turn up in the order.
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

namespace {

using namespace wstest;

QString LastWorkspaceGet()
{
    return Orvik::Profile::CProfile().TextGet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace);
}

// A file that cannot be read is refused before the open workspace closes: it
// is not saved, its members stay, the panes keep naming it.
TEST_F(WorkspaceTest, AWorkspaceThatCannotBeReadLeavesTheOpenOneAsItWas)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    CBaseDoc* member = workspace->DocumentOpen(MemberWrite("m.qvi"));
    // Saved now so that the file has known contents. The calibration name and the alias change
    // afterwards, so a save made by a failing open would show up as a difference from these bytes.
    ASSERT_TRUE(workspace->DoFileSave());
    Frame().CalibrationFileSet("/cal/user.cal");
    InputGet(1)->tessel::Property::alias<Orvik::IO::AIO>::set("Not saved yet");
    const std::string lab = FolderGet() + "/Lab.qvw";
    const std::string saved = qvtest::FileContents(lab);
    // Calls are counted rather than cleared: an equal number after each failed open means that the
    // alarms were not touched.
    const std::size_t alarmCalls = CAlarms::calls.size();

    const std::string bad = FolderGet() + "/bad.qvw";
    const QString name = QString::fromStdString(bad);
    std::string otherConfiguration = saved;
    // Only the five letters of the name change, from Plant.qvc to Other.qvc, so the length and all
    // other bytes stay the same and the configuration is the sole reason to refuse the file.
    otherConfiguration.replace(otherConfiguration.find("Plant.qvc"), 5, "Other");
    // Bytes that are no workspace are damaged, never of another configuration.
    const std::string noise = qvtest::NoiseBytes();
    const struct {
        const char* name;
        std::string bytes;
        QStringList boxes;
    } cases[] = {
        {"damaged",
         saved.substr(0, saved.size() - 40),
         {"Serialize Exception: " + name + ": the workspace file is damaged: the calibration line is not quoted"}},
        {"random bytes",
         noise,
         {"Serialize Exception: " + name + ": the workspace file is damaged: the calibration line is not quoted"}},
        {"too short", "0123", {"Serialize Exception: " + name + ": the data ends early"}},
        {"another configuration",
         otherConfiguration,
         {"Current qvw does not match current qvc.  Please click OK to open a matching qvw or create a new "
          "workspace.\n" +
          name}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary that ends with this statement, so the bytes are written out
        // and the file is closed before it is opened below. Truncating removes what the previous
        // case left.
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << c.bytes;
        ui->Clear();
        for (int i = 0; i < c.boxes.size(); ++i)
            ui->Answer(Orvik::Ui::Button::Ok);
        // The workspace that was open comes back, not null, because it is still the open one. Null
        // would mean that it had been closed on the way.
        ASSERT_EQ(Open(bad), workspace);
        EXPECT_EQ(ui->BoxTexts(), c.boxes);
        EXPECT_EQ(qvtest::FileContents(lab), saved) << "not saved";
        EXPECT_EQ(CAlarms::calls.size(), alarmCalls) << "alarms neither saved nor detached";
        EXPECT_EQ(workspace->DocumentsGet(), std::vector<CBaseDoc*>{member});
        EXPECT_TRUE(Frame().WorkspaceShownGet());
        EXPECT_EQ(Frame().PaneTextGet(Pane::Workspace), "Lab.qvw");
        EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "user.cal");
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
    }
}

// Should the new file fail after all once the open one has closed (here it
// is cut while the old workspace saves), the panes show that none is open.
TEST_F(WorkspaceTest, AnOpenThatFailsAfterTheOldWorkspaceClosedShowsNoWorkspace)
{
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    Frame().CalibrationFileSet("/cal/user.cal");
    const std::string next = FolderGet() + "/Next.qvw";
    std::filesystem::copy_file(FolderGet() + "/Lab.qvw", next);
    // The copy is whole when the open begins, so it passes the check made before the old workspace
    // closes. Closing saves the alarms, which runs this hook and leaves three bytes in the file.
    // The path is captured by value because the hook is stored outside this test's scope.
    CAlarms::onSave = [next] { std::ofstream(next, std::ios::binary | std::ios::trunc) << "cut"; };
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(Open(next), nullptr);
    EXPECT_EQ(ui->BoxTexts(),
              QStringList{"Serialize Exception: " + QString::fromStdString(next) + ": the data ends early"});
    EXPECT_FALSE(Frame().WorkspaceShownGet());
    EXPECT_EQ(Frame().PaneTextGet(Pane::Workspace), "No .qvw loaded.");
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

// The program's close asks every document before the workspace closes: a
// refused close leaves it open and "Last Workspace" as it was.
TEST_F(WorkspaceTest, AClosingThatADocumentRefusesKeepsTheWorkspaceOpen)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    CBaseDoc* member = workspace->DocumentOpen(MemberWrite("member.qvi"));
    // A document outside the workspace that cannot be saved where it is.
    CBaseDoc* outside = application->OpenDocumentFile(QString::fromStdString(MemberWrite("outside.qvl")));
    ASSERT_NE(outside, nullptr);
    // A plain file stands where the path below needs a folder, so nothing can be saved as
    // plain/outside.qvl.
    std::ofstream(FolderGet() + "/plain") << "a file, no folder";
    outside->PathNameSet(QString::fromStdString(FolderGet() + "/plain/outside.qvl"), false);
    // A value no workspace here has, so that any write by a refused close would be noticed.
    Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace, "earlier.qvw");

    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(Frame().close());
    ASSERT_EQ(GetWorkspace(false), workspace);
    EXPECT_EQ(workspace->DocumentsGet(), std::vector<CBaseDoc*>{member});
    EXPECT_TRUE(Frame().WorkspaceShownGet());
    EXPECT_EQ(LastWorkspaceGet(), "earlier.qvw") << "a refused close writes nothing";

    // The next close asks: No keeps everything as it is.
    const QString question = "The document could not be saved. Close it anyway and lose the changes?";
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::No);
    EXPECT_FALSE(Frame().close());
    // The question is the second box, after the one that tells of the failed save. value gives an
    // empty string when there is no second box, so the check fails instead of reading past the
    // end.
    EXPECT_EQ(ui->BoxTexts().value(1), question);
    ASSERT_EQ(GetWorkspace(false), workspace);
    EXPECT_EQ(LastWorkspaceGet(), "earlier.qvw");

    // Yes gives the outside document's changes up: the workspace closes and
    // is the one the next start opens.
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::Yes);
    EXPECT_TRUE(Frame().close());
    EXPECT_EQ(GetWorkspace(false), nullptr);
    EXPECT_EQ(LastWorkspaceGet(), QString::fromStdString(FolderGet() + "/Lab.qvw"));
    for (CDocTemplate* docTemplate : application->DocTemplatesGet())
        EXPECT_TRUE(docTemplate->DocumentsGet().empty());
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

// The new-workspace command tells why no workspace was made: the device
// access failed (its reason was shown already), or anything else.
TEST_F(WorkspaceTest, TheNewWorkspaceCommandSaysWhyNoWorkspaceWasMade)
{
    Start();
    DeviceLoader program; // the application's loader, back at the end
    // Both loaders throw, but the box depends on the type: device_access_error gets the general
    // sentence without its own text, while another exception gets the unrecoverable one.
    const struct {
        DeviceLoader fails;
        QString box;
    } cases[] = {
        {[](IEngine&, CDeviceStatusDialog&) { throw device_access_error("missing file: "); },
         "Problems encountered; could not create workspace."},
        {[](IEngine&, CDeviceStatusDialog&) { throw std::runtime_error("the engine refused"); },
         "Unrecoverable error creating workspace."},
    };
    for (const auto& c : cases) {
        DeviceLoader previous = DeviceLoaderSet(c.fails);
        // Only the first round gets the application's loader back. In the second, the loader
        // returned is the failing one of the first round, and keeping it would put the wrong one
        // back at the end.
        if (!program) program = std::move(previous);
        ui->Clear();
        NewDocumentAnswer("Lab");
        ui->Answer(Orvik::Ui::Button::Ok);
        Trigger(Command::NewWorkspace);
        EXPECT_EQ(ui->BoxTexts(), QStringList{c.box});
        EXPECT_EQ(GetWorkspace(false), nullptr);
        EXPECT_FALSE(QFile::exists(folder.path() + "/Lab.qvw"));
        EXPECT_TRUE(application->DocTemplatesGet()[0]->DocumentsGet().empty());
        // A creation that fails halfway must give its hold on the devices back, or the count would
        // grow with each attempt.
        EXPECT_EQ(CDeviceAccess::UseCount(), 0);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
    }
    // The loop uses EXPECT checks only. A failing ASSERT would return from the test at once and
    // leave a throwing loader set.
    DeviceLoaderSet(program);
}

} // namespace
