// qvdemo and the demo command quorvane-demo started from a console, without
// a display: they answer --help, -h and --version, and refuse what they
// cannot take, in each case without writing a demonstration anywhere. A
// signal to the command ends the monitor it runs, and nothing of the run
// stays.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "DemoLogManagerFile.h"
#include "Demo/DemoFiles.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/TempFolder.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(DemoProgram, AnswersHelpAndVersionWithoutWritingTheDemo)
{
    qvtest::ConsoleAnswersCheck("qvdemo", "FOLDER");
}

// An option it does not know, no folder or two: exit 2, why (where there is
// a why) and the usage on standard error, and nothing written; a folder
// whose name begins with '-' is reached as ./-name.
TEST(DemoProgram, RefusesUnknownOptionsAndWrongCountsWritingNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString usage = "usage: qvdemo FOLDER\n";
    struct Case {
        QStringList arguments;
        QString why;
    };
    const Case cases[] = {
        {{"--bogus"}, "qvdemo: unknown option: --bogus\n"},
        {{"-x"}, "qvdemo: unknown option: -x\n"},
        {{"--help=all"}, "qvdemo: unknown option: --help=all\n"},
        {{"-"}, "qvdemo: unknown option: -\n"},
        {{}, ""},
        {{"one", "two"}, ""},
        {{"--help", "one"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const qvtest::ConsoleRun run = qvtest::ConsoleRunGet("qvdemo", c.arguments, folder.path());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(c.why + usage)) << run.err.toStdString();
        EXPECT_EQ(Entries(folder.path()), QStringList());
    }
    const qvtest::ConsoleRun written = qvtest::ConsoleRunGet("qvdemo", {"./-x"}, folder.path());
    ASSERT_TRUE(written.finished);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("-x/Demo.qvc")));
}

// Under a file size limit (`ulimit -f`, the program's alone) that the
// demonstration outgrows, qvdemo says why it cannot write it, and ends with 1.
TEST(DemoProgram, UnderAFileSizeLimitSaysWhyTheDemoCannotBeWritten)
{
    const qvtest::CTempFolder folder("qvdemo");
    qvtest::CChildProcess qvdemo({QV_BINARY_DIR "/bin/qvdemo", (folder / "demo").string()}, false, true, 4096);
    ASSERT_TRUE(qvdemo.Started());
    const std::string said = qvdemo.OutputRead(60s);
    ASSERT_TRUE(qvdemo.EndWait(60s)) << said;
    EXPECT_EQ(qvdemo.EndTextGet(), "exit status 1") << said;
    EXPECT_EQ(said.rfind("qvdemo: ", 0), 0u) << said;
}

// The demo command's folder, and the user's data folder it lies in by
// default, in a folder of the test's.
class DemoCommandTest : public testing::Test {
protected:
    QTemporaryDir folder;
    qvtest::CEnvironmentSet demo{"QV_DEMO_FOLDER", folder.filePath("demo").toStdString()};
    qvtest::CEnvironmentSet data{"XDG_DATA_HOME", folder.filePath("data").toStdString()};
};

TEST_F(DemoCommandTest, AnswersHelpAndVersionWithoutWritingTheDemo)
{
    ASSERT_TRUE(folder.isValid());
    qvtest::ConsoleAnswersCheck("quorvane-demo", "[FILE...]");
    EXPECT_EQ(Entries(folder.path()), QStringList());
}

// Each FILE goes to the monitor, which opens it in the demo. An option it
// does not know, or a FILE the monitor could not open (a folder, a file that
// is not there), is refused before the demo is written or the monitor
// starts: why and the usage on standard error, exit 2; a file whose name
// begins with '-' is reached as ./-name, or after "--".
TEST_F(DemoCommandTest, RefusesWhatTheMonitorCannotOpenBeforeWritingTheDemo)
{
    ASSERT_TRUE(folder.isValid());
    const QString work = folder.filePath("work");
    ASSERT_TRUE(QDir(work).mkpath("folder"));
    QFile file(work + "/-one.qvw");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString usage = "usage: quorvane-demo [FILE...]\n";
    struct Case {
        QStringList arguments;
        QString why;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option: --bogus"},
        {{"-x"}, "unknown option: -x"},
        {{"--help=all"}, "unknown option: --help=all"},
        {{"-"}, "unknown option: -"},
        {{"--version", "--help"}, "unknown option: --version"},
        {{"./-one.qvw", "-one.qvw"}, "unknown option: -one.qvw"},
        {{"folder"}, "not a file: folder"},
        {{"folder", "folder"}, "not a file: folder"},
        {{"./-one.qvw", "missing.qvw"}, "no such file: missing.qvw"},
        {{"--", "-one.qvw", "-x"}, "no such file: -x"},
        {{"--", "--"}, "no such file: --"},
        {{"-one.qvw", "--"}, "unknown option: -one.qvw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const qvtest::ConsoleRun run = qvtest::ConsoleRunGet("quorvane-demo", c.arguments, work);
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith("quorvane-demo: " + c.why + "\n" + usage)) << run.err.toStdString();
        EXPECT_EQ(Entries(folder.path()), QStringList{"work"}) << "the demo written";
        EXPECT_EQ(Entries(work), (QStringList{"-one.qvw", "folder"}));
    }
}

