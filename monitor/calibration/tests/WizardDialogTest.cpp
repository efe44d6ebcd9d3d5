// The wizard's window: pages, buttons, the list, boxes and Finish, played by
// the scripted user.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include "Calibration/WizardDialog.h"
#include "CalibrationFixture.h"
#include "Profile/Profile.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace caltest;
using Orvik::Quorvane::Calibration::CCommentStore;
using Orvik::Quorvane::Calibration::CWizard;
using Orvik::Quorvane::Calibration::CWizardDialog;
using Orvik::Ui::Button;

// The wizard's window is played as a user would, and the results are read from the widgets, the
// inputs and the written files. Open() makes a CWizard over the fixture's inputs and a dialog over
// that wizard, both starting at the first page. A run goes from selecting inputs, through
// acquiring one or two points, to the summary and Finish, while load mode leaves out the
// acquiring. Boxes and the file dialog are answered from a script, so each answer is queued before
// the click that needs it. The input readings stay put unless a test feeds new ones.
class WizardDialog : public testing::Test {
protected:
    WizardDialog() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), scope(ui)
    {
        qvtest::Application();
        // The folder of this path is where the wizard looks for calibration files in load mode;
        // the configuration itself is never written here.
        Orvik::Profile::CProfile().TextSet(QString::fromLatin1(Orvik::Profile::Settings),
                                           QString::fromLatin1(Orvik::Profile::ConfigurationPath),
                                           folder.path() + QStringLiteral("/bench.qvc"));
    }

    // Starts a fresh wizard on the same inputs and the same comments, so calibrations applied by
    // an earlier run are still on the inputs.
    void Open()
    {
        wizard = std::make_unique<CWizard>(all, Unit::Celsius, comments, FixedTime);
        dialog = std::make_unique<CWizardDialog>(*wizard);
        dialog->show();
    }

    // The reference belongs to the current dialog and is void after the next Open().
    QListWidget& List() { return *dialog->SelectPage()->InputList(); }

    QStringList Listed()
    {
        QStringList texts;
        for (int row = 0; row < List().count(); ++row)
            texts << List().item(row)->text();
        return texts;
    }

    // Ticks an input by its alias, which has to be listed exactly once. The wizard may refuse the
    // tick with a box, so a test expecting that queues the answer first.
    void Check(const QString& alias)
    {
        const auto items = List().findItems(alias, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << alias.toStdString();
        items[0]->setCheckState(Qt::Checked);
    }

    // An empty title plays a user who cancels the file dialog.
    std::function<void(QDialog&)> Save(const QString& title) { return SaveStep(folder.path(), title); }

    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    CCommentStore comments;
    // Declared before the list because the thermocouple in it takes this input as its cold
    // junction. That use is what keeps it off the wizard's list.
    InputHandle junction = Kelvin(6, "Junction", 295.0);
    Inputs all{Kelvin(1, "Oven", 273.05), Kelvin(2, "Ref", 300.0), Voltmeter(3, "Volts"),
               Make<Impl::CThermocoupleK>(5, "Probe", true, junction), junction};
    // The wizard is built on the inputs and the comments, and the dialog on the wizard; this order
    // of members takes them down in reverse.
    std::unique_ptr<CWizard> wizard;
    std::unique_ptr<CWizardDialog> dialog;
};

