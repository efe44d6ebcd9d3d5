// The monitor whole on the demo, its log running, ended as a user's session
// ends it without anyone choosing it in the program: by the system's
// signals (logout and shutdown send SIGTERM and SIGHUP back to back; `kill`,
// Ctrl+C in its terminal, the terminal gone) or by its display going away.
// It ends without questions: the log is closed one whole file but stays
// marked running in its log manager, so the next start resumes it and says
// from which end; the workspace and the window placement are saved. The
// exit status is 128 + the first signal, 1 when the display went away. Only
// the same signal again once the end is announced ends it at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DemoLogManagerFile.h"
#include "Demo/DemoFiles.h"
#include "LogDb/Connection.h"
#include "Profile/Profile.h"
#include "Ui/SignalEnd.h"
#include "qvtest/Ci.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/TempFolder.h"
#include "qvtest/TempProfile.h"
#include "qvtest/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Orvik::Quorvane::Database::CConnection;
namespace P = Orvik::Profile;

// The rows the log holds, those in the journal beside it too; -1 when it
// cannot be read.
std::int64_t Rows(const fs::path& log)
{
    try {
        CConnection reader;
        reader.Open(log, CConnection::Access::ReadOnly);
        auto count = reader.Prepare("SELECT count(*) FROM DataTable;");
        return count.Step() ? count.Integer(0) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// The demo with its log running from the open of its workspace, on which
// Start runs `program` (the monitor unless named) as quorvane-demo starts
// it, its standard error (with the developers' lines, which follow the
// device-status log) read with its output.
class CDemoMonitor {
public:
    explicit CDemoMonitor(std::string program = "QVMonitor") : _program(std::move(program))
    {
        Orvik::Demo::FilesWrite(_folder.Path());
        demotest::DemoLogRunningSet(_folder / Orvik::Demo::LogManagerName);
    }

    /// Starts the program (again), with the files to open.
    void Start(std::vector<std::string> arguments)
    {
        _arguments = std::move(arguments);
        Start();
    }
    void Start()
    {
        std::vector<std::string> command{QV_BINARY_DIR "/bin/" + _program};
        command.insert(command.end(), _arguments.begin(), _arguments.end());
        _said.clear();
        _run.emplace(command, false, true);
    }

    fs::path FolderGet() const { return _folder.Path(); }
    fs::path LogGet() const { return _folder / Orvik::Demo::LogName; }
    qvtest::CChildProcess& ProgramGet() { return *_run; }
    /// What the program said so far.
    const std::string& SaidGet() const { return _said; }
    /// The end of it, for a failure's message (the developers' lines are many).
    std::string SaidEndGet() const { return _said.size() <= 4000 ? _said : "..." + _said.substr(_said.size() - 4000); }

    /// Waits until the log holds more than `rows` rows (reading what the
    /// program says meanwhile); their count then, or -1.
    std::int64_t RowsWrittenWait(std::int64_t rows = 1)
    {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until && !_run->EndWait(0ms)) {
            if (const std::int64_t now = Rows(LogGet()); now > rows) return now;
            while (const auto line = _run->LineRead(0ms))
                _said += *line + "\n";
            if (const auto line = _run->LineRead(50ms)) _said += *line + "\n";
        }
        return -1;
    }

    /// Reads what the program says until a line begins with `start`; false
    /// when its output ended first, or two minutes passed.
    bool LineWait(const std::string& start)
    {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until)
            if (const auto line = _run->LineRead(1s)) {
                _said += *line + "\n";
                if (line->starts_with(start)) return true;
            } else if (_run->EndWait(0ms)) {
                return false;
            }
        return false;
    }

    /// Reads what the program says until it ends; whether it ended within a
    /// minute. Its status: ProgramGet().EndTextGet().
    bool EndWait()
    {
        _said += _run->OutputRead(60s);
        return _run->EndWait(60s);
    }

    /// The log one whole file: no journal beside it, and a copy of it alone
    /// holds every row, at least the `rows` seen before the end.
    void WholeCheck(std::int64_t rows)
    {
        for (const char* journal : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(LogGet().string() + journal)) << journal;
        const qvtest::CTempFolder copy("qvsignal-copy");
        fs::copy_file(LogGet(), copy / Orvik::Demo::LogName);
        {
            CConnection alone;
            alone.Open(copy / Orvik::Demo::LogName, CConnection::Access::ReadOnly);
            auto check = alone.Prepare("PRAGMA quick_check;");
            EXPECT_TRUE(check.Step() && check.Text(0) == "ok");
        }
        EXPECT_GE(Rows(copy / Orvik::Demo::LogName), rows);
    }

    /// The log still marked running in its manager's file, which the next
    /// start resumes, saying from which `end` it comes back; the log then
    /// goes on past the rows it held.
    void ResumedCheck(const std::string& end)
    {
        const auto logs = demotest::DemoLogManagerRead(FolderGet() / Orvik::Demo::LogManagerName);
        ASSERT_EQ(logs.logs.size(), 1u);
        ASSERT_TRUE(logs.logs.front().active) << "the log stays marked running";
        const std::int64_t rows = Rows(LogGet());
        Start();
        ASSERT_TRUE(_run->Started());
        const std::string resumed = "The log " + LogGet().string() + " was running " + end;
        EXPECT_TRUE(LineWait(resumed)) << resumed << "\n" << SaidEndGet();
        EXPECT_GT(RowsWrittenWait(rows), rows) << "resumed at the next start\n"
                                               << _run->EndTextGet() << "\n"
                                               << SaidEndGet();
    }

    /// What an end the program did not choose leaves of the workspace: the one
    /// to open next time, and the window's placement.
    void WorkspaceSavedCheck(bool open)
    {
        const P::CProfile profile;
        EXPECT_EQ(profile.TextGet(P::Settings, P::LastWorkspace).toStdString(),
                  open ? (FolderGet() / Orvik::Demo::WorkspaceName).string() : std::string());
        EXPECT_TRUE(profile.Contains(P::WindowPlacement, P::Left));
    }

private:
    const qvtest::CTempProfile _profile;
    const qvtest::CTempFolder _folder{"qvsignal"};
    const qvtest::CEnvironmentSet _profileFolder{"QV_PROFILE_FOLDER", _profile.PathGet().toStdString()};
    const qvtest::CEnvironmentSet _scenario{"LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario"};
    const qvtest::CEnvironmentSet _debug{"QV_DEBUG", "1"};
    std::string _program;
    std::vector<std::string> _arguments;
    std::optional<qvtest::CChildProcess> _run;
    std::string _said;
};

