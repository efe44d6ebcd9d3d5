/*
 * Works the options dialog as a user would, with no real file chooser or message box: answers are
 * queued on the inherited ui, the dialog's widgets are driven, and the outcome is read back from
 * the profile through settings. An answer has to be queued before the click, key or accept that
 * uses it.
 */
#include "Shell/OptionsDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ShellFixture.h"

namespace {

using namespace Orvik::Quorvane;

class OptionsDialogTest : public shelltest::ShellTest {
protected:
    // Built after the base class, so the temporary profile is already in place when this one is
    // made.
    Orvik::Profile::CProfile settings;
};

TEST_F(OptionsDialogTest, ShowsTheDefaultsAndOkWritesFiveValues)
{
    COptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Quorvane Monitor Options");
    EXPECT_EQ(dialog.LocationEdit()->text(), "Quorvane.qvc");
    EXPECT_TRUE(dialog.ReloadBox()->isChecked()) << "absent counts as on, as the start reads it";
    EXPECT_EQ(dialog.RecentEdit()->text(), "4");
    EXPECT_EQ(dialog.ThermocoupleEdit()->text(), "2");
    EXPECT_EQ(dialog.ThermistorEdit()->text(), "4");

    ui->File("/data/plant.qvc");
    dialog.BrowseButton()->click();
    EXPECT_EQ(dialog.LocationEdit()->text(), "/data/plant.qvc");
    EXPECT_EQ(ui->Requests().at(0).file.filter, "Quorvane Config Files (*.qvc)");

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.TextGet("Settings", "Configuration Path"), "/data/plant.qvc");
    // The fallback -1 differs from the expected value, so a key that was never written fails here.
    EXPECT_EQ(settings.IntegerGet("Settings", "Load Last Workspace", -1), 1);
    EXPECT_EQ(settings.IntegerGet("Settings", "MaxMRU", -1), 4);
    EXPECT_EQ(settings.IntegerGet("Settings", "Thermocouple Precision", -1), 2);
    EXPECT_EQ(settings.IntegerGet("Settings", "Thermistor Precision", -1), 4);
}

TEST_F(OptionsDialogTest, OutOfRangeIsRefusedAndCancelWritesNothing)
{
    struct Case {
        // A getter rather than a widget, because each round builds its own dialog after this table
        // exists.
        QLineEdit* (COptionsDialog::*edit)() const;
        const char* text;
    };
    // 16 is one above the 15 accepted further down, and "x" is no number at all.
    for (const Case& c : {Case{&COptionsDialog::RecentEdit, "16"}, Case{&COptionsDialog::RecentEdit, "-1"},
                          Case{&COptionsDialog::ThermocoupleEdit, "7"}, Case{&COptionsDialog::ThermistorEdit, "x"}}) {
        // Drops the previous round's boxes, so the count below is this round's alone.
        ui->Clear();
        ui->Answer(Orvik::Ui::Button::Ok);
        COptionsDialog dialog;
        (dialog.*c.edit)()->setText(c.text);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(ui->BoxTexts().size(), 1) << c.text;
    }
    COptionsDialog dialog;
    dialog.RecentEdit()->setText("15");
    dialog.reject();
    // The whole section is absent, so the four refused rounds above stored nothing either.
    EXPECT_FALSE(settings.Exists("Settings"));

    // The rejected dialog still holds "15", and accepting it now stores that with the box off as
    // 0.
    dialog.ReloadBox()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(settings.IntegerGet("Settings", "MaxMRU", -1), 15);
    EXPECT_EQ(settings.IntegerGet("Settings", "Load Last Workspace", -1), 0);
}

// A file chosen with "...", Enter takes the options, as it does before: the
// button just pressed does not keep Enter for itself.
TEST_F(OptionsDialogTest, EnterAfterChoosingAFilePressesOk)
{
    COptionsDialog dialog;
    dialog.show();
    ui->File("/data/plant.qvc");
    dialog.BrowseButton()->setFocus();
    QTest::keyClick(dialog.BrowseButton(), Qt::Key_Space); // pressed from the keyboard, as a click would
    // Stops here on failure, since Enter proves nothing unless Space has already chosen the file.
    ASSERT_EQ(dialog.LocationEdit()->text(), "/data/plant.qvc");
    QTest::keyClick(dialog.BrowseButton(), Qt::Key_Return);
    EXPECT_EQ(ui->Requests().size(), 1u) << "the file dialog is not opened again";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.TextGet("Settings", "Configuration Path"), "/data/plant.qvc");
}

} // namespace
