// The settings editor: what it reads from the profiles, what OK writes back,
// the port and address rules, the report, and the program's arguments.
#include "Settings/SettingsDialog.h"

#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Profile/Profile.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/HelpCheck.h"
#include "qvtest/QtApplication.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/ProgramSignals.h"
#include "qvtest/ToolProgramCheck.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Settings;
using Orvik::Profile::CProfile;
using Orvik::Ui::Button;

// Members are built in declaration order and torn down in reverse, before which the constructor
// body has not yet run: the temporary profile comes first, then the scripted answers and their
// scope, and last the two profile objects. Each test gets a new set, so no stored value or queued
// answer carries over to the next.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { qvtest::Application(); }

    /// Gives the monitor's profile its "Settings" group (and the viewer's
    /// "Default Units"), so values are read and written.
    void Groups()
    {
        // A fatal assertion in a helper leaves only the helper, so a failure here is recorded
        // while the calling test runs on. No port, unit code or address is stored, and later tests
        // rely on those keys being absent.
        ASSERT_TRUE(monitor.TextSet("Settings", "Configuration Path", "/data/plant.qvc"));
        ASSERT_TRUE(viewer.IntegerSet("Default Units", "Y_axis", 1));
    }

    /// OK answered Yes (or `answer`); the dialog must have closed.
    void Ok(CSettingsDialog& dialog, Button answer = Button::Yes)
    {
        // The answer is queued before the click because the question is asked while the click is
        // being handled. Accepted is expected for No as well, so the result tells that the dialog
        // closed, not that anything was written.
        ui->Answer(answer);
        dialog.ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    qvtest::CTempProfile profile;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui = std::make_shared<Orvik::Ui::CScriptedUi>();
    // The scope is built from `ui`, so it has to stay declared after it.
    Orvik::Ui::CServicesScope scope{ui};
    CProfile monitor{"Quorvane Monitor"};
    CProfile viewer{"Quorvane Viewer"};
};

TEST_F(SettingsTest, EmptyProfileShowsDefaultsAndOkCreatesNothing)
{
    CSettingsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "QVSettings");
    EXPECT_EQ(dialog.monitorVersion->text(), "Unavailable");
    EXPECT_EQ(dialog.viewerVersion->text(), "Unavailable");
    EXPECT_EQ(dialog.settingsVersion->text(), "1.00");
    EXPECT_EQ(dialog.configurationPath->text(), "");
    EXPECT_EQ(dialog.lastWorkspace->text(), "");
    EXPECT_TRUE(dialog.loadLastWorkspace->isChecked()) << "the monitor starts as if it were 1";
    EXPECT_EQ(dialog.port->text(), "1");
    // Radio ids count from 0 and are not the stored unit codes: Celsius is id 0 here, while its
    // code is 1.
    EXPECT_EQ(dialog.units->checkedId(), 0) << "Celsius";
    for (QSpinBox* field : dialog.address)
        EXPECT_EQ(field->value(), 0);

    // Groups() was not called, so even a Yes must leave the folder empty: OK does not create a
    // group that is missing.
    Ok(dialog);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Apply new settings?"});
    EXPECT_TRUE(QDir(profile.PathGet()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) << "nothing created";
}

TEST_F(SettingsTest, StoredValuesAreShownAndWrittenBack)
{
    Groups();
    ASSERT_TRUE(monitor.TextSet("Version", "Version", "2.10"));
    ASSERT_TRUE(viewer.TextSet("Version", "Version", "1.5"));
    ASSERT_TRUE(monitor.TextSet("Settings", "Last Workspace", "/data/a.qvw"));
    ASSERT_TRUE(monitor.IntegerSet("Settings", "Load Last Workspace", 0));
    // The port is stored one below what is shown, so this 0 appears as "1" and must come back as 0
    // after OK.
    ASSERT_TRUE(monitor.IntegerSet("Settings", "ComPort", 0));
    // Unit code 8 selects radio 3, since the codes have gaps where the radio ids have none.
    ASSERT_TRUE(monitor.IntegerSet("Settings", "DefUnits", 8));
    ASSERT_TRUE(monitor.TextSet("Settings", "401IPAddress", "192.168.1.20"));

    CSettingsDialog dialog;
    EXPECT_EQ(dialog.monitorVersion->text(), "2.10");
    EXPECT_EQ(dialog.viewerVersion->text(), "1.5");
    EXPECT_EQ(dialog.configurationPath->text(), "/data/plant.qvc");
    EXPECT_EQ(dialog.lastWorkspace->text(), "/data/a.qvw");
    EXPECT_FALSE(dialog.loadLastWorkspace->isChecked());
    EXPECT_EQ(dialog.port->text(), "1");
    EXPECT_EQ(dialog.units->checkedId(), 3) << "Rankine";
    EXPECT_EQ(dialog.address[0]->value(), 192);
    EXPECT_EQ(dialog.address[3]->value(), 20);

    // Radio 2 stands for code 3, which OK must write to both profiles; the viewer's value started
    // at 1, so finding 3 there proves a write.
    dialog.units->button(2)->setChecked(true); // Kelvin
    dialog.loadLastWorkspace->setChecked(true);
    Ok(dialog);
    EXPECT_EQ(monitor.IntegerGet("Settings", "DefUnits", -1), 3);
    EXPECT_EQ(viewer.IntegerGet("Default Units", "Y_axis", -1), 3);
    EXPECT_EQ(monitor.IntegerGet("Settings", "Load Last Workspace", -1), 1);
    EXPECT_EQ(monitor.IntegerGet("Settings", "ComPort", -1), 0);
    EXPECT_EQ(monitor.TextGet("Settings", "401IPAddress"), "192.168.1.20");
    EXPECT_EQ(monitor.TextGet("Settings", "Last Workspace"), "/data/a.qvw");
}