TEST_F(WizardDialog, AOnePointRunWalksThePagesAndWritesTheFile)
{
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Calibration Wizard::Step One");
    // There is no page before the first, and nothing to finish yet, so Next is the only button.
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Next);
    // A cold junction is no input of its own.
    EXPECT_EQ(Listed(), QStringList({"Oven", "Ref", "Volts", "Probe"}));
    Check("Oven");
    // One of four listed inputs is ticked, so the box for all of them shows the state between.
    EXPECT_EQ(dialog->SelectPage()->SelectAllCheck()->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(dialog->NextButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->PageGet(), CWizardDialog::Gather);
    EXPECT_EQ(dialog->windowTitle(), "Step Two: Gather Calibration Information");
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back);
    EXPECT_EQ(dialog->GatherPage()->UnitsLabel()->text(), "Celsius");

    // Enter presses nothing, Acquire takes the typed value.
    QTest::keyClicks(dialog->GatherPage()->ManualEdit(), "0");
    // In a Qt dialog, Return can press a default button. Here it must neither acquire nor move on,
    // and the unchanged set of buttons shows that it did not.
    QTest::keyClick(dialog->GatherPage()->ManualEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back);
    QTest::mouseClick(dialog->GatherPage()->AcquireButton(), Qt::LeftButton);
    // Next appears once the reading has been taken, not when the value was typed.
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back | CWizard::Next);
    QTest::mouseClick(dialog->NextButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->PageGet(), CWizardDialog::Calibrate);
    EXPECT_EQ(dialog->windowTitle(), "Final Step: Calibration...");
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back | CWizard::Finish);
    // The reading is shown in the chosen units: 273.05 K less 273.15 is -0.1 °C.
    EXPECT_TRUE(dialog->CalibratePage()->SummaryEdit()->toPlainText().contains("   |-- Point 1 was -0.1\n"));

    ui->Dialog(Save(QStringLiteral("oven")));
    QTest::mouseClick(dialog->FinishButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The offset is in kelvin: 0 °C is 273.15 K, less the reading of 273.05 K.
    EXPECT_NEAR(Offset(*all[0]), 0.1, 1e-9);
    // The fields are the input's ID, the slope and the offset, separated by tabs, with the comment
    // after the semicolon.
    EXPECT_NE(FileRead(folder.path().toStdString() + "/oven.cal").find("1\t1.000000\t0.100000\t;"), std::string::npos);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join(" | ").toStdString();
}

TEST_F(WizardDialog, TwoPointsAreWalkedInsideTheSecondPage)
{
    Open();
    // The mode decides how many points the second page asks for, so it is chosen before leaving
    // the first.
    dialog->SelectPage()->TwoPointRadio()->click();
    Check("Oven");
    dialog->NextButton()->click();
    auto* gather = dialog->GatherPage();
    EXPECT_TRUE(gather->InstructionLabel()->text().startsWith("Calibration Point number 1\n\n"));
    EXPECT_EQ(gather->AcquiredLabel()->text(), "");
    gather->ManualEdit()->setText("0");
    gather->AcquireButton()->click();
    // The page shows what Acquire took.
    EXPECT_EQ(gather->AcquiredLabel()->text(),
              "Acquired at point 1 [Celsius]:\n   Reference (manual) = 0\n   [\"Oven\",1] = -0.1");
    EXPECT_FALSE(gather->AcquiredLabel()->isHidden());
    // With a second point still to come, Next changes the point and not the page.
    dialog->NextButton()->click();
    EXPECT_EQ(dialog->PageGet(), CWizardDialog::Gather);
    // PointGet counts from 0 while the texts count from 1, so this is the page headed point number
    // 2.
    EXPECT_EQ(gather->PointGet(), 1);
    EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back);
    EXPECT_EQ(gather->AcquiredLabel()->text(), "") << "nothing taken at point 2 yet";
    EXPECT_TRUE(gather->InstructionLabel()->text().contains(
        "Calibration Point number 2\n\nPlace the probes to be calibrated, together with the reference device, into a "
        "steady environment different from the first.\n\n"));
    // Back at point 1 shows point 0 again on the same page.
    dialog->BackButton()->click();
    EXPECT_EQ(dialog->PageGet(), CWizardDialog::Gather);
    EXPECT_EQ(gather->PointGet(), 0);
    EXPECT_TRUE(gather->AcquiredLabel()->text().startsWith("Acquired at point 1")) << "point 1 keeps its readings";
    dialog->NextButton()->click();
    // The same reading at both points is refused with a box; the page stays.
    gather->ManualEdit()->setText("100");
    gather->AcquireButton()->click();
    ui->Answer(Button::Ok);
    // The check comes with Next and not with Acquire, since it needs the readings of both points.
    dialog->NextButton()->click();
    EXPECT_EQ(ui->BoxTexts(), QStringList({"Input \"Oven\" reads the same at both points."}));
    EXPECT_EQ(dialog->PageGet(), CWizardDialog::Gather);
    EXPECT_EQ(gather->PointGet(), 1);
}