// One signal, or a session's end: SIGTERM and SIGHUP back to back, one end
// by either (both may be pending when the monitor next runs, and the system
// hands over the lower-numbered first). An end that closed nothing
// (SIGKILL) is resumed as well.
TEST(DemoProgram, AnEndBySignalClosesTheLogWholeAndTheNextStartResumesIt)
{
    struct Case {
        const char* name;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {"SIGTERM", {SIGTERM}}, {"SIGINT", {SIGINT}},
        {"SIGHUP", {SIGHUP}},   {"SIGTERM and SIGHUP back to back, as a session's end sends them", {SIGTERM, SIGHUP}},
        {"SIGKILL", {SIGKILL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDemoMonitor demo;
        demo.Start();
        qvtest::CChildProcess& monitor = demo.ProgramGet();
        ASSERT_TRUE(monitor.Started());
        const std::int64_t rows = demo.RowsWrittenWait();
        ASSERT_GE(rows, 2) << monitor.EndTextGet() << "\n" << demo.SaidEndGet();
        ASSERT_TRUE(fs::exists(demo.LogGet().string() + "-wal")) << "the log writes ahead while it runs";

        const auto signalled = std::chrono::steady_clock::now();
        for (const int signal : c.sent)
            ASSERT_EQ(::kill(monitor.PidGet(), signal), 0);
        ASSERT_TRUE(demo.EndWait()) << demo.SaidEndGet();
        // Within a few seconds, as a session's end allows: no reader keeps the
        // log, so nothing is waited for (it takes well under a second).
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << demo.SaidEndGet();
        if (c.sent.front() == SIGKILL) {
            EXPECT_EQ(monitor.EndTextGet(), "killed by signal 9 (SIGKILL)");
            demo.ResumedCheck("when the monitor stopped without closing it");
            continue;
        }
        int by = 0;
        for (const int signal : c.sent)
            if (monitor.EndTextGet() == "exit status " + std::to_string(Orvik::Ui::SignalEndStatus(signal)))
                by = signal;
        ASSERT_NE(by, 0) << monitor.EndTextGet() << "\n" << demo.SaidEndGet();
        demo.WholeCheck(rows);
        demo.WorkspaceSavedCheck(true);
        demo.ResumedCheck(std::string("at the monitor's end by SIG") + ::sigabbrev_np(by) + " (");
    }
}

// With no workspace open, a log manager opened alone (from the command
// line) keeps its log running through the end as well.
TEST(DemoProgram, AnEndBySignalWithoutAWorkspaceLeavesTheLogsOfEachLogManagerRunning)
{
    CDemoMonitor demo;
    ASSERT_TRUE(P::CProfile().IntegerSet(P::Settings, P::LoadLastWorkspace, 0));
    demo.Start({(demo.FolderGet() / Orvik::Demo::LogManagerName).string()});
    qvtest::CChildProcess& monitor = demo.ProgramGet();
    ASSERT_TRUE(monitor.Started());
    const std::int64_t rows = demo.RowsWrittenWait();
    ASSERT_GE(rows, 2) << monitor.EndTextGet() << "\n" << demo.SaidEndGet();
    ASSERT_EQ(::kill(monitor.PidGet(), SIGTERM), 0);
    ASSERT_TRUE(demo.EndWait()) << demo.SaidEndGet();
    EXPECT_EQ(monitor.EndTextGet(), "exit status 143") << demo.SaidEndGet();
    demo.WholeCheck(rows);
    demo.WorkspaceSavedCheck(false);
    demo.ResumedCheck("at the monitor's end by SIGTERM (");
}

// A signal while the monitor ends on the first, once that end is announced
// (here the end waits for another program that reads the log): the same
// signal again (a second Ctrl+C) ends it at once, by that signal; another
// one is part of the same end. That end could not finish the log: the next
// start says so on the device-status log, and puts the rows into the file.
TEST(DemoProgram, OnlyTheSameSignalAgainDuringTheEndEndsTheMonitorAtOnce)
{
    struct Case {
        int second;
        std::string end;
    };
    for (const Case& c : {Case{SIGTERM, "killed by signal 15 (SIGTERM)"}, Case{SIGHUP, "exit status 143"}}) {
        SCOPED_TRACE(::sigabbrev_np(c.second));
        CDemoMonitor demo;
        demo.Start();
        qvtest::CChildProcess& monitor = demo.ProgramGet();
        ASSERT_TRUE(monitor.Started());
        ASSERT_GE(demo.RowsWrittenWait(), 2) << monitor.EndTextGet() << "\n" << demo.SaidEndGet();
        // Another program reads from a snapshot it keeps while more rows come.
        std::optional<CConnection> reader(std::in_place);
        reader->Open(demo.LogGet(), CConnection::Access::ReadOnly);
        reader->Begin();
        std::int64_t seen = 0;
        {
            auto count = reader->Prepare("SELECT count(*) FROM DataTable;");
            ASSERT_TRUE(count.Step());
            seen = count.Integer(0);
        }
        ASSERT_GT(demo.RowsWrittenWait(seen), seen) << monitor.EndTextGet() << "\n" << demo.SaidEndGet();

        ASSERT_EQ(::kill(monitor.PidGet(), SIGTERM), 0);
        ASSERT_TRUE(demo.LineWait("QVMonitor: SIGTERM: ")) << demo.SaidEndGet() << monitor.EndTextGet();
        ASSERT_EQ(::kill(monitor.PidGet(), c.second), 0);
        ASSERT_TRUE(demo.EndWait()) << demo.SaidEndGet();
        EXPECT_EQ(monitor.EndTextGet(), c.end) << demo.SaidEndGet();
        if (c.second == SIGTERM) continue;

        reader.reset();
        ASSERT_TRUE(fs::exists(demo.LogGet().string() + "-wal")) << "kept unfinished by the reader";
        demo.ResumedCheck("at the monitor's end by SIGTERM (");
        const std::string told = "At the monitor's end by SIGTERM (";
        const std::string unfinished = "the log file " + demo.LogGet().string() + " could not be finished";
        const auto at = demo.SaidGet().find(told);
        ASSERT_NE(at, std::string::npos) << demo.SaidEndGet();
        EXPECT_NE(demo.SaidGet().find(unfinished, at), std::string::npos) << demo.SaidGet().substr(at, 1000);
    }
}

// The display goes away under the running programs (a logout on a desktop
// that keeps the user's processes, a crashed desktop): no program crashes.
// The display library ends each with status 1; the monitor (either version)
// first ends as on a signal, its log whole and resumed at the next start.
TEST(DemoProgram, TheDisplayGoingAwayEndsEveryProgramWithoutACrash)
{
    for (const char* program : {"QVMonitor", "QVMonitorAdmin", "QVViewer", "QVParser", "QVSettings"}) {
        SCOPED_TRACE(program);
        qvtest::CXvfb server;
        if (server.DisplayGet().empty()) {
            if (qvtest::UnderCi()) FAIL() << "Xvfb did not start";
            GTEST_SKIP() << "Xvfb did not start";
        }
        std::optional<qvtest::CEnvironmentSet> platform(std::in_place, "QT_QPA_PLATFORM", "xcb");
        std::optional<qvtest::CEnvironmentSet> display(std::in_place, "DISPLAY", server.DisplayGet());
        CDemoMonitor demo(program);
        demo.Start();
        qvtest::CChildProcess& run = demo.ProgramGet();
        ASSERT_TRUE(run.Started());
        const bool monitor = std::string(program).starts_with("QVMonitor");
        std::int64_t rows = 0;
        if (monitor) {
            rows = demo.RowsWrittenWait();
            ASSERT_GE(rows, 2) << run.EndTextGet() << "\n" << demo.SaidEndGet();
        }
        ASSERT_TRUE(server.WindowShownWait(run.PidGet())) << run.EndTextGet() << "\n" << demo.SaidEndGet();

        server.Kill();
        ASSERT_TRUE(demo.EndWait()) << demo.SaidEndGet();
        EXPECT_EQ(run.EndTextGet(), "exit status 1") << demo.SaidEndGet();
        if (!monitor) continue;
        demo.WholeCheck(rows);
        demo.WorkspaceSavedCheck(true);
        // The next start on a display that stays.
        display.reset();
        platform.emplace("QT_QPA_PLATFORM", "offscreen");
        demo.ResumedCheck("at the monitor's end by its display going away (");
    }
}

} // namespace
