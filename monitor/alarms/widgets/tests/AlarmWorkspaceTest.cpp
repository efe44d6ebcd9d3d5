// The alarms in the monitor: a new workspace writes its alarm file, command
// 32866 edits the workspace's handler through the sheet, a fired alarm
// starts its program with the reading, and the alarm is back after the
// workspace is reopened.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "Alarms/AlarmFile.h"
#include "Alarms/AlarmInput.h"
#include "Alarms/AlarmSheet.h"
#include "Alarms/WorkspaceAlarms.h"
#include "Plintho/Process/ProgramStarter.h"
#include "Shell/StatusLogView.h"
#include "WorkspaceFixture.h"
#include "qvtest/InputTestSupport.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace wstest;

std::vector<std::string> Arguments(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("arg ", 0) == 0) arguments.push_back(line.substr(4));
        if (line == "end") return arguments;
    }
    return {};
}

class AlarmWorkspace : public WorkspaceTest {
protected:
    AlarmWorkspace() { ::setenv("QV_ARGV_DUMP", dump.c_str(), 1); }
    ~AlarmWorkspace() override { ::unsetenv("QV_ARGV_DUMP"); }

    void StartWithAlarms()
    {
        application = std::make_unique<CApplication>(
            QStringList(), std::vector<TemplateRegistration>{{TemplateAdd, false, CommandsConnect},
                                                             {AlarmsRegister, false, AlarmsCommandsConnect},
                                                             {MemberTemplateAdd<InputMonitor>},
                                                             {MemberTemplateAdd<LogManager>}});
        ASSERT_TRUE(application->InitInstance());
    }

    AlarmSet Alarms(CWorkspaceDoc& workspace)
    {
        return dynamic_cast<CWorkspaceAlarms&>(workspace.AlarmHandlerGet()).HandlerGet().AlarmsGet();
    }

    std::string dump = FolderGet() + "/dump.txt";
};

// The input's alias holds quotes and blanks: the program gets it as one
// argument, and the time as one.
TEST_F(AlarmWorkspace, EditedThroughTheCommandFiredAndKept)
{
    const std::string alias = "Diff\" \"--extra";
    Orvik::Config::CManager plant = Configuration();
    plant.inputs[3].name = alias;
    plant.Write(configuration);
    StartWithAlarms();
    CWorkspaceDoc* workspace = NewWorkspace();
    ASSERT_NE(workspace, nullptr);
    {
        std::ifstream file(FolderGet() + "/Lab.qva", std::ios::binary);
        const AlarmFileContent content = AlarmFileParse(file, "Lab.qva");
        std::vector<AlarmKey> keys;
        for (const auto& [key, alarm] : content.alarms)
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<AlarmKey>{{0, 1}, {0, 3}, {0, 5}, {1, 1}, {1, 3}, {1, 5}}))
            << "two records per user-visible input";
    }

    const std::string command = std::string(QV_ARGV_DUMP_PROGRAM) + " %a %y %v %t";
    // The differential thermocouple, two steps up from the first input.
    ui->Dialog([&](QDialog& dialog) {
        CAlarmPage& high = static_cast<CAlarmSheet&>(dialog).PageGet(AlarmType::High);
        high.findChild<QToolButton*>("up")->click();
        high.findChild<QToolButton*>("up")->click();
        EXPECT_EQ(high.findChild<QLabel*>("1213")->text(), QString::fromStdString(alias));
        EXPECT_EQ(high.findChild<QComboBox*>("1118")->currentText(), "Celsius");
        high.findChild<QCheckBox*>("1203")->setChecked(true);
        high.findChild<QRadioButton*>("1206")->setChecked(true);
        high.findChild<QRadioButton*>("1218")->setChecked(true);
        high.findChild<QLineEdit*>("1207")->setText("-100");
        high.findChild<QLineEdit*>("1209")->setText(QString::fromStdString(command));
        dialog.accept();
    });
    Trigger(Command::AlarmSettings);
    EXPECT_TRUE(ui->Failures().isEmpty());
    const Alarm high = Alarms(*workspace).at({AlarmType::High, 5});
    EXPECT_TRUE(high.on);
    EXPECT_FALSE(high.fireOnce);
    EXPECT_EQ(high.threshold, -100.0);
    EXPECT_EQ(high.actionPath, QV_ARGV_DUMP_PROGRAM);

    // The thermocouple, scanned as an input monitor would have it, reads well
    // above -100 °C.
    dynamic_cast<Orvik::IO::AInput&>(*InputGet(5)).Activate(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Arguments(dump).empty(); }, 20000));
    const std::vector<std::string> arguments = Arguments(dump);
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(arguments[1], alias);
    EXPECT_EQ(arguments[2], "Hi");
    EXPECT_NO_THROW(std::stod(arguments[3])) << arguments[3];
    EXPECT_EQ(arguments[4], "Celsius");
    EXPECT_TRUE(std::regex_match(arguments[5], std::regex(R"(\d\d:\d\d:\d\d \d\d [A-Z][a-z]+, \d{4})")))
        << arguments[5];

    Trigger(Command::CloseWorkspace);
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok); // the empty-workspace message
    workspace = Open(FolderGet() + "/Lab.qvw");
    ASSERT_NE(workspace, nullptr);
    Alarm reloaded = Alarms(*workspace).at({AlarmType::High, 5});
    reloaded.fired = high.fired;
    EXPECT_EQ(reloaded, high);
}

} // namespace