// Started in the demo's environment (QV_PROFILE_FOLDER naming the demo's
// folder), the editor shows and changes the profile the monitor started there
// reads, not the user's own.
TEST_F(SettingsTest, TheProfileFolderVariableChoosesTheProfilesEdited)
{
    // Runs before the variable is set, so these values land in the user's own profile and can be
    // told apart from the demo's at the end.
    Groups();
    ASSERT_TRUE(monitor.TextSet("Version", "Version", "own"));
    QTemporaryDir demo;
    QDir(demo.path()).mkpath("Orvik");
    QFile ini(demo.path() + "/Orvik/Quorvane Monitor.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Version]\nVersion=4.4\n[Settings]\nConfiguration Path=/demo/Demo.qvc\nDefUnits=1\n");
    ini.close();
    // Held in an optional so that the variable can be put back in the middle of the test. It is
    // set only after the demo's file is complete and before the dialog is built.
    std::optional<qvtest::CEnvironmentSet> set(std::in_place, "QV_PROFILE_FOLDER", demo.path().toStdString());

    CSettingsDialog dialog;
    EXPECT_EQ(dialog.monitorVersion->text(), "4.4");
    EXPECT_EQ(dialog.configurationPath->text(), "/demo/Demo.qvc");
    dialog.units->button(2)->setChecked(true); // Kelvin
    Ok(dialog);
    EXPECT_EQ(CProfile("Quorvane Monitor").IntegerGet("Settings", "DefUnits", -1), 3);
    // Reads the file by its path as well, so the check does not depend on the profile class
    // resolving the folder correctly. An INI value comes back as text, hence "3" and not 3.
    EXPECT_EQ(QSettings(demo.path() + "/Orvik/Quorvane Monitor.ini", QSettings::IniFormat).value("Settings/DefUnits"),
              "3");
    // With the variable gone, `monitor` must find the user's own values again. DefUnits was never
    // stored there, so the fallback of -1 shows that the edit went to the demo's file alone.
    set.reset();
    EXPECT_EQ(monitor.TextGet("Version", "Version"), "own");
    EXPECT_EQ(monitor.IntegerGet("Settings", "DefUnits", -1), -1) << "the user's own profile untouched";
}

TEST_F(SettingsTest, PortIsStoredFromZero)
{
    Groups();
    // Shown from 1; a stored value that is no whole number counts as missing.
    for (auto [stored, shown] : {std::pair{"0", "1"}, {"4", "5"}, {"abc", "1"}, {"2x", "1"}}) {
        ASSERT_TRUE(monitor.TextSet("Settings", "ComPort", stored));
        EXPECT_EQ(CSettingsDialog().port->text(), shown) << stored;
    }
    // What is typed is stored less one and never below 0: "7" gives 6, while "0" and "-3" both
    // give 0. Blanks around the number are accepted, so " 1 " gives 0.
    for (auto [typed, stored] : {std::pair{" 1 ", 0}, {"0", 0}, {"-3", 0}, {"7", 6}}) {
        CSettingsDialog dialog;
        dialog.port->setText(typed);
        Ok(dialog);
        EXPECT_EQ(monitor.IntegerGet("Settings", "ComPort", -1), stored) << typed;
    }
}

