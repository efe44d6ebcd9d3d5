// The alarm editor's sheet off screen with the user scripted, the queued
// notice and the libcanberra player.
#include "Alarms/AlarmSheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <thread>

#include "AlarmSupport.h"
#include "Alarms/AlarmServices.h"
#include "Alarms/CanberraPlayer.h"
#include "Plintho/Debug.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace AlarmTest;
using Orvik::Ui::Button;
using Orvik::Ui::CScriptedUi;

// Finds a control by the object name the page gives it, for example "1207" for the threshold.
// Throws when there is none of that name and type, so the test fails with the name instead of
// using a null pointer.
template <class W> W& Control(QWidget& page, const char* name)
{
    W* child = page.findChild<W*>(QString::fromLatin1(name));
    if (!child) throw std::runtime_error(std::string("no control ") + name);
    return *child;
}

// Runs each test against a scripted user in place of real boxes and dialogs. The scope is built
// from ui, so ui must be declared before it. The constructor makes the application before a test
// body creates its first widget, which Qt requires.
class Sheet : public ::testing::Test {
protected:
    Sheet() { qvtest::Application(); }

    CAlarmPage& High(CAlarmSheet& sheet) { return sheet.PageGet(AlarmType::High); }
    CAlarmPage& Low(CAlarmSheet& sheet) { return sheet.PageGet(AlarmType::Low); }

    std::shared_ptr<CScriptedUi> ui = std::make_shared<CScriptedUi>();
    Orvik::Ui::CServicesScope scope{ui};
    // Oven and Door measure temperature, Meter volts. Alarms are keyed by the probe's number, not
    // its place in the list: Door is third but has number 7.
    std::vector<xstl::handle<AIO>> probes{Temperature(1, "Oven"), Voltmeter(2, "Meter"), Temperature(7, "Door")};
};

// An empty set still shows usable values: the threshold is 100 for High and 0 for Low, and High is
// off, fires always and has "Execute Command" chosen.
TEST_F(Sheet, AnEmptySetShowsTheDefaultsOfTheFirstProbe)
{
    CAlarmEditModel model(AlarmSet(), probes);
    CAlarmSheet sheet(model);
    EXPECT_EQ(sheet.windowTitle(), "Edit Alarm Settings");
    EXPECT_EQ(sheet.TabsGet().tabText(0), "High");
    EXPECT_EQ(sheet.TabsGet().tabText(1), "Low");
    CAlarmPage& high = High(sheet);
    EXPECT_EQ(Control<QLabel>(high, "1213").text(), "Oven");
    EXPECT_EQ(Control<QLineEdit>(high, "1207").text(), "100");
    EXPECT_EQ(Control<QComboBox>(high, "1118").currentText(), "Celsius");
    EXPECT_FALSE(Control<QComboBox>(high, "1118").isEditable());
    EXPECT_FALSE(Control<QCheckBox>(high, "1203").isChecked());
    EXPECT_TRUE(Control<QRadioButton>(high, "1206").isChecked());
    EXPECT_TRUE(Control<QRadioButton>(high, "1218").isChecked());
    sheet.TabsGet().setCurrentIndex(1);
    EXPECT_EQ(Control<QLineEdit>(Low(sheet), "1207").text(), "0");
    EXPECT_TRUE(ui->Requests().empty());
}

TEST_F(Sheet, ChangesSurviveSwitchingPagesAndProbes)
{
    CAlarmEditModel model(AlarmSet(), probes);
    CAlarmSheet sheet(model);
    CAlarmPage& high = High(sheet);
    Control<QLineEdit>(high, "1207").setText("250");
    // Unchecks "Fire always" through the button group; Read then gives fireMode 0, which ends up
    // as fireOnce in the stored alarm.
    Control<QRadioButton>(high, "1205").setChecked(true);
    Control<QLineEdit>(high, "1209").setText("\"/home/me/my programs/x\" -v");
    sheet.TabsGet().setCurrentIndex(1);
    Control<QCheckBox>(Low(sheet), "1203").setChecked(true);
    // Leaving Low stores its check mark. High is filled from the model again, so the next lines
    // see stored values and not just untouched controls.
    sheet.TabsGet().setCurrentIndex(0);
    EXPECT_EQ(Control<QLineEdit>(high, "1207").text(), "250");
    EXPECT_EQ(Control<QLineEdit>(high, "1209").text(), "\"/home/me/my programs/x\" -v");

    // The up arrow shows the next probe; down from the first the last.
    Control<QToolButton>(high, "up").click();
    EXPECT_EQ(Control<QLabel>(high, "1213").text(), "Meter");
    EXPECT_EQ(Control<QComboBox>(high, "1118").currentText(), "Volts");
    Control<QToolButton>(high, "down").click();
    Control<QToolButton>(high, "down").click();
    EXPECT_EQ(Control<QLabel>(high, "1213").text(), "Door");

    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Door was on show at OK, so Oven's values come from the earlier stores. The quotes keep the
    // path with its blank together; what follows them becomes the arguments.
    const Alarm& stored = model.AlarmsGet().at({AlarmType::High, 1});
    EXPECT_EQ(stored.threshold, 250.0);
    EXPECT_TRUE(stored.fireOnce);
    EXPECT_EQ(stored.actionPath, "/home/me/my programs/x");
    EXPECT_EQ(stored.arguments, "-v");
    EXPECT_TRUE(model.AlarmsGet().at({AlarmType::Low, 1}).on);
}

