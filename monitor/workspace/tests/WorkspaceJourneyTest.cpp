// End to end on the demo: what a user does with workspaces across starts of
// the program (the last workspace reopened at start, File > Open, closing
// the program) when files are damaged or cannot be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAction>

#include "Input/InputRegistration.h"
#include "Profile/Profile.h"
#include "Shell/Dialogs.h"
#include "Workspace/WorkspaceDoc.h"
#include "qvtest/Files.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Ui::Button;
using Workspace::CWorkspaceDoc;

const QString Reminder = QString::fromLatin1(Input::CInputDoc::DifferentialReminder);

class WorkspaceJourney : public testing::Test {
protected:
    WorkspaceJourney()
        : demo({{Workspace::TemplateAdd, false, Workspace::CommandsConnect}, Input::InputMonitorRegistration()})
    {
        EXPECT_TRUE(demo.StartedGet());
    }

    std::string PathOf(const QString& name) const { return demo.PathOf(name).toStdString(); }

    /// New Workspace as the user makes one: "plant.qvw" and its first input
    /// monitor "monitor.qvi", the differential reminder acknowledged.
    CWorkspaceDoc* PlantMake()
    {
        const auto named = [this](const QString& name) {
            return [this, name](QDialog& dialog) {
                auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
                create.LocationEdit()->setText(demo.FolderGet());
                create.TitleEdit()->setText(name);
                dialog.accept();
            };
        };
        demo.ui->Dialog(named("plant")).Dialog(named("monitor")).Answer(Button::Ok);
        demo.MainFrameGet().CommandGet(Command::NewWorkspace)->trigger();
        return Workspace::GetWorkspace(false);
    }

    static void LoadLastWorkspaceSet() { Orvik::Profile::CProfile().IntegerSet("Settings", "Load Last Workspace", 1); }

    qvtest::CMonitorDemo demo;
};

// "Last Workspace" names a workspace whose members name itself, another
// workspace and a damaged input monitor: the program starts with it, says
// which members it left out and why, and the next start is quiet.
TEST_F(WorkspaceJourney, ALastWorkspaceThatNamesWorkspacesAndADamagedMonitorStillStarts)
{
    LoadLastWorkspaceSet();
    ASSERT_NE(PlantMake(), nullptr);
    const std::string plant = PathOf("plant.qvw");
    const std::string monitor = PathOf("monitor.qvi");
    const std::string other = PathOf("other.qvw");
    const std::string damaged = PathOf("damaged.qvi");
    // While the program is not running the workspace gets further members.
    const auto members = [&] {
        std::filesystem::copy_file(plant, other);
        std::ofstream(damaged, std::ios::binary) << qvtest::FileContents(monitor).substr(0, 60);
        std::string text = qvtest::FileContents(plant);
        const std::string listed = "1 Documents\r\n" + monitor + "\r\n";
        ASSERT_NE(text.find(listed), std::string::npos);
        text.replace(text.find(listed), listed.size(),
                     "4 Documents\r\n" + monitor + "\r\n" + plant + "\r\n" + other + "\r\n" + damaged + "\r\n");
        std::ofstream(plant, std::ios::binary | std::ios::trunc) << text;
    };
    demo.ui->Clear();
    for (int i = 0; i < 5; ++i)
        demo.ui->Answer(Button::Ok);
    ASSERT_TRUE(demo.Restart(members));
    ASSERT_TRUE(demo.StartedGet());
    CWorkspaceDoc* workspace = Workspace::GetWorkspace(false);
    ASSERT_NE(workspace, nullptr) << demo.ui->BoxTexts().join("|").toStdString();
    EXPECT_EQ(workspace->PathNameGet().toStdString(), plant);
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    EXPECT_EQ(workspace->DocumentsGet()[0]->PathNameGet().toStdString(), monitor);
    EXPECT_EQ(demo.MainFrameGet().PaneTextGet(Pane::Workspace), "plant.qvw");
    const auto workspaceLeft = [](const std::string& path) {
        return "The document: " + QString::fromStdString(path) +
               " is a workspace, which a workspace cannot hold. It has been automatically removed from the "
               "workspace.";
    };
    const QStringList boxes = demo.ui->BoxTexts();
    EXPECT_TRUE(boxes.contains(workspaceLeft(plant))) << boxes.join("|").toStdString();
    EXPECT_TRUE(boxes.contains(workspaceLeft(other))) << boxes.join("|").toStdString();
    EXPECT_TRUE(boxes.contains("Serialize Exception: " + QString::fromStdString(damaged) +
                               ": Input monitor file: the data ends early"))
        << boxes.join("|").toStdString();
    // One box for one refusal: the damaged file's own names it and why.
    EXPECT_FALSE(boxes.contains("The document: " + QString::fromStdString(damaged) +
                                " could not be loaded. It has been automatically removed from the workspace."));
    EXPECT_EQ(boxes.size(), 4) << boxes.join("|").toStdString();
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("|").toStdString();

    // The close saved the workspace without them: the next start only reminds.
    demo.ui->Clear();
    demo.ui->Answer(Button::Ok);
    ASSERT_TRUE(demo.Restart());
    ASSERT_NE(Workspace::GetWorkspace(false), nullptr);
    EXPECT_EQ(demo.ui->BoxTexts(), QStringList{Reminder});
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("|").toStdString();
}