// The last page numbers the points as the page that took them: what was
// acquired at point N is the reading and the reference of point N there.
TEST_F(WizardDialog, TheSummaryNumbersThePointsAsTheyWereAcquired)
{
    Open();
    dialog->SelectPage()->TwoPointRadio()->click();
    Check("Oven");
    dialog->NextButton()->click();
    auto* gather = dialog->GatherPage();
    struct Point {
        double kelvin;     // the input's reading
        const char* typed; // the reference typed, in Celsius
    };
    // In Celsius the readings are -0.1 and about 99.85, different from each other and from both
    // references, so a swapped point or column would be noticed.
    const Point points[] = {{273.05, "0"}, {373.0, "100"}};
    QStringList acquired;
    for (const Point& point : points) {
        InputTest::Feed(*all[0], Unit::Kelvin, point.kelvin);
        gather->ManualEdit()->setText(QString::fromLatin1(point.typed));
        gather->AcquireButton()->click();
        // The label is kept before Next, because the page uses the same label for the next point.
        acquired << gather->AcquiredLabel()->text();
        // After the first point this leads to the second; after the second it opens the last page.
        dialog->NextButton()->click();
    }
    ASSERT_EQ(dialog->PageGet(), CWizardDialog::Calibrate);
    // The wizard ends its lines with a carriage return and a line feed, but a QPlainTextEdit gives
    // back plain line feeds, so the texts below are matched without the carriage return.
    const QString summary = dialog->CalibratePage()->SummaryEdit()->toPlainText();
    // "Acquired at point N [Celsius]:\n   Reference (manual) = R\n   [\"Oven\",1] = V"
    const QRegularExpression taken(QStringLiteral(
        "^Acquired at point (\\d+) \\[Celsius\\]:\n   Reference \\(manual\\) = (\\S+)\n   \\[\"Oven\",1\\] = (\\S+)$"));
    for (const QString& label : acquired) {
        const QRegularExpressionMatch match = taken.match(label);
        ASSERT_TRUE(match.hasMatch()) << label.toStdString();
        const QString point = match.captured(1);
        // For the first point this looks for "Point 1 was -0.1".
        EXPECT_TRUE(summary.contains(QStringLiteral("   |-- Point %1 was %2\n").arg(point, match.captured(3))))
            << label.toStdString() << "\n---\n"
            << summary.toStdString();
        // The references stand in a list of their own; for the first point the line is "1: 0". The
        // line feeds on both sides keep it from matching inside a longer line.
        EXPECT_TRUE(summary.contains(QStringLiteral("\n%1: %2\n").arg(point, match.captured(2))))
            << label.toStdString() << "\n---\n"
            << summary.toStdString();
    }
}

