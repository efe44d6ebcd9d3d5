// The differential references dialog: what it shows, what OK refuses and
// applies, and Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "Calibration/DifferentialReferencesDialog.h"
#include "CalibrationFixture.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace caltest;
using Orvik::Quorvane::Calibration::CDifferentialReferences;
using Orvik::Quorvane::Calibration::CDifferentialReferencesDialog;
using Orvik::Ui::Button;

// The dialog is worked through its own widgets, and the two differential thermocouples are read
// afterwards to see what reached them. Open() builds a CDifferentialReferences over the inputs and
// a dialog on top of it, so edits collect there and touch the inputs only when OK accepts them.
// The two thermocouples start in opposite states, one on a fixed temperature and one on a probe,
// which lets both halves of the dialog be seen by changing the row. Message boxes go to the
// scripted user, whose answer is queued before the click that raises the box.
class DifferentialReferences : public testing::Test {
protected:
    // The scope is built from ui, so ui has to stay declared before it. The inputs are made by
    // their member initializers, which is why the body can already configure them.
    DifferentialReferences() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), scope(ui)
    {
        // Qt allows no widget without an application object, so this comes before any test opens a
        // dialog.
        qvtest::Application();
        first->DefUnitsSet(Unit::Fahrenheit);
        // The second thermocouple leaves its fixed temperature and follows input 2. The first is
        // left on a fixed 0 °C with reference ID 0, meaning no probe.
        second->UseFixedRefTemp(false);
        second->SetRefProbe(probe);
        // A unit that is not a temperature makes the dialog fall back to °C for this row.
        second->DefUnitsSet(Unit::Millivolts);
    }

    // Each call starts a new edit from the inputs as they stand. Tests call it again after an OK,
    // or after changing the input list, to see the new state.
    void Open()
    {
        values = std::make_unique<CDifferentialReferences>(all);
        dialog = std::make_unique<CDifferentialReferencesDialog>(*values);
        dialog->show();
    }

    // Plays a user's choice in the reference list. The assertion leaves only this helper, so a
    // test carries on after a missing entry, with the failure recorded.
    void Choose(const QString& reference)
    {
        const int row = dialog->ReferenceCombo()->findText(reference);
        ASSERT_GE(row, 0) << reference.toStdString();
        dialog->ReferenceCombo()->setCurrentIndex(row);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit dialog->ReferenceCombo()->activated(row);
    }

    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    // Declared ahead of the list because the list copies these handles. Keeping them as members
    // also lets a test read a thermocouple after the list has been replaced.
    InputHandle probe = Kelvin(2, "Probe", 295.0);
    xstl::handle<Impl::CDifferentialThermocoupleK> first = Differential(5, "First", 4.5);
    xstl::handle<Impl::CDifferentialThermocoupleK> second = Differential(8, "Second", 1.0);
    // The IDs differ from the positions on purpose of the checks: row 0 of the dialog is input 5
    // and row 1 is input 8, since the other three inputs are not differential.
    Inputs all{Voltmeter(1, "Volts"), probe, first, Humidity(4, "Damp", 50.0), second};
    std::unique_ptr<CDifferentialReferences> values;
    // Declared after the values it was built on, so it is destroyed before them.
    std::unique_ptr<CDifferentialReferencesDialog> dialog;
};

