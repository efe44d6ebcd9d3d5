// The calibration as the workspace reaches it, and the commands on the
// acquisition engine with simulated inputs: the file in use saved and
// restored, the tree's node, the differential references through 32869.
#include <cmath>

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "../../workspace/tests/WorkspaceFixture.h"
#include "Calibration/DifferentialReferencesDialog.h"
#include "Calibration/WizardDialog.h"
#include "Calibration/WorkspaceCalibration.h"
#include "Workspace/WorkspaceView.h"
#include "qvtest/InputTestSupport.h"

namespace {

using namespace wstest;
using Orvik::Ui::Button;

// Each test starts with a rewritten configuration but no application, so a body calls
// StartCalibrated before it touches the frame, the view or an input. The helpers then write
// calibration and workspace files, and read back the state of the inputs, the tree and the saved
// files.
class WorkspaceCalibrationTest : public WorkspaceTest {
protected:
    WorkspaceCalibrationTest()
    {
        // The thermocouple reads against its cold junction, as in the demo.
        auto document = Configuration();
        document.inputs[0].reference = 2;
        document.Write(configuration);
    }
    ~WorkspaceCalibrationTest() override
    {
        // The application goes first, while the calibration factory is still set, and only then is
        // the factory emptied. The working directory belongs to the whole process, so it is put
        // back for the tests that follow.
        application.reset();
        CalibrationFactorySet({});
        std::filesystem::current_path(_working);
    }

    // The return type has to be void, because ASSERT_TRUE leaves the function by a plain return.
    void StartCalibrated()
    {
        application = std::make_unique<CApplication>(
            QStringList(), std::vector<TemplateRegistration>{
                               {TemplateAdd, false, CommandsConnect},
                               {Calibration::CalibrationRegister, false, Calibration::CommandsConnect},
                               {MemberTemplateAdd<InputMonitor>},
                           });
        ASSERT_TRUE(application->InitInstance());
    }

    // Needs a running application: the cast result is dereferenced unchecked, so the workspace bar
    // must already hold a CWorkspaceView.
    CWorkspaceView& View() const { return *dynamic_cast<CWorkspaceView*>(Frame().WorkspaceBarGet()->widget()); }
    QStringList CalibrationNodes() const
    {
        QStringList texts;
        for (int i = 0; i < View().CalibrationRootGet()->childCount(); ++i)
            texts << View().CalibrationRootGet()->child(i)->text(0);
        return texts;
    }

    /// A workspace file of no input records, one member and the calibration line.
    std::string WorkspaceWith(const std::string& calibration, const std::string& records = "", int count = 0)
    {
        // `count` is written as given and must equal the number of records in `records`.
        // `calibration` comes without quotes, since they are added here. The alarm file's line
        // follows the calibration's, which lets a test see whether reading went on past a bad
        // calibration.
        const std::string member = MemberWrite("m.qvi");
        return WorkspaceWrite("w.qvw", configuration + "\r\n" + std::to_string(count) + " Inputs\r\n" + records +
                                           "none\r\n1 Documents\r\n" + member + "\r\n\"" + calibration +
                                           "\"\r\n\"no_qvh_loaded\"\r\n\"" + FolderGet() + "/w.qva\"\r\n");
    }

    std::string CalWrite(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The coefficients are held lowest power first, offset then slope, while a line of the .cal
    // file gives slope before offset: "5 2 1" reads back as Slope(5) 2 and Offset(5) 1. Only the
    // first segment is looked at, and at() throws when there is none.
    static double Offset(std::uint16_t id) { return InputGet(id)->UserCalibrationGet().segments.at(0).second.at(0); }
    static double Slope(std::uint16_t id) { return InputGet(id)->UserCalibrationGet().segments.at(0).second.at(1); }

    // Read in binary so that searches for "\r\n" match the bytes on disk. A file that can't be
    // opened gives an empty string.
    static std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    // Taken while the fixture is constructed, before a test body can change the directory.
    std::filesystem::path _working = std::filesystem::current_path();
};

TEST_F(WorkspaceCalibrationTest, TheFileInUseIsSavedByPathAndRestored)
{
    StartCalibrated();
    const std::string cal = CalWrite(FolderGet() + "/cal/user.cal", "1\r\n5\t2.000000\t1.000000\t;kept\r\n");
    CWorkspaceDoc* workspace = Open(WorkspaceWith(cal));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(Slope(5), 2.0);
    EXPECT_EQ(Offset(5), 1.0);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "user.cal");
    EXPECT_EQ(CalibrationNodes(), QStringList{"user.cal"});
    EXPECT_EQ(workspace->CalibrationGet().FileInUseGet(), cal);
    ASSERT_TRUE(workspace->DoFileSave());
    // The quotes and line ends in the pattern pin a whole line, so a longer or shortened path
    // would not match.
    EXPECT_NE(FileText(FolderGet() + "/w.qvw").find("\r\n\"" + cal + "\"\r\n"), std::string::npos);

