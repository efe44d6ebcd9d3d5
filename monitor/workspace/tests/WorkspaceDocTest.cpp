/*
 * Runs the program against a simulated configuration and checks the workspace document that
 * results: its file on disk, the captions and panes, the alarm handler calls and the settings of
 * the inputs. Scripted dialog answers are queued before the step that opens the dialog. The long
 * test walks a table of cases in which one function changes a new workspace and another inspects
 * it after a close and a reopen. Inputs belong to the running engine, so they are fetched afresh
 * after a reopen.
 */
#include <QFile>
#include <QTest>

#include "WorkspaceFixture.h"

namespace {

using namespace wstest;

// The workspace text alone: the file starts with a placement block of fixed size, which is cut off
// here. A file shorter than that block makes substr throw std::out_of_range.
std::string Body(const std::string& path)
{
    return qvtest::FileContents(path).substr(Placement::Size);
}

TEST_F(WorkspaceTest, NewWorkspaceIsSavedAtOnceInTheGoldenForm)
{
    Start();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    const std::string path = FolderGet() + "/Lab.qvw";
    EXPECT_EQ(workspace->PathNameGet().toStdString(), path);
    // No save has been asked for yet, so the file exists because making the workspace wrote it.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(workspace->AlarmFileGet().toStdString(), FolderGet() + "/Lab.qva");
    // Reset before the first save of the alarm file.
    EXPECT_EQ(CAlarms::calls, (std::vector<std::string>{"Attach", "Reset", "Save " + FolderGet() + "/Lab.qva"}));
    EXPECT_EQ(Frame().windowTitle(), "Bench @ Quorvane Monitor");
    EXPECT_EQ(Frame().PaneTextGet(Pane::Workspace), "Lab.qvw");

    InputGet(1)->tessel::Property::alias<Orvik::IO::AIO>::set("Oven");
    auto& differential = Differential();
    differential.DefUnitsSet(Orvik::Unit::Fahrenheit);
    differential.UseFixedRefTemp(true);
    // Given in Celsius but stored in the input's default units, set to Fahrenheit above: 25 * 9 /
    // 5 + 32 = 77, the "77" in the expected text.
    differential.SetFixedRefTemp(25.0, Orvik::Unit::Celsius);
    ASSERT_TRUE(workspace->DoFileSave());
    // A record is id, alias and units; input 5 adds a reference block of flag 1, temperature 77
    // and probe 0. The hidden input 2 is listed too, and with no members the active document reads
    // "none".
    EXPECT_EQ(Body(path),
              configuration +
                  "\r\n4 Inputs\r\n1\r\nOven\r\n1\r\n2\r\nCJ\r\n1\r\n3\r\nVolts\r\n9\r\n5\r\nDiff\r\n2\r\n1\r\n77"
                  "\r\n0\r\nnone\r\n0 Documents\r\n\"no_cal_loaded\"\r\n\"no_qvh_loaded\"\r\n\"" +
                  FolderGet() + "/Lab.qva\"\r\n");
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(WorkspaceTest, TheAdministratorVersionCaptionsTheWorkspaceSo)
{
    Start(true);
    EXPECT_EQ(Frame().windowTitle(), "Quorvane Monitor - Administrator Version");
    ASSERT_NE(NewWorkspace(), nullptr);
    EXPECT_EQ(Frame().windowTitle(), "Bench @ Quorvane Monitor -- Administrator Version");
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(WorkspaceTest, CreateRefusesASecondWorkspaceAndDefaultUnitsReachOnlySupportingInputs)
{
    // Stored before the program starts. Input 1, a thermocouple, takes Fahrenheit from it, while
    // the voltmeter, input 3, stays at volts.
    Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, "DefUnits", Orvik::Unit::Fahrenheit);
    Start();
    ASSERT_NE(NewWorkspace(), nullptr);
    EXPECT_EQ(InputGet(1)->DefUnitsGet(), Orvik::Unit::Fahrenheit);
    EXPECT_EQ(InputGet(3)->DefUnitsGet(), Orvik::Unit::Volts);
    ui->Answer(Orvik::Ui::Button::Ok);
    // Called directly, since Trigger would first apply the rule that enables the command.
    CWorkspaceDoc::Create();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Current workspace must be closed first"});
    EXPECT_TRUE(ui->Failures().isEmpty());
}

using Orvik::Unit::Type;

void AliasSet(std::uint16_t id, const std::string& alias)
{
    WorkspaceTest::InputGet(id)->tessel::Property::alias<Orvik::IO::AIO>::set(alias);
}

std::string AliasGet(std::uint16_t id)
{
    return WorkspaceTest::InputGet(id)->tessel::Property::alias<Orvik::IO::AIO>::get();
}

// Each case sets up a new workspace, closes it (which saves it and stops
// the engine) and checks what a fresh engine has after opening it again.
TEST_F(WorkspaceTest, SettingsSurviveAClosedEngine)
{
    Start();
    auto settings = CEngine::extra;
    // The table captures both by reference while they are empty; they get their paths after it is
    // built and before the first case runs.
    std::string member1, member2;
    const std::string longPath = "/" + std::string(600, 'x') + ".cal";
    struct Case {
        const char* name;
        std::function<void(CWorkspaceDoc&)> set;
        std::function<void(CWorkspaceDoc&)> check;
    };
    const std::vector<Case> cases = {
        {"aliases",
         [](CWorkspaceDoc&) {
             // An empty alias is still a line of its own: were it dropped, input 2 would not come
             // back as "CJ". In the third alias CR and LF become one space each, hence the two
             // spaces in the check.
             AliasSet(1, "");
             AliasSet(3, "  leading");
             AliasSet(5, "two\r\nlines");
         },
         [](CWorkspaceDoc&) {
             EXPECT_EQ(AliasGet(1), "");
             EXPECT_EQ(AliasGet(3), "  leading");
             EXPECT_EQ(AliasGet(5), "two  lines");
             EXPECT_EQ(AliasGet(2), "CJ");
         }},
        {"fixed reference in Fahrenheit",
         [](CWorkspaceDoc&) {
             Differential().DefUnitsSet(Orvik::Unit::Fahrenheit);
             Differential().UseFixedRefTemp(true);
             Differential().SetFixedRefTemp(25.0, Orvik::Unit::Celsius);
             InputGet(1)->DefUnitsSet(Orvik::Unit::Kelvin);
         },
         [](CWorkspaceDoc&) {
             EXPECT_EQ(Differential().DefUnitsGet(), Orvik::Unit::Fahrenheit);
             EXPECT_TRUE(Differential().IsUsingFixedRefTemp());
             // The file holds 77, which the text form keeps exactly, so the tolerance covers just
             // the conversion between the scales.
             EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);
             EXPECT_EQ(InputGet(1)->DefUnitsGet(), Orvik::Unit::Kelvin);
         }},
        {"millivolts keep the fixed temperature",
         [](CWorkspaceDoc&) {
             // Millivolts are no temperature unit, yet the reference has to come back as 25
             // Celsius.
             Differential().DefUnitsSet(Orvik::Unit::Millivolts);
             Differential().SetFixedRefTemp(25.0, Orvik::Unit::Celsius);
         },
         [](CWorkspaceDoc&) {
             EXPECT_EQ(Differential().DefUnitsGet(), Orvik::Unit::Millivolts);
             EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);
         }},
        {"reference probe",
         [](CWorkspaceDoc&) {
             Differential().UseFixedRefTemp(false);
             xstl::handle<Orvik::IO::AInput> probe;
             // The view as a const CInput gives the NodeGet that fills an AInput handle, which
             // SetRefProbe is given; InputGet yields an AIO handle.
             static_cast<const Orvik::Device::CInput&>(*CDeviceAccess::HybridDevice()).NodeGet(2, probe);
             Differential().SetRefProbe(probe);
         },
         [](CWorkspaceDoc&) {
             EXPECT_FALSE(Differential().IsUsingFixedRefTemp());
             EXPECT_EQ(Differential().GetReferenceID(), 2);
         }},
        {"members with an active one",
         [&](CWorkspaceDoc& workspace) {
             workspace.DocumentOpen(member1);
             workspace.DocumentOpen(member2);
             application->OpenDocumentFile(QString::fromStdString(member1)); // activates it
         },
         [&](CWorkspaceDoc& workspace) {
             // The members were opened as one, two; the active one comes back last, so the order
             // is now two, one. A failed ASSERT leaves this lambda, not the loop over the cases.
             ASSERT_EQ(workspace.DocumentsGet().size(), 2u);
             EXPECT_EQ(workspace.DocumentsGet()[0]->PathNameGet().toStdString(), member2);
             EXPECT_EQ(workspace.ActiveDocumentGet(), workspace.DocumentsGet()[1]);
         }},
        {"long and quoted calibration names",
         [&](CWorkspaceDoc& workspace) { workspace.CalibrationGet().UserCalibrationLoad(longPath); },
         [&](CWorkspaceDoc& workspace) { EXPECT_EQ(workspace.CalibrationGet().FileInUseGet(), longPath); }},
        {"quoted calibration name",
         [&](CWorkspaceDoc& workspace) { workspace.CalibrationGet().UserCalibrationLoad("/a \"b\".cal"); },
         [&](CWorkspaceDoc& workspace) { EXPECT_EQ(workspace.CalibrationGet().FileInUseGet(), "/a \"b\".cal"); }},
    };
    member1 = MemberWrite("one.qvi");
    member2 = MemberWrite("two.qvl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Clear();
        // The cases share the name Lab.qvw, so the file of the case before is removed first.
        std::filesystem::remove(FolderGet() + "/Lab.qvw");
        CWorkspaceDoc* workspace = NewWorkspace();
        ASSERT_NE(workspace, nullptr);
        c.set(*workspace);
        Trigger(Command::CloseWorkspace);
        ASSERT_EQ(GetWorkspace(false), nullptr);
        // With no user left the old engine is gone, so what the check finds was read from the file
        // and not left over in memory.
        ASSERT_EQ(CDeviceAccess::UseCount(), 0) << "the engine stopped";
        workspace = Open(FolderGet() + "/Lab.qvw");
        ASSERT_NE(workspace, nullptr);
        c.check(*workspace);
        Trigger(Command::CloseWorkspace);
        // Only the empty-workspace text when no input monitor is a member.
        for (const QString& text : ui->BoxTexts())
            EXPECT_TRUE(text.startsWith("The workspace is currently empty.")) << text.toStdString();
    }
}

} // namespace