TEST_F(SettingsTest, PortThatIsNoIntegerStopsOkAndBrowse)
{
    Groups();
    CSettingsDialog dialog;
    dialog.show();
    // A word, a fraction, a number too large for 32 bits and an empty field are all refused alike.
    // One dialog serves all four rounds, as a refusal must leave it open and usable.
    for (const char* typed : {"x", "1.5", "99999999999", ""}) {
        // Drops the texts of the round before, so that the list below holds exactly two messages,
        // one for OK and one for the browse button.
        ui->Clear();
        dialog.port->setText(typed);
        ui->Answer(Button::Ok);
        dialog.ok->click();
        ui->Answer(Button::Ok);
        dialog.browseConfiguration->click();
        EXPECT_EQ(ui->BoxTexts(), (QStringList{"Please enter an integer.", "Please enter an integer."})) << typed;
        EXPECT_TRUE(ui->Failures().isEmpty()) << "no file chooser after a refused port";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Groups() stores no port, so the key's absence shows that none of the refused texts reached
    // the profile.
    EXPECT_FALSE(monitor.Contains("Settings", "ComPort"));
}

TEST_F(SettingsTest, UnitsWithoutARadioAreKept)
{
    Groups();
    // None of these codes has a radio, so no button is checked and OK must leave both profiles'
    // units alone. The fallback of 0 used below differs from each stored value, so a lost key
    // could not pass for a kept one.
    for (int stored : {5, 300, -1}) {
        ASSERT_TRUE(monitor.IntegerSet("Settings", "DefUnits", stored));
        CSettingsDialog dialog;
        EXPECT_EQ(dialog.units->checkedId(), -1) << stored;
        Ok(dialog);
        EXPECT_EQ(monitor.IntegerGet("Settings", "DefUnits", 0), stored);
        EXPECT_EQ(viewer.IntegerGet("Default Units", "Y_axis", 0), 1) << "not written";
    }
    // The two mappings are checked directly too: -1, the id of no checked button, and 4, one past
    // the last radio, both give no unit code.
    EXPECT_EQ(RadioOf(8), 3);
    EXPECT_EQ(UnitOf(-1), std::nullopt);
    EXPECT_EQ(UnitOf(4), std::nullopt);
}

TEST_F(SettingsTest, AddressFields)
{
    // Each part is read up to its first character that is no digit and held to 0-255: 300 becomes
    // 255 and -1 becomes 0. Absent or unreadable parts are 0, a leading blank is skipped, and a
    // fifth part is dropped.
    const struct {
        const char* text;
        std::array<int, 4> fields;
    } cases[] = {{"192.168.1.20", {192, 168, 1, 20}},
                 {"10.0.300.-1", {10, 0, 255, 0}},
                 {"1.2", {1, 2, 0, 0}},
                 {"abc", {0, 0, 0, 0}},
                 {" 7x.8.9.10.11", {7, 8, 9, 10}},
                 {"", {0, 0, 0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(AddressParse(c.text), c.fields) << c.text;

    Groups();
    ASSERT_TRUE(monitor.TextSet("Settings", "401IPAddress", "10.0.300.-1"));
    CSettingsDialog dialog;
    // Only the second field is edited, yet OK writes the whole address from the four fields, so
    // the limited values replace the stored ones: 10.0.300.-1 becomes 10.4.255.0.
    dialog.address[1]->setValue(4);
    Ok(dialog);
    EXPECT_EQ(monitor.TextGet("Settings", "401IPAddress"), "10.4.255.0");
}

TEST_F(SettingsTest, NoWritesNothing)
{
    Groups();
    CSettingsDialog dialog;
    // Both kinds of edit are tried: a key that does not exist yet must stay absent, and one that
    // does must keep its old value.
    dialog.port->setText("9");
    dialog.configurationPath->setText("/other.qvc");
    Ok(dialog, Button::No);
    EXPECT_FALSE(monitor.Contains("Settings", "ComPort"));
    EXPECT_EQ(monitor.TextGet("Settings", "Configuration Path"), "/data/plant.qvc");
}

TEST_F(SettingsTest, FailedWritesAreReportedInOrder)
{
    Groups();
    CSettingsDialog dialog;
    ui->Answer(Button::Yes);
    // One answer for each message expected: six values of the monitor and one of the viewer. A
    // failed write does not stop the ones after it.
    for (int i = 0; i < 7; ++i)
        ui->Answer(Button::Ok);
    {
        // No file may grow: every save of the profiles fails.
        const qvtest::CFileSizeLimit limit(0);
        dialog.ok->click();
    }
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Apply new settings?", "Registry Error: Configuration Path",
                                           "Registry Error: Last Workspace Path", "Registry Error: Load Last Workspace",
                                           "Registry Error: ComPort", "Registry Error: DefUnits",
                                           "Registry Error: IP Address", "Registry Error: Quorvane Viewer Y-units"}));
}

TEST_F(SettingsTest, ReportHoldsTheMembersNotTheTypedEdits)
{
    Groups();
    ASSERT_TRUE(monitor.TextSet("Version", "Version", "2.10"));
    CSettingsDialog dialog;
    // A fixed time makes the report's second line predictable, and its single-digit day, minute
    // and second show the padding with zeros.
    dialog.Model().clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); };
    dialog.configurationPath->setText("/typed.qvc");
    ui->File("/w/chosen.qvw");
    dialog.browseWorkspace->click();
    EXPECT_EQ(ui->Requests().back().file.filter, "QVM Workspace Files (*.qvw)");

    const QString path = profile.PathGet() + "/report.txt";
    ui->File(path);
    {
        // Writes the report under a locale with a decimal comma; the versions must still read 2.10
        // and 1.00.
        qvtest::CommaLocaleScope comma;
        dialog.output->click();
    }
    EXPECT_EQ(ui->Requests().back().file.initial, "QVSetting.txt");
    QFile file(path);
    // Opened without text mode, so the carriage returns reach the comparison as they lie in the
    // file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path typed before the workspace was browsed for is expected here, as is the chosen
    // workspace. The viewer has no stored version, and the last line is 1 because that key is
    // absent too.
    EXPECT_EQ(file.readAll().toStdString(), "//Quorvane Settings File\r\n"
                                            "Created on 14:05:09 - March 07, 2024\r\n"
                                            "\r\n"
                                            "Quorvane Monitor Version  2.10\r\n"
                                            "Quorvane Viewer           Unavailable\r\n"
                                            "Quorvane Settings Version 1.00\r\n"
                                            "Configuration File = /typed.qvc\r\n"
                                            "Last Workspace = /w/chosen.qvw\r\n"
                                            "Load Last Workspace = 1\r\n");
}