TEST_F(Sheet, RefusedFieldsKeepThePage)
{
    const struct {
        const char* threshold;
        const char* command;
        const char* message;
    } cases[] = {
        {"abc", "", "Please enter a number."},
        {"nan", "", "Please enter a number."},
        {"5", "prog a;b", "Semicolons may not be used in an alarm command."},
    };
    for (const auto& c : cases) {
        // One ui serves all the cases, so the boxes of the previous case must go before the texts
        // are compared.
        ui->Clear();
        CAlarmEditModel model(AlarmSet(), probes);
        CAlarmSheet sheet(model);
        CAlarmPage& high = High(sheet);
        Control<QLineEdit>(high, "1207").setText(c.threshold);
        Control<QLineEdit>(high, "1209").setText(c.command);
        // One answer for each refused attempt below: the tab switch, the step and OK, hence three
        // equal boxes.
        ui->Answer(Button::Ok).Answer(Button::Ok).Answer(Button::Ok);
        sheet.TabsGet().setCurrentIndex(1);
        EXPECT_EQ(sheet.TabsGet().currentIndex(), 0) << c.threshold;
        Control<QToolButton>(high, "up").click();
        EXPECT_EQ(Control<QLabel>(high, "1213").text(), "Oven");
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(ui->BoxTexts(), QStringList(3, QString::fromLatin1(c.message)));
        EXPECT_TRUE(ui->Failures().isEmpty());
    }
}

TEST_F(Sheet, AUnitTheProbeLacksShowsNoneAndWithoutProbesThePagesAreOff)
{
    AlarmSet alarms;
    // Oven measures temperature, so its list of units has no Ohms and findText returns -1.
    alarms[{AlarmType::High, 1}] = AlarmDefault(AlarmType::High, Unit::Ohms);
    CAlarmEditModel model(alarms, probes);
    CAlarmSheet sheet(model);
    EXPECT_EQ(Control<QComboBox>(High(sheet), "1118").currentIndex(), -1);
    // The page reads back an empty unit name here; the stored alarm must keep Ohms rather than
    // change or be refused.
    sheet.accept();
    EXPECT_EQ(model.AlarmsGet().at({AlarmType::High, 1}).thresholdUnit, Unit::Ohms);

    CAlarmEditModel none(AlarmSet(), {});
    CAlarmSheet empty(none);
    EXPECT_FALSE(High(empty).isEnabled());
    EXPECT_FALSE(Low(empty).isEnabled());
    // Without a probe no field is refused, so OK still closes the sheet.
    empty.accept();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
}

TEST_F(Sheet, TheHandlerTakesTheCopyOnlyOnOk)
{
    CNoticeScope notices;
    auto editor = std::make_shared<CAlarmSheetEditor>();
    AlarmHandler handler(Services(probes, std::make_shared<CFakePlayer>(), editor));
    handler.Reset();
    const AlarmSet before = handler.AlarmsGet();
    ui->Dialog([](QDialog& dialog) {
        Control<QLineEdit>(static_cast<CAlarmSheet&>(dialog).PageGet(AlarmType::High), "1207").setText("-40");
        dialog.reject();
    });
    handler.Edit();
    EXPECT_EQ(handler.AlarmsGet(), before);
    ui->Dialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit Alarm Settings");
        Control<QLineEdit>(static_cast<CAlarmSheet&>(dialog).PageGet(AlarmType::High), "1207").setText("-40");
        dialog.accept();
    });
    handler.Edit();
    EXPECT_EQ(handler.AlarmsGet().at({AlarmType::High, 1}).threshold, -40.0);

    // Cancelling a running editor ends it as Cancel would.
    ui->Dialog([&](QDialog& dialog) {
        Control<QLineEdit>(static_cast<CAlarmSheet&>(dialog).PageGet(AlarmType::High), "1207").setText("5");
        // Ends the sheet from inside its own modal run; the 5 is dropped and the -40 accepted in
        // the second run stays.
        handler.EditCancel();
    });
    handler.Edit();
    EXPECT_EQ(handler.AlarmsGet().at({AlarmType::High, 1}).threshold, -40.0);
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST(AlarmNotice, BoxesFromAnotherThreadShowOnTheApplicationThread)
{
    qvtest::Application();
    auto ui = std::make_shared<CScriptedUi>();
    Orvik::Ui::CServicesScope scope(ui);
    ui->Answer(Button::Ok);
    CQueuedAlarmNotice notice;
    std::thread input([&] { notice.MessagePost("Alarm action not understood."); });
    input.join();
    // The thread has ended but no events have been processed yet, so the box is still queued;
    // qWaitFor below runs the event loop, and then it appears.
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << "never shown on the posting thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->BoxTexts().size() == 1; }, 10000));
    EXPECT_EQ(ui->BoxTexts().front(), "Alarm action not understood.");
}

TEST(CanberraPlayer, AFileThatCannotPlayFailsAndCancelIsHarmless)
{
    qvtest::Application();
    CCanberraPlayer player;
    // Sets a flag that the next _PlayAndWait clears, so a cancel with nothing playing does not end
    // the Play below.
    player.Cancel();
    Plintho::Debug::Capture capture;
    EXPECT_FALSE(player.Play("/no/such/sound.wav"));
    // The player's debug lines start this way whether the context, the start or the playing
    // failed, so the test needs no sound device.
    EXPECT_NE(capture.Text().find("Alarm sound"), std::string::npos);
    // The beep falls back to the display's bell when no sound output exists.
    EXPECT_TRUE(player.Beep());
}

} // namespace