TEST_F(WizardDialog, TheListRefusesAndTheReferenceLeavesIt)
{
    Open();
    auto* select = dialog->SelectPage();
    // The tick below raises the refusal at once, so its answer has to be waiting already.
    ui->Answer(Button::Ok);
    Check("Volts");
    EXPECT_EQ(ui->BoxTexts(), QStringList({"That input can't be used because it's units aren't compatible with the "
                                           "currently selected ones"}));
    // The refusal also takes the tick away again, so the list and the wizard's chosen inputs
    // agree.
    EXPECT_EQ(List().findItems("Volts", Qt::MatchExactly)[0]->checkState(), Qt::Unchecked);
    EXPECT_TRUE(wizard->inputs.empty());

    select->UseReferenceCheck()->setChecked(true);
    ASSERT_TRUE(select->ReferenceCombo()->isEnabled());
    // The units are for typed references. A reference input brings its own value, so there is
    // nothing to choose, and the second page shows no units either.
    EXPECT_FALSE(select->UnitsCombo()->isEnabled());
    const int ref = select->ReferenceCombo()->findText("Ref");
    ASSERT_GE(ref, 0);
    // A cold junction is left out of the references as well as out of the list.
    EXPECT_EQ(select->ReferenceCombo()->findText("Junction"), -1);
    select->ReferenceCombo()->setCurrentIndex(ref);
    emit select->ReferenceCombo()->activated(ref);
    // The chosen reference leaves the list, so it cannot be calibrated against itself.
    EXPECT_EQ(Listed(), QStringList({"Oven", "Volts", "Probe"}));
    Check("Oven");
    dialog->NextButton()->click();
    EXPECT_FALSE(dialog->GatherPage()->ManualEdit()->isEnabled());
    EXPECT_EQ(dialog->GatherPage()->UnitsLabel()->text(), "");
    // No value was typed: Acquire reads the reference input instead.
    dialog->GatherPage()->AcquireButton()->click();
    dialog->NextButton()->click();
    ui->Dialog(Save(QString()));
    dialog->FinishButton()->click();
    // Cancelled file dialog: applied, no file.
    EXPECT_NEAR(Offset(*all[0]), 300.0 - 273.05, 1e-9);
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.cal"}).isEmpty());
    // The one box is the refusal of the voltmeter; cancelling the file dialog brings no message.
    EXPECT_EQ(ui->BoxTexts().size(), 1);
}

TEST_F(WizardDialog, LoadModeListsTheCalibrationFilesBesideTheConfiguration)
{
    const std::string base = folder.path().toStdString();
    // The first line gives the number of entries, and each entry is an ID, a slope and an offset.
    // The upper-case extension has to be found too.
    FileWrite(base + "/b.CAL", "1\n1 2 3 ;from b\n");
    FileWrite(base + "/a.cal", "1\n1 x 3\n");
    FileWrite(base + "/notes.txt", "");
    // A directory with the right ending is no calibration file, so it must not be listed, nor the
    // text file. Two names remain, sorted and without their extension.
    QDir(folder.path()).mkdir("dir.cal");
    Open();
    auto* select = dialog->SelectPage();
    EXPECT_TRUE(select->LoadRadio()->isEnabled());
    EXPECT_FALSE(select->FilesCombo()->isEnabled());
    ASSERT_EQ(select->FilesCombo()->count(), 2);
    EXPECT_EQ(select->FilesCombo()->itemText(0), "a");
    EXPECT_EQ(select->FilesCombo()->itemText(1), "b");
    select->LoadRadio()->click();
    EXPECT_TRUE(select->FilesCombo()->isEnabled());
    EXPECT_FALSE(select->UseReferenceCheck()->isEnabled());
    Check("Oven");
    // Loading needs no readings, so Next goes from the first page straight to the last.
    dialog->NextButton()->click();
    ASSERT_EQ(dialog->PageGet(), CWizardDialog::Calibrate);

    // Without a file; then a damaged one; then the good one.
    ui->Answer(Button::Ok);
    // Nothing has been chosen in the list of files yet. The wizard stays open after the refusal,
    // so the loop can go back and choose.
    dialog->FinishButton()->click();
    EXPECT_EQ(ui->BoxTexts().value(0), "Unable to load calibration because no file was selected.");
    // Index 0 is the damaged file and index 1 the good one. The answer queued for the good one is
    // not used, since it loads without a box.
    for (int index : {0, 1}) {
        dialog->BackButton()->click();
        EXPECT_EQ(dialog->PageGet(), CWizardDialog::Select);
        select->FilesCombo()->setCurrentIndex(index);
        emit select->FilesCombo()->activated(index);
        dialog->NextButton()->click();
        ui->Answer(Button::Ok);
        dialog->FinishButton()->click();
    }
    EXPECT_EQ(ui->BoxTexts().value(1), QString::fromStdString("Unable to load calibration: " + base +
                                                              "/a.cal: line 2: the slope \"x\" is not a number"));
    EXPECT_EQ(ui->BoxTexts().size(), 2);
    // Taken from the entry "1 2 3" of the good file. The damaged file before it has left nothing
    // behind that would disturb these values.
    EXPECT_EQ(Slope(*all[0]), 2.0);
    EXPECT_EQ(Offset(*all[0]), 3.0);
}