// File > Open of a damaged workspace while one is open: the open one stays,
// unsaved, with its input monitor, and the panes still name it.
TEST_F(WorkspaceJourney, OpeningADamagedWorkspaceKeepsTheOpenOne)
{
    CWorkspaceDoc* workspace = PlantMake();
    ASSERT_NE(workspace, nullptr);
    CBaseDoc* monitor = workspace->DocumentsGet().front();
    const std::string plant = PathOf("plant.qvw");
    const std::string saved = qvtest::FileContents(plant);
    const std::string damaged = PathOf("damaged.qvw");
    std::ofstream(damaged, std::ios::binary) << saved.substr(0, saved.size() / 2);

    demo.ui->Clear();
    demo.ui->File(QString::fromStdString(damaged)).Answer(Button::Ok);
    demo.MainFrameGet().CommandGet(Command::FileOpen)->trigger();
    ASSERT_EQ(demo.ui->BoxTexts().size(), 1);
    EXPECT_TRUE(demo.ui->BoxTexts()[0].startsWith("Serialize Exception: " + QString::fromStdString(damaged) +
                                                  ": the workspace file is damaged: "))
        << demo.ui->BoxTexts()[0].toStdString();
    ASSERT_EQ(Workspace::GetWorkspace(false), workspace);
    EXPECT_EQ(workspace->DocumentsGet(), std::vector<CBaseDoc*>{monitor});
    EXPECT_EQ(qvtest::FileContents(plant), saved);
    EXPECT_EQ(demo.MainFrameGet().PaneTextGet(Pane::Workspace), "plant.qvw");
    EXPECT_TRUE(demo.MainFrameGet().WorkspaceShownGet());
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("|").toStdString();
}

// An input monitor outside the workspace cannot be saved: closing the
// program is refused and the workspace stays open; once the user gives the
// monitor up, the workspace is the one the next start opens.
TEST_F(WorkspaceJourney, AClosingThatAMonitorRefusesKeepsTheWorkspaceForTheNextStart)
{
    CWorkspaceDoc* workspace = PlantMake();
    ASSERT_NE(workspace, nullptr);
    Input::CInputDoc* loose = demo.InputMonitorNew("loose", true);
    ASSERT_NE(loose, nullptr);
    workspace->DocumentRemove(loose); // the tree's Delete: it stays open, outside the workspace
    // Where its file was there is now a folder with something in it.
    const std::string path = PathOf("loose.qvi");
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside") << "x";
    LoadLastWorkspaceSet();

    demo.ui->Clear();
    demo.ui->Answer(Button::Ok);
    EXPECT_FALSE(demo.Restart());
    ASSERT_EQ(Workspace::GetWorkspace(false), workspace);
    demo.ui->Clear();
    demo.ui->Answer(Button::Ok).Answer(Button::No);
    EXPECT_FALSE(demo.Restart());
    ASSERT_EQ(Workspace::GetWorkspace(false), workspace);

    demo.ui->Clear();
    demo.ui->Answer(Button::Ok).Answer(Button::Yes).Answer(Button::Ok);
    ASSERT_TRUE(demo.Restart());
    ASSERT_TRUE(demo.StartedGet());
    CWorkspaceDoc* reopened = Workspace::GetWorkspace(false);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->PathNameGet().toStdString(), PathOf("plant.qvw"));
    EXPECT_EQ(demo.ui->BoxTexts().value(2), Reminder);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("|").toStdString();
}

} // namespace