    // Delete on the node: identity calibrations, no node, and the next save
    // names no file.
    View().setCurrentItem(View().CalibrationRootGet()->child(0));
    View().DeletePress();
    EXPECT_EQ(Slope(5), 1.0);
    EXPECT_EQ(Offset(5), 0.0);
    EXPECT_TRUE(CalibrationNodes().isEmpty());
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    ASSERT_TRUE(workspace->DoFileSave());
    EXPECT_NE(FileText(FolderGet() + "/w.qvw").find("\r\n\"no_cal_loaded\"\r\n"), std::string::npos);
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join(" | ").toStdString();
}

TEST_F(WorkspaceCalibrationTest, ABareNameLiesBesideTheConfiguration)
{
    StartCalibrated();
    // Spaces and bare newlines here, tabs and CRLF in the test above: the reader has to take both
    // forms.
    CalWrite(FolderGet() + "/bare.cal", "1\n5 3 -1\n");
    QTemporaryDir elsewhere;
    // With the working directory moved to an empty folder, a lookup relative to it would find
    // nothing, so slope 3 can only come from the file beside the configuration.
    std::filesystem::current_path(elsewhere.path().toStdString());
    CWorkspaceDoc* workspace = Open(WorkspaceWith("bare.cal"));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(Slope(5), 3.0);
    EXPECT_EQ(Frame().CalibrationFileGet().toStdString(), FolderGet() + "/bare.cal");
    Trigger(Command::CloseWorkspace);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");

    // A file that is gone: nothing restored, nothing said.
    std::filesystem::remove(FolderGet() + "/bare.cal");
    workspace = Open(WorkspaceWith("bare.cal"));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(Slope(5), 1.0);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    EXPECT_TRUE(CalibrationNodes().isEmpty());
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join(" | ").toStdString();
}

TEST_F(WorkspaceCalibrationTest, ADamagedFileIsToldAndTheLaterLinesStillLoad)
{
    StartCalibrated();
    const std::string cal = CalWrite(FolderGet() + "/bad.cal", "2\n5 2 1\n3 x 0\n");
    // Queued before Open, because the box appears while the workspace is being read.
    ui->Answer(Button::Ok);
    CWorkspaceDoc* workspace = Open(WorkspaceWith(cal));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{QString::fromStdString("Serialize Exception: " + cal +
                                                                 ": line 3: the slope \"x\" is not a number")});
    EXPECT_EQ(Slope(5), 1.0) << "nothing of the file applied";
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    // The alarm line stands after the calibration line, so this call shows that reading continued
    // past the failure.
    EXPECT_EQ(CAlarms::calls.back(), "Load " + FolderGet() + "/w.qva");
}

TEST_F(WorkspaceCalibrationTest, TheReaderLeavesOutAProbeThatClosesARing)
{
    StartCalibrated();
    CDeviceAccess engine; // the same engine before and while the workspace loads
    xstl::handle<Orvik::IO::AInput> diff;
    CDeviceAccess::HybridDevice()->Orvik::Device::CInput::NodeGet(5, diff);
    // The volts input takes the differential as its reference: 5 taking 3 closes a ring.
    xstl::handle<Orvik::IO::AInput> volts;
    CDeviceAccess::HybridDevice()->Orvik::Device::CInput::NodeGet(3, volts);
    volts->ReferenceSet(diff);
    // The record asks for input 5 with the fixed temperature off, 25 as its value and 3 as the
    // probe. Only the probe is dropped: the reference ID becomes 0, while the flag and the 25
    // degrees are kept.
    CWorkspaceDoc* workspace = Open(WorkspaceWith("no_cal_loaded", "5\r\nDiff\r\n1\r\n0\r\n25\r\n3\r\n", 1));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(Differential().GetReferenceID(), 0);
    EXPECT_FALSE(Differential().IsUsingFixedRefTemp());
    EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);
    // Takes the reference back so that the two inputs are no longer linked when the handles and
    // the engine access go.
    volts->ReferenceSet(xstl::handle<Orvik::IO::AInput>());
}