namespace {

TEST_F(AlarmWorkspace, ClosingTheWorkspaceCancelsARunningEditor)
{
    StartWithAlarms();
    ASSERT_NE(NewWorkspace(), nullptr);
    bool rejected = false;
    ui->Dialog([&](QDialog& dialog) {
        static_cast<CAlarmSheet&>(dialog).PageGet(AlarmType::High).findChild<QLineEdit*>("1207")->setText("5");
        QObject::connect(&dialog, &QDialog::rejected, [&] { rejected = true; });
        Trigger(Command::CloseWorkspace);
    });
    Trigger(Command::AlarmSettings);
    EXPECT_TRUE(rejected);
    EXPECT_EQ(GetWorkspace(false), nullptr);
    std::ifstream file(FolderGet() + "/Lab.qva", std::ios::binary);
    for (const auto& [key, alarm] : AlarmFileParse(file, "Lab.qva").alarms)
        EXPECT_NE(alarm.threshold, 5.0) << "nothing of the cancelled edit was kept";
}

} // namespace

namespace {

// Alarms of input 3 that tell the user once of what keeps their action from
// running: each time the workspace is opened, 20 values come from a thread of
// their own, as the input thread brings them, 10 of them while the box is
// open and 10 after it was answered.
class AlarmToldOnce : public AlarmWorkspace {
protected:
    /// The alarm file of a new workspace with input 3's high alarm firing
    /// on every value, its action set by `action`, and, when `lowRuns`, its
    /// low alarm starting argv_dump on every value.
    void AlarmsWrite(const std::function<void(Alarm&)>& action, bool lowRuns)
    {
        if (_written.empty()) {
            StartWithAlarms();
            ASSERT_NE(NewWorkspace(), nullptr);
            Trigger(Command::CloseWorkspace);
            std::ifstream file(alarmFile, std::ios::binary);
            for (const auto& [key, alarm] : AlarmFileParse(file, "Lab.qva").alarms)
                _written[key] = alarm;
            ASSERT_FALSE(_written.empty());
        }
        AlarmSet alarms = _written;
        Alarm& high = alarms.at({AlarmType::High, 3});
        high.on = true;
        high.threshold = -1000.0;
        action(high);
        Alarm& low = alarms.at({AlarmType::Low, 3});
        low.on = lowRuns;
        low.threshold = 1000.0;
        low.action = AlarmAction::Command;
        low.actionPath = QV_ARGV_DUMP_PROGRAM;
        std::ofstream(alarmFile, std::ios::binary) << AlarmFileText(alarms);
    }

    int Runs() const
    {
        std::ifstream file(dump);
        int count = 0;
        for (std::string line; std::getline(file, line);)
            count += line == "end";
        return count;
    }