TEST_F(WizardDialog, TheManualReferenceMeansWhatTheUserTyped)
{
    // The user's decimal separator or a point, never a grouping separator;
    // a value beyond the unit's range is refused on the page.
    const struct {
        bool german;
        const char* typed;
        // Empty for a text that is refused; the refusal beside it is then the box expected.
        std::optional<double> celsius;
        const char* refusal;
    } cases[] = {
        {true, "25.125", 25.125, ""},
        {true, "25,125", 25.125, ""},
        {false, "25.125", 25.125, ""},
        {false, " -1.5 ", -1.5, ""},
        {false, "25,125", std::nullopt, "Please enter a number."},
        {true, "1.234,5", std::nullopt, "Please enter a number."},
        {false, "5000", std::nullopt, "The reference value is out of range."},
        {false, "-300", std::nullopt, "The reference value is out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.german ? "German " : "English ") + c.typed);
        // Made before the dialog opens and gone at the end of the round, so each row runs under
        // its own locale.
        LocaleUser user(c.german);
        // The skip leaves the whole test and not just this row. The first row is a German one, so
        // no row runs on a system without that locale.
        if (!user.Ready()) GTEST_SKIP() << "no German locale on this system";
        ui->Clear();
        Open();
        Check("Oven");
        dialog->NextButton()->click();
        dialog->GatherPage()->ManualEdit()->setText(c.typed);
        // Queued for refused rows alone, as an accepted value raises no box.
        if (!c.celsius) ui->Answer(Button::Ok);
        dialog->GatherPage()->AcquireButton()->click();
        if (!c.celsius) {
            EXPECT_EQ(ui->BoxTexts(), QStringList({c.refusal}));
            // Next is missing, so a refused value cannot be carried to the last page.
            EXPECT_EQ(dialog->ButtonsGet(), CWizard::Back) << "nothing acquired";
            continue;
        }
        EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join(" | ").toStdString();
        dialog->NextButton()->click();
        ui->Dialog(Save(QString()));
        dialog->FinishButton()->click();
        // 25.125 typed gives 298.275 K less 273.05 K, an offset of 25.225. The rows share one
        // input, and each new offset replaces the last one and is not added to it.
        EXPECT_NEAR(Offset(*all[0]), *c.celsius + 273.15 - 273.05, 1e-9);
    }
}

TEST_F(WizardDialog, AFileThatCannotBeWrittenIsToldAndTheCalibrationStays)
{
    Open();
    Check("Oven");
    dialog->NextButton()->click();
    // A comma is refused under a locale with a decimal point, and the page stays usable: the same
    // value with a point is then accepted.
    dialog->GatherPage()->ManualEdit()->setText("0,0");
    ui->Answer(Button::Ok);
    dialog->GatherPage()->AcquireButton()->click();
    EXPECT_EQ(ui->BoxTexts(), QStringList({"Please enter a number."})) << "the test's locale has '.'";
    dialog->GatherPage()->ManualEdit()->setText("0.0");
    dialog->GatherPage()->AcquireButton()->click();
    dialog->NextButton()->click();
    // The folder does not exist, so the file cannot be created, although the user did choose a
    // name.
    ui->Dialog(SaveStep(folder.path() + "/missing/folder", "oven"));
    ui->Answer(Button::Ok);
    dialog->FinishButton()->click();
    ASSERT_EQ(ui->BoxTexts().size(), 2);
    EXPECT_TRUE(ui->BoxTexts()[1].startsWith("Could not write the calibration file: "))
        << ui->BoxTexts()[1].toStdString();
    // The calibration is on the input whether or not the file could be written; a failed file does
    // not undo it.
    EXPECT_NEAR(Offset(*all[0]), 0.1, 1e-9);
    // The comment for input 1 is not kept when its file was not written.
    EXPECT_EQ(comments.Get(1), std::nullopt);
}

} // namespace
