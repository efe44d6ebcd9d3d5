/*
 * Drives the input, hardware and output dialogs of the configuration editor through their
 * controls, without showing them. Each test builds a dialog object on the fixture's configuration,
 * puts a widget on top of it, types or selects as a user would, and then reads the prompt, the
 * state of OK and the configuration. Nothing may reach the configuration until accept() succeeds,
 * so the refusal tests compare its record counts before the valid store. The dialog object is
 * declared before its widget and so outlives it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Admin/ConfigDialogWidgets.h"
#include "AdminModelFixture.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Config::CManager;

class DialogWidgetsTest : public testing::Test {
protected:
    DialogWidgetsTest()
    {
        // A QWidget can only be created once the application object exists, which is why the
        // parent is made in the body and not by a member initializer.
        qvtest::Application();
        parent = std::make_unique<QWidget>();
        // Device 0 joins the bench's devices 1 and 3, so the ids 0, 1 and 3 are taken and 2 is the
        // first free one.
        configuration.hardware.push_back(admintest::Device(0, 0));
    }

    /// Replaces the text as a user does (select all, type).
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        // keyClicks with an empty text sends no key and would leave the selected text standing, so
        // clearing needs a key of its own.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    CManager configuration = admintest::Bench();
    std::unique_ptr<QWidget> parent;
};

TEST_F(DialogWidgetsTest, InputDialogShowsTheFormulaAndRefusesWithPrompts)
{
    CConfigInputDialog dialog(configuration);
    CConfigInputDialogWidget widget(dialog, parent.get());
    EXPECT_EQ(widget.windowTitle(), "Configuration::Input Settings");
    // Coefficients stand with the highest power first: "1 0 " is 1 times x plus 0.
    EXPECT_EQ(widget.EquationEdit()->text(), "1 0 ");
    EXPECT_EQ(widget.FormulaEdit()->text(), "C(x) = 1x^1 + 0");
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    EXPECT_EQ(widget.TypeBox()->currentText(), "Volt Meter");
    widget.LogarithmicBox()->setChecked(true);
    EXPECT_EQ(widget.FormulaEdit()->text(), "C(x) = 1ln (x)^1 + 0");
    widget.LogarithmicBox()->setChecked(false);

    struct Case {
        QString equation;
        QString formula;
    };
    // Reading stops at the first word that is no number, so "3 abc 4" keeps just the 3, yet "2,5"
    // is refused as a whole and not taken as 2. Three numbers give a square: "3 2 1" is 3x^2 +
    // 2x^1 + 1.
    for (const Case& c :
         {Case{"2.5", "C(x) = 2.5"}, Case{"3 abc 4", "C(x) = 3"}, Case{"3 2 1", "C(x) = 3x^2 + 2x^1 + 1"},
          Case{"", "<Invalid>"}, Case{"2,5", "<Invalid>"}, Case{"nan", "<Invalid>"}}) {
        SCOPED_TRACE(c.equation.toStdString());
        Type(widget.EquationEdit(), c.equation);
        EXPECT_EQ(widget.FormulaEdit()->text(), c.formula);
        EXPECT_EQ(widget.OkButton()->isEnabled(), c.formula != "<Invalid>");
    }
    // The last case left the equation invalid, which would keep OK off through the field checks
    // below. The 2.5 is also the coefficient expected in the stored input at the end.
    Type(widget.EquationEdit(), "2.5");

    struct Field {
        QLineEdit* edit;
        QString text;
        QString prompt;
    };
    // Stays in force to the end of the test, so the refusals below and the final store all run
    // under a decimal-comma locale; "1.234,5" must be refused even there.
    qvtest::CommaLocaleScope comma;
    // Ids and the other whole numbers end at 65535, so 65536 is the first value too large. An
    // input id also excludes 0, and a gain of 0 gets the same prompt as a text that is no number.
    for (const Field& f :
         {Field{widget.IdEdit(), "0", PromptInputId}, Field{widget.IdEdit(), "65536", PromptInputId},
          Field{widget.ConnectionEdit(), "65536", PromptUnsigned16},
          Field{widget.ChannelEdit(), "-1", PromptUnsigned16}, Field{widget.ReferenceEdit(), "70000", PromptUnsigned16},
          Field{widget.GainEdit(), "x", PromptNumber}, Field{widget.GainEdit(), "0", PromptNumber},
          Field{widget.GainEdit(), "1.234,5", PromptNumber}}) {
        SCOPED_TRACE(f.text.toStdString());
        // The valid text is put back after each case, so one bad field at a time is tested and its
        // prompt cannot come from an earlier case.
        const QString before = f.edit->text();
        Type(f.edit, f.text);
        EXPECT_FALSE(widget.OkButton()->isEnabled());
        EXPECT_EQ(widget.PromptLabel()->text(), f.prompt);
        // Called directly, past the disabled button, to show that accept() itself refuses. Since a
        // fresh QDialog already has the result Rejected, the unchanged input count is the stronger
        // evidence.
        widget.accept();
        EXPECT_EQ(widget.result(), QDialog::Rejected);
        EXPECT_EQ(configuration.inputs.size(), 2u) << "nothing stored";
        Type(f.edit, before);
        EXPECT_TRUE(widget.OkButton()->isEnabled());
        EXPECT_EQ(widget.PromptLabel()->text(), "");
    }
    // A signal reads an on/off line, which the simulated converter has not:
    // OK stays off until it is wired to the parallel DIO.
    widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findData(4));
    EXPECT_FALSE(widget.OkButton()->isEnabled());
    EXPECT_EQ(widget.PromptLabel()->text(), "Device 0, a Simulator, cannot deliver what an input of this type reads; "
                                            "a Parallel DIO can: set Connection to 3.");
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Rejected);
    EXPECT_EQ(configuration.inputs.size(), 2u) << "nothing stored";
    Type(widget.ConnectionEdit(), "3");
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    ASSERT_EQ(configuration.inputs.size(), 3u);
    EXPECT_EQ(configuration.inputs.back().implementation, 4);
    EXPECT_EQ(configuration.inputs.back().connection, 3);
    EXPECT_EQ(configuration.inputs.back().calibration.segments.front().second, std::vector<double>{2.5});
    // Storing touches two places: the input's own record and the device's block, which gains a
    // digital input under 1, the id the form proposed.
    EXPECT_EQ(configuration.hardware.front().block.digitalInputs.count(1), 1u);
}

// A thermocouple's form says what its reference is for and offers the inputs
// that can serve; OK stays off until one is chosen, from the list as a user
// does (which writes its id) or typed. The form proposes a free id, and the
// name it goes by while it has none.
TEST_F(DialogWidgetsTest, AThermocoupleIsOfferedItsColdJunctionAndNamed)
{
    Orvik::Config::Node::CInput junction = admintest::Input(1, 3, 0);
    junction.name = "Cold junction";
    configuration.inputs.push_back(junction);
    // The block's entries are keyed by input id, so the added input 1 gets its entry in device 0,
    // the last one in the list.
    configuration.hardware.back().block.analogInputs[1] = {0, 0, 0.0, 0.0};
    CConfigInputDialog dialog(configuration);
    CConfigInputDialogWidget widget(dialog, parent.get());
    // Inputs 1, 10 and 12 exist, which makes 2 the lowest free id from 1 upwards.
    EXPECT_EQ(widget.IdEdit()->text(), "2");
    EXPECT_EQ(widget.NameEdit()->placeholderText(), "Input 2");
    // isHidden() tells whether the label itself was hidden; isVisible() would be false for every
    // child here, because the dialog is never shown.
    EXPECT_TRUE(widget.ReferenceHintLabel()->isHidden()) << "a voltmeter uses no reference";

    widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findData(8));
    EXPECT_FALSE(widget.OkButton()->isEnabled());
    EXPECT_EQ(widget.PromptLabel()->text(),
              "A thermocouple needs its reference input, the one that reads its cold junction: choose it under "
              "Reference.");
    EXPECT_FALSE(widget.ReferenceHintLabel()->isHidden());
    QStringList offered;
    for (int i = 0; i < widget.ReferenceBox()->count(); ++i)
        offered << widget.ReferenceBox()->itemText(i);
    // Input 10 has no name and is listed under the substitute "Input 10"; the bench's third input,
    // 12, is not offered.
    EXPECT_EQ(offered, (QStringList{"1  Cold junction (Solid State)", "10  Input 10 (ThermocoupleK)"}));
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Rejected);

    // A key press makes the combo box report a user's choice, which setCurrentIndex would not do
    // in the same way. Down takes the first entry, input 1.
    QTest::keyClick(widget.ReferenceBox(), Qt::Key_Down);
    EXPECT_EQ(widget.ReferenceEdit()->text(), "1");
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    EXPECT_EQ(widget.ReferenceHintLabel()->text(),
              "A thermocouple reads its cold junction's temperature from its reference input.\nInput 1: Cold junction "
              "(Solid State).");
    Type(widget.NameEdit(), "Oven");
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    EXPECT_EQ(configuration.inputs.back().name, "Oven");
    EXPECT_EQ(configuration.inputs.back().reference, 1);
}

TEST_F(DialogWidgetsTest, OpeningTheEquationIsNoEdit)
{
    using Orvik::IO::CCalibration;
    // Two segments, of which the equation box shows just the first. Rebuilding the calibration
    // from that text would lose the segment starting at 30, and the comparison at the end would
    // fail.
    const CCalibration calibration(CCalibration::Segments{{0.0, {0.1}}, {30.0, {1.0, 0.5}}}, true);
    configuration.inputs[1].calibration = calibration;
    configuration.inputs[1].implementation = 2;
    CConfigInputDialog dialog(configuration, 10);
    CConfigInputDialogWidget widget(dialog, parent.get());
    // The box shows 20 decimals, enough to reveal that the double nearest to 0.1 lies slightly
    // above it.
    EXPECT_EQ(widget.EquationEdit()->text(), "0.10000000000000000555 ");
    EXPECT_TRUE(widget.LogarithmicBox()->isChecked());
    EXPECT_EQ(widget.TypeBox()->currentText(), "Thermistor");
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    EXPECT_EQ(configuration.inputs[1].calibration, calibration);
}

TEST_F(DialogWidgetsTest, HardwareDialogKeepsOkOffForTakenIds)
{
    // A null parent is refused by an exception. The temporary dialog object lives until the end of
    // the full expression, so the reference stays valid during the constructor call.
    EXPECT_THROW(CConfigHardwareDialogWidget(*std::make_unique<CConfigHardwareDialog>(configuration), nullptr),
                 std::invalid_argument);
    CConfigHardwareDialog dialog(configuration);
    CConfigHardwareDialogWidget widget(dialog, parent.get());
    EXPECT_EQ(widget.windowTitle(), "Configuration::Hardware Settings");
    EXPECT_EQ(widget.IdEdit()->text(), "2");
    EXPECT_EQ(widget.TypeBox()->currentText(), "Simulator");
    EXPECT_EQ(widget.TypeBox()->count(), 7);
    Type(widget.IdEdit(), "1");
    EXPECT_FALSE(widget.OkButton()->isEnabled());
    EXPECT_EQ(widget.PromptLabel()->text(), "Another device has this id.");
    EXPECT_EQ(widget.IdEdit()->text(), "1") << "the box is not rewritten";
    // Typed without selecting first, so the 2 is appended to the refused 1 and the id becomes 12,
    // which is free.
    QTest::keyClicks(widget.IdEdit(), "2");
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    widget.accept();
    ASSERT_EQ(configuration.hardware.size(), 4u);
    EXPECT_EQ(configuration.hardware.back().block.id, 12);
}

// Unlike inputs, outputs may have the id 0. The form proposes it here, and the test stores it
// unchanged after a connection to the missing device 9 has been refused and replaced by device 0.
TEST_F(DialogWidgetsTest, OutputDialogTakesIdZero)
{
    CConfigOutputDialog dialog(configuration);
    CConfigOutputDialogWidget widget(dialog, parent.get());
    EXPECT_EQ(widget.windowTitle(), "Configuration::Output Settings");
    EXPECT_EQ(widget.TypeBox()->itemText(0), "Negative Logic");
    EXPECT_EQ(widget.TypeBox()->currentText(), "Percent");
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    Type(widget.ConnectionEdit(), "9");
    EXPECT_EQ(widget.PromptLabel()->text(), PromptNoDevice);
    Type(widget.ConnectionEdit(), "0");
    widget.accept();
    ASSERT_EQ(configuration.outputs.size(), 2u);
    EXPECT_EQ(configuration.outputs.back().id, 0);
}

} // namespace