// Row 0 is current as soon as the dialog opens, so the first group of checks describes the first
// thermocouple without choosing a row.
TEST_F(DifferentialReferences, ShowsEachThermocoupleInItsUnits)
{
    Open();
    ASSERT_EQ(dialog->ThermocoupleList()->count(), 2);
    // Candidates: no differential, and only what reads °C.
    ASSERT_EQ(dialog->ReferenceCombo()->count(), 1);
    EXPECT_EQ(dialog->ReferenceCombo()->itemText(0), "Probe");
    EXPECT_EQ(dialog->UnitsLabel()->text(), "°F");
    EXPECT_TRUE(dialog->TemperatureRadio()->isChecked());
    // A thermocouple on a fixed temperature has no probe to show: the list of references stays
    // without a choice and disabled until the probe button is clicked.
    EXPECT_EQ(dialog->ReferenceCombo()->currentIndex(), -1);
    EXPECT_FALSE(dialog->ReferenceCombo()->isEnabled());

    dialog->ThermocoupleList()->setCurrentRow(1);
    EXPECT_EQ(dialog->UnitsLabel()->text(), "°C") << "millivolts are no temperature";
    EXPECT_TRUE(dialog->ProbeRadio()->isChecked());
    EXPECT_EQ(dialog->ReferenceCombo()->currentText(), "Probe");
    // The first one's edited reference shows when it comes back.
    dialog->ThermocoupleList()->setCurrentRow(0);
    // The click comes before the choice because it moves this row from the fixed temperature to a
    // probe. Both edits then have to survive the change to row 1 and back, with no OK in between.
    dialog->ProbeRadio()->click();
    Choose("Probe");
    dialog->ThermocoupleList()->setCurrentRow(1);
    dialog->ThermocoupleList()->setCurrentRow(0);
    EXPECT_EQ(dialog->ReferenceCombo()->currentText(), "Probe");
    EXPECT_TRUE(dialog->ProbeRadio()->isChecked());
}

// Each row keeps its own typed temperature, so one OK applies 25 to the first and 7.5 to the
// second, each in the units its row shows.
TEST_F(DifferentialReferences, OkAppliesATypedTemperature)
{
    Open();
    dialog->TemperatureEdit()->clear();
    // A lone minus sign is not yet a number. It must be accepted while typing, or nobody could
    // enter a negative temperature without a box.
    QTest::keyClicks(dialog->TemperatureEdit(), "-");
    QTest::keyClicks(dialog->TemperatureEdit(), "25");
    // Replaces the typed -25, so the value that counts is the text left in the field when the row
    // changes.
    dialog->TemperatureEdit()->setText("25");
    dialog->ThermocoupleList()->setCurrentRow(1);
    dialog->TemperatureRadio()->click();
    dialog->TemperatureEdit()->setText("7.5");
    dialog->OkButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << "typing '-' shows nothing";
    // The 25 was typed in a °F row, so it means 25 °F, about -3.9 °C, and not 25 °C.
    EXPECT_NEAR(first->GetFixedRefTemp(Unit::Fahrenheit), 25.0, 1e-9);
    EXPECT_TRUE(first->IsUsingFixedRefTemp());
    EXPECT_NEAR(second->GetFixedRefTemp(Unit::Celsius), 7.5, 1e-12);
    EXPECT_TRUE(second->IsUsingFixedRefTemp());
    // Going over to a fixed temperature only stops the use of the probe; the thermocouple still
    // remembers input 2.
    EXPECT_EQ(second->GetReferenceID(), 2);
}

TEST_F(DifferentialReferences, ATypedTemperatureMeansWhatTheUserTyped)
{
    // In a German locale a point is a decimal point too, never a grouping
    // separator: "25.125" is 25.125, not 25125.
    LocaleUser german(true);
    // Without the locale the comma and point cases would prove nothing, so the test is skipped and
    // does not fail.
    if (!german.Ready()) GTEST_SKIP() << "no German locale on this system";
    Open();
    // This belongs to the first row, in °F, and is read with the comma as decimal separator: 7.5.
    dialog->TemperatureEdit()->setText("7,5");
    dialog->ThermocoupleList()->setCurrentRow(1);
    dialog->TemperatureRadio()->click();
    dialog->TemperatureEdit()->setText("25.125");
    dialog->OkButton()->click();
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join(" | ").toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_NEAR(first->GetFixedRefTemp(Unit::Fahrenheit), 7.5, 1e-9);
    EXPECT_NEAR(second->GetFixedRefTemp(Unit::Celsius), 25.125, 1e-9);
    // Shown again with the user's separator.
    Open();
    dialog->ThermocoupleList()->setCurrentRow(1);
    EXPECT_EQ(dialog->TemperatureEdit()->text(), "25,125");
}