// A report that cannot be written says so, and why as the system says it: a
// folder that is not there, a file size limit.
TEST_F(SettingsTest, ReportThatCannotBeWrittenSaysWhy)
{
    CSettingsDialog dialog;
    const QString missing = profile.PathGet() + "/missing/report.txt";
    ui->File(missing).Answer(Button::Ok);
    dialog.output->click();
    const QString small = profile.PathGet() + "/report.txt";
    ui->File(small).Answer(Button::Ok);
    {
        // The report's first line alone takes 26 bytes with its line end, so 16 are too few and
        // the write must fail.
        const qvtest::CFileSizeLimit limit(16);
        dialog.output->click();
    }
    EXPECT_EQ(ui->BoxTexts(), (QStringList{missing + ": the data could not be written (No such file or directory)",
                                           small + ": the data could not be written (File too large)"}));
    // A failed report must not leave a cut-off file behind.
    EXPECT_FALSE(QFile::exists(small));
}

TEST_F(SettingsTest, AboutNamesTheToolAndTheSuitesVersion)
{
    CSettingsDialog dialog;
    qvtest::ToolAboutCheck("QVSettings", *ui, [&] { dialog.About(); },
                           {"QVSettings Version 1.0", "Edits the settings that QVMonitor and QVViewer share."});
}

// F1 opens the tool's page of the user guide, as it does in the other
// programs.
TEST_F(SettingsTest, F1OpensTheToolsPageOfTheGuide)
{
    CSettingsDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // A window becomes active some time after the request, so the key is sent only once that has
    // happened; the test ends here if it never does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    qvtest::HelpCheck(*ui, "settings.html", [&] { QTest::keyClick(&dialog, Qt::Key_F1); });
}

TEST(SettingsProgram, RefusesArgumentsAndNeedsNoLibraryOfOurs)
{
    // This test has no fixture whose constructor would set up the application, so it does so
    // itself.
    qvtest::Application();
    qvtest::ToolProgramCheck("QVSettings", "--bogus");
}

TEST(SettingsProgram, AnswersHelpAndVersionWithoutADisplay)
{
    qvtest::ConsoleAnswersCheck("QVSettings", "");
}

TEST(SettingsProgram, LivesThroughTheSignalOfAFileSizeLimit)
{
    qvtest::FileSizeSignalCheck("QVSettings");
}

} // namespace