TEST_F(WorkspaceCalibrationTest, ACalibrationOnTheRunningEngineIsSavedWithTheWorkspaceAndRestored)
{
    StartCalibrated();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(InputGet(1)->Available(), 30000);
    // Read without the user calibration, so it can be compared with the offset the wizard is about
    // to compute.
    const double reading = InputGet(1)->Get(Orvik::Unit::UserUncalibrated).first;

    // 32801: a one-point run on the thermocouple at 25 °C, saved as oven.cal.
    ui->Dialog([](QDialog& shown) {
        auto& wizard = dynamic_cast<Calibration::CWizardDialog&>(shown);
        auto* list = wizard.SelectPage()->InputList();
        // A failure here leaves only the lambda, not the test.
        ASSERT_EQ(list->item(0)->text(), "Oven");
        list->item(0)->setCheckState(Qt::Checked);
        wizard.NextButton()->click();
        wizard.GatherPage()->ManualEdit()->setText("25");
        wizard.GatherPage()->AcquireButton()->click();
        wizard.NextButton()->click();
        wizard.FinishButton()->click();
    });
    // The dialog handler and the name are both set up before Trigger, which runs the wizard
    // through to its end.
    NewDocumentAnswer("oven");
    Trigger(Command::CalibrationWizard);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join(" | ").toStdString();
    const std::string cal = FolderGet() + "/oven.cal";
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "oven.cal");
    EXPECT_EQ(CalibrationNodes(), QStringList{"oven.cal"});
    const double offset = Offset(1);
    // One point fixes only the offset and leaves the slope at 1. The 25 °C entered is 298.15 K, so
    // a raw reading of 296.15 would give an offset of 2.
    EXPECT_NEAR(offset, 298.15 - reading, 0.5) << "the reading moves a little between the two";
    EXPECT_NE(FileText(cal).find("\tOven\tT0: 25\t\r\n"), std::string::npos);

    // 32869: the differential at a fixed 25 °C.
    ui->Dialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<Calibration::CDifferentialReferencesDialog&>(shown);
        dialog.ThermocoupleList()->setCurrentRow(0);
        dialog.TemperatureRadio()->click();
        dialog.TemperatureEdit()->setText("25");
        dialog.OkButton()->click();
    });
    Trigger(Command::DifferentialReferences);
    EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);

    // Closed (the engine goes with it) and opened again: both restored.
    const std::string path = workspace->PathNameGet().toStdString();
    // The path was copied beforehand because the workspace is not to be used after it closes.
    Trigger(Command::CloseWorkspace);
    // No user of the engine is left, so the values checked after reopening must come from the
    // files and not from memory.
    EXPECT_EQ(CDeviceAccess::UseCount(), 0);
    const std::string saved = FileText(path);
    // The flag for the fixed temperature is now 1, followed by 25 and by 0 for no probe.
    EXPECT_NE(saved.find("\r\n5\r\nDiff\r\n1\r\n1\r\n25\r\n0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n\"" + cal + "\"\r\n"), std::string::npos);
    workspace = Open(path);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(Slope(1), 1.0);
    // The offset has passed through the text of the .cal file, hence a small tolerance instead of
    // equality.
    EXPECT_NEAR(Offset(1), offset, 1e-6);
    EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "oven.cal");
}

// The wizard's name box cancelled at Finish: the new calibration stays
// applied with no file written. The status bar says so, and the workspace
// names no file for it: the file loaded before is not the calibration in
// effect, and opened again the workspace restores none rather than that one.
TEST_F(WorkspaceCalibrationTest, ACalibrationLeftWithoutAFileIsShownUnsavedAndNamesNoFile)
{
    StartCalibrated();
    const std::string cal = CalWrite(FolderGet() + "/user.cal", "1\r\n1\t1.000000\t1.100000\t;kept\r\n");
    CWorkspaceDoc* workspace = Open(WorkspaceWith(cal));
    ASSERT_NE(workspace, nullptr);
    // Asserted, because the later checks mean something only if the old file's offset was in
    // effect first.
    ASSERT_EQ(Offset(1), 1.1);
    ASSERT_EQ(Frame().PaneTextGet(Pane::Calibration), "user.cal");
    QTRY_VERIFY_WITH_TIMEOUT(InputGet(1)->Available(), 30000);

    ui->Dialog([](QDialog& shown) {
        auto& wizard = dynamic_cast<Calibration::CWizardDialog&>(shown);
        wizard.SelectPage()->InputList()->item(0)->setCheckState(Qt::Checked);
        wizard.NextButton()->click();
        wizard.GatherPage()->ManualEdit()->setText("40");
        wizard.GatherPage()->AcquireButton()->click();
        wizard.NextButton()->click();
        wizard.FinishButton()->click();
    });
    // A null name stands for the cancelled box.
    NewDocumentAnswer(QString());
    Trigger(Command::CalibrationWizard);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join(" | ").toStdString();
    // The run at 40 °C gives 313.15 less the raw reading; a difference above 1 from the old 1.1
    // shows that the offset was replaced.
    EXPECT_GT(std::abs(Offset(1) - 1.1), 1.0) << "the new calibration is applied";
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "Unsaved calibration");
    EXPECT_TRUE(CalibrationNodes().isEmpty());
    EXPECT_EQ(workspace->CalibrationGet().FileInUseGet(), "");
    ASSERT_TRUE(workspace->DoFileSave());
    EXPECT_NE(FileText(FolderGet() + "/w.qvw").find("\r\n\"no_cal_loaded\"\r\n"), std::string::npos);

    // Closed (the calibration goes with the engine) and opened again.
    Trigger(Command::CloseWorkspace);
    workspace = Open(FolderGet() + "/w.qvw");
    ASSERT_NE(workspace, nullptr);
    // user.cal is still on disk with its 1.1, so an offset of 0 shows that it was not picked up
    // again.
    EXPECT_EQ(Offset(1), 0.0);
    EXPECT_EQ(Slope(1), 1.0);
    EXPECT_EQ(Frame().PaneTextGet(Pane::Calibration), "No .cal loaded");
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join(" | ").toStdString();
}

} // namespace