// A refused OK has to leave the dialog open and both thermocouples as they were, even when only
// one of the rows is wrong.
TEST_F(DifferentialReferences, OkRefusesWhatTheInputsCannotTake)
{
    // 7 reads °C and takes 5 as its reference: 5 taking 7 closes a ring.
    auto chained = Make<Impl::CThermocoupleK>(7, "Chained", true, first);
    // The new input must be in the list before Open(). It is no differential and reads °C, so it
    // is offered as a reference although it depends on input 5 itself.
    all.push_back(chained);
    struct Case {
        const char* what;
        std::function<void(CDifferentialReferencesDialog&)> edit;
        QString refusal;
    };
    // Each edit starts at row 0, the first thermocouple, unless it changes the row. The second
    // case does so, and its -300 is read as °C, below absolute zero at -273.15.
    const Case cases[] = {
        {"no number", [](auto& d) { d.TemperatureEdit()->setText("abc"); }, "Please enter a number."},
        {"below absolute zero",
         [](auto& d) {
             d.ThermocoupleList()->setCurrentRow(1);
             d.TemperatureRadio()->click();
             d.TemperatureEdit()->setText("-300");
         },
         "The reference temperature of Second is out of range."},
        {"a ring",
         [this](auto& d) {
             d.ProbeRadio()->click();
             Choose("Chained");
         },
         "Reference cycle: inputs 5, 7.  Choose another reference probe."},
    };
    // All cases work on the same inputs, so a case that let something through would also spoil the
    // starting state of those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the record of boxes, so the comparison below sees just the one box of this case.
        ui->Clear();
        Open();
        c.edit(*dialog);
        ui->Answer(Button::Ok);
        dialog->OkButton()->click();
        EXPECT_EQ(ui->BoxTexts(), QStringList({c.refusal}));
        EXPECT_TRUE(dialog->isVisible());
        // ID 0 stands for no reference probe, so input 5 has not taken input 7.
        EXPECT_EQ(first->GetReferenceID(), 0);
        EXPECT_TRUE(first->IsUsingFixedRefTemp());
        EXPECT_NEAR(first->GetFixedRefTemp(Unit::Celsius), 0.0, 1e-12);
        EXPECT_NEAR(second->GetFixedRefTemp(Unit::Celsius), 0.0, 1e-12);
        EXPECT_FALSE(second->IsUsingFixedRefTemp());
    }
    // A chain is fine: the second takes the thermocouple that takes the first.
    ui->Clear();
    Open();
    // The second already follows a probe, so its reference list is enabled without a click. The
    // result is 8 taking 7 taking 5, and it ends there because 5 is on its fixed temperature.
    dialog->ThermocoupleList()->setCurrentRow(1);
    Choose("Chained");
    dialog->OkButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(second->GetReferenceID(), 7);
}

TEST_F(DifferentialReferences, CancelAndNoThermocoupleChangeNothing)
{
    Open();
    // Both kinds of edit are made before the dialog is rejected, so neither the temperature nor
    // the probe may leak through.
    dialog->TemperatureEdit()->setText("40");
    dialog->ProbeRadio()->click();
    Choose("Probe");
    dialog->reject();
    EXPECT_TRUE(first->IsUsingFixedRefTemp());
    EXPECT_EQ(first->GetReferenceID(), 0);
    EXPECT_NEAR(first->GetFixedRefTemp(Unit::Celsius), 0.0, 1e-12);

    // A list without a differential thermocouple leaves the dialog nothing to edit; OK must still
    // close it normally.
    all = {Voltmeter(1, "Volts"), probe};
    Open();
    EXPECT_EQ(dialog->ThermocoupleList()->count(), 0);
    // The element type is spelled out because the controls are pointers to different classes, from
    // which no common type could be deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{dialog->ThermocoupleList(), dialog->ProbeRadio(), dialog->TemperatureRadio(),
                                         dialog->ReferenceCombo(), dialog->TemperatureEdit()})
        EXPECT_FALSE(control->isEnabled());
    dialog->OkButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

} // namespace