    /// The workspace opened twice: each time one box `box` and one more
    /// line `line` on the device-status log (%1 in either: the input's
    /// alias), and argv_dump started `runs` times.
    void ToldOnceCheck(const QString& box, const QString& line, int runs)
    {
        for (int load = 1; load <= 2; ++load) {
            SCOPED_TRACE(load);
            ui->Answer(Orvik::Ui::Button::Ok); // the empty-workspace message
            ASSERT_NE(Open(FolderGet() + "/Lab.qvw"), nullptr);
            auto& input = dynamic_cast<Orvik::IO::AInput&>(*InputGet(3));
            const QString alias = QString::fromStdString(AlarmInputAlias(input));
            const std::size_t boxes = ui->Requests().size();
            const int runsBefore = Runs();
            std::atomic<bool> fed = false;
            std::atomic<bool> done = false;
            ui->AnswerAfter(Orvik::Ui::Button::Ok, [&] { return fed.load(); });
            std::thread inputThread([&] {
                InputTest::Feed(input, Orvik::Unit::Volts, 1.0, 1);
                qvtest::WaitUntil([&] { return ui->HoldingGet(); }); // these come while it is open
                for (int second = 2; second <= 10; ++second)
                    InputTest::Feed(input, Orvik::Unit::Volts, 1.0, second);
                fed = true;
                qvtest::WaitUntil([&] { return !ui->HoldingGet(); }); // and these after it was answered
                for (int second = 11; second <= 20; ++second)
                    InputTest::Feed(input, Orvik::Unit::Volts, 1.0, second);
                done = true;
            });
            const bool ran = QTest::qWaitFor([&] { return done && Runs() == runsBefore + runs; }, 30000);
            inputThread.join();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(ran) << Runs() - runsBefore << " of " << runs << " values started the program";
            ASSERT_EQ(ui->Requests().size(), boxes + 1) << ui->BoxTexts().join("\n").toStdString();
            EXPECT_EQ(ui->Requests().back().box.text, box.contains(QLatin1String("%1")) ? box.arg(alias) : box);
            CStatusLogView& statusLog = *Frame().StatusEditGet();
            statusLog.Update();
            EXPECT_EQ(statusLog.toPlainText().count(line.arg(alias)), load) << statusLog.toPlainText().toStdString();
            EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
            Trigger(Command::CloseWorkspace);
        }
    }

    const std::string alarmFile = FolderGet() + "/Lab.qva";

private:
    AlarmSet _written; // as the new workspace wrote it
};

// A hand-edited alarm file names an action the program does not know: the
// alarm tells so once, in a box and on the device-status log, for all the
// values that come while its box is open and after it was answered, until
// the alarm file is loaded again; the input's other alarm starts its program
// on every value meanwhile.
TEST_F(AlarmToldOnce, AnActionNotUnderstoodIsToldOnceUntilTheAlarmFileIsLoadedAgain)
{
    AlarmsWrite([](Alarm& alarm) { alarm.action = 7; }, true);
    ToldOnceCheck(QStringLiteral("Alarm action not understood."),
                  QStringLiteral("Alarms: the Hi alarm of probe 3 (%1) has action 7, which is not understood; "
                                 "this is told once, until the alarm file is loaded again."),
                  20);
}

// A program that is not there, or that may not be run, is told the same
// way, with the program and the reason; the other alarm still starts its
// program on every value.
TEST_F(AlarmToldOnce, AProgramThatCannotStartIsToldOnceUntilTheAlarmFileIsLoadedAgain)
{
    const std::string denied = FolderGet() + "/denied";
    std::ofstream(denied) << "#!/bin/sh\n";
    std::filesystem::permissions(denied, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct Case {
        std::string program;
        QString reason;
    };
    const Case cases[] = {
        {FolderGet() + "/no-such-program", QStringLiteral("No such file or directory")},
        {denied, QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        AlarmsWrite(
            [&](Alarm& alarm) {
                alarm.action = AlarmAction::Command;
                alarm.actionPath = c.program;
                alarm.arguments = "%v";
            },
            true);
        const QString failure = "could not start its program " + QString::fromStdString(c.program) + ": " + c.reason;
        ToldOnceCheck("The Hi alarm of probe 3 (%1) " + failure + ".",
                      "Alarms: the Hi alarm of probe 3 (%1) " + failure +
                          "; this is told once, until the alarm file is loaded again.",
                      20);
    }
}

// Without the suite's program starter (a broken install) the alarm names the
// starter, not its own program, which is there.
TEST_F(AlarmToldOnce, WithoutTheProgramStarterAnAlarmNamesIt)
{
    const std::string starter = FolderGet() + "/lib/qvstart";
    const Plintho::Process::CStarterScope broken(starter);
    AlarmsWrite(
        [](Alarm& alarm) {
            alarm.action = AlarmAction::Command;
            alarm.actionPath = QV_ARGV_DUMP_PROGRAM;
        },
        false);
    const QString failure = "could not start its program: the program starter " + QString::fromStdString(starter) +
                            " could not be started: No such file or directory";
    ToldOnceCheck("The Hi alarm of probe 3 (%1) " + failure + ".",
                  "Alarms: the Hi alarm of probe 3 (%1) " + failure +
                      "; this is told once, until the alarm file is loaded again.",
                  0);
}

} // namespace