// The processes that descend from `pid` now (its children, theirs, ...).
std::vector<pid_t> Descendants(pid_t pid)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // process, its parent
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t process = std::stoi(name);
        if (const auto stat = qvtest::ProcessStatGet(process)) parents.emplace_back(process, stat->parent);
    }
    std::vector<pid_t> found{pid};
    for (std::size_t at = 0; at < found.size(); ++at)
        for (const auto& [process, parent] : parents)
            if (parent == found[at]) found.push_back(process);
    found.erase(found.begin());
    return found;
}

// Whether the process is gone: no longer listed, or ended (a zombie its new
// parent has not reaped yet).
bool Gone(pid_t pid)
{
    const auto stat = qvtest::ProcessStatGet(pid);
    return !stat || stat->state == 'Z';
}

// Without a session bus the command runs the monitor on a bus of its own. A
// signal to what the user started (its process, or the terminal's group for
// Ctrl+C) reaches the monitor as an end by that signal: the log is closed
// whole, and nothing of the run is left, neither the monitor nor the bus.
TEST_F(DemoCommandTest, ASignalToTheCommandEndsTheMonitorAndLeavesNothingOfTheRun)
{
    ASSERT_TRUE(folder.isValid());
    const qvtest::CEnvironmentSet noBus("DBUS_SESSION_BUS_ADDRESS", "");
    const std::filesystem::path demoFolder = folder.filePath("demo").toStdString();
    struct Case {
        const char* name;
        int signal;
        bool group;
    };
    const Case cases[] = {{"kill", SIGTERM, false}, {"a hangup", SIGHUP, false}, {"Ctrl+C", SIGINT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The demo written beforehand with its log running, which the command keeps.
            qvtest::CChildProcess qvdemo({QV_BINARY_DIR "/bin/qvdemo", demoFolder.string()});
            ASSERT_EQ(qvdemo.Wait(), 0);
            demotest::DemoLogRunningSet(demoFolder / Orvik::Demo::LogManagerName);
        }
        const std::filesystem::path log = demoFolder / Orvik::Demo::LogName;
        qvtest::CChildProcess command({QV_BINARY_DIR "/bin/quorvane-demo"}, false, true, std::nullopt, c.group);
        ASSERT_TRUE(command.Started());
        std::string said;
        ASSERT_TRUE(qvtest::WaitUntil([&] {
            if (const auto line = command.LineRead(50ms)) said += *line + "\n";
            return std::filesystem::exists(log.string() + "-wal") || command.EndWait(0ms);
        })) << said;
        ASSERT_EQ(command.EndTextGet(), "still running") << said;
        const std::vector<pid_t> run = Descendants(command.PidGet());
        ASSERT_FALSE(run.empty()) << "the bus runs beside the monitor";

        ASSERT_EQ(::kill(c.group ? -command.PidGet() : command.PidGet(), c.signal), 0);
        said += command.OutputRead(60s);
        ASSERT_TRUE(command.EndWait(60s)) << said;
        EXPECT_EQ(command.EndTextGet(), "exit status " + std::to_string(128 + c.signal)) << said;
        for (const pid_t process : run) {
            EXPECT_TRUE(qvtest::WaitUntil([&] { return Gone(process); })) << "left running: " << process;
            if (!Gone(process)) ::kill(process, SIGKILL);
        }
        EXPECT_FALSE(std::filesystem::exists(log.string() + "-wal")) << said;
    }
}

// After "--" every argument is a file, whatever its name: the monitor gets
// one that begins with '-' as ./-name, which it never takes for an option.
TEST_F(DemoCommandTest, AfterTwoDashesEveryArgumentIsAFile)
{
    ASSERT_TRUE(folder.isValid());
    // The command beside stand-ins of the programs it starts: the monitor
    // says what it was given.
    const QString bin = folder.filePath("bin");
    const QString work = folder.filePath("work");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(work));
    ASSERT_TRUE(QFile::copy(QV_BINARY_DIR "/bin/quorvane-demo", bin + "/quorvane-demo"));
    const auto program = [&](const QString& name, const QByteArray& script) {
        QFile file(bin + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    program("qvdemo", "exit 0\n");
    program("QVMonitor", "printf '%s\\n' \"$@\"\n");
    for (const char* name : {"-one.qvw", "plain.qvw"}) {
        QFile file(work + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.filePath("bus"));
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(work);
    run.start(bin + "/quorvane-demo", {"plain.qvw", "--", "-one.qvw"});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()), "plain.qvw\n./-one.qvw\n");
}

} // namespace
