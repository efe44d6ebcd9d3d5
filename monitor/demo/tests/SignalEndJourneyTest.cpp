// The monitor whole on the demo, its log running, ended by the system's
// signals as a user's session ends it (logout, shutdown, `kill`, Ctrl+C in
// its terminal, the terminal gone): it ends as File > Exit ends it, without
// questions. The log is stopped and left one whole file, the workspace and
// the window placement saved; the exit status is 128 + the signal. A second
// signal during that end ends the program at once.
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
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/TempFolder.h"
#include "qvtest/TempProfile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Orvik::Quorvane::Database::CConnection;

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

// The demo with its log running from the open of its workspace, and the
// monitor started on it as quorvane-demo starts it, its standard error read
// with its output.
class CDemoMonitor {
public:
    CDemoMonitor()
    {
        Orvik::Demo::FilesWrite(_folder.Path());
        demotest::DemoLogRunningSet(_folder / Orvik::Demo::LogManagerName);
        _program.emplace(std::vector<std::string>{QV_BINARY_DIR "/bin/QVMonitor"}, false, true);
    }

    fs::path FolderGet() const { return _folder.Path(); }
    fs::path LogGet() const { return _folder / Orvik::Demo::LogName; }
    qvtest::CChildProcess& ProgramGet() { return *_program; }
    /// What the program said so far.
    const std::string& SaidGet() const { return _said; }

    /// Waits until the log has written rows (reading what the program says
    /// meanwhile); their count then, or -1.
    std::int64_t RowsWrittenWait()
    {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until && !_program->EndWait(0ms)) {
            if (const std::int64_t rows = Rows(LogGet()); rows >= 2) return rows;
            if (const auto line = _program->LineRead(50ms)) _said += *line + "\n";
        }
        return -1;
    }

    /// Reads what the program says until a line begins with `start`; false
    /// when its output ended or went silent for a minute first.
    bool LineWait(const std::string& start)
    {
        while (const auto line = _program->LineRead(60s)) {
            _said += *line + "\n";
            if (line->starts_with(start)) return true;
        }
        return false;
    }

    /// Reads what the program says until it ends; whether it ended within a
    /// minute. Its status: ProgramGet().EndTextGet().
    bool EndWait()
    {
        _said += _program->OutputRead(60s);
        return _program->EndWait(60s);
    }

private:
    const qvtest::CTempProfile _profile;
    const qvtest::CTempFolder _folder{"qvsignal"};
    const qvtest::CEnvironmentSet _profileFolder{"QV_PROFILE_FOLDER", _profile.PathGet().toStdString()};
    const qvtest::CEnvironmentSet _scenario{"LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario"};
    std::optional<qvtest::CChildProcess> _program;
    std::string _said;
};

TEST(DemoProgram, AnEndBySignalEndsAsFileExitDoesWithTheLogOneWholeFile)
{
    struct Case {
        int signal;
        int status;
    };
    for (const Case& c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(::sigabbrev_np(c.signal));
        CDemoMonitor demo;
        qvtest::CChildProcess& monitor = demo.ProgramGet();
        ASSERT_TRUE(monitor.Started());
        const std::int64_t rows = demo.RowsWrittenWait();
        ASSERT_GE(rows, 2) << monitor.EndTextGet() << "\n" << demo.SaidGet();
        ASSERT_TRUE(fs::exists(demo.LogGet().string() + "-wal")) << "the log writes ahead while it runs";

        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(monitor.PidGet(), c.signal), 0);
        ASSERT_TRUE(demo.EndWait()) << demo.SaidGet();
        // Within a few seconds, as a session's end allows: no reader keeps the
        // log, so nothing is waited for (it takes well under a second).
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << demo.SaidGet();
        EXPECT_EQ(monitor.EndTextGet(), "exit status " + std::to_string(c.status)) << demo.SaidGet();

        // One whole file: no journal beside it, and a copy of it alone holds
        // every row written before the signal.
        for (const char* journal : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(demo.LogGet().string() + journal)) << journal;
        const qvtest::CTempFolder copy("qvsignal-copy");
        fs::copy_file(demo.LogGet(), copy / Orvik::Demo::LogName);
        {
            CConnection alone;
            alone.Open(copy / Orvik::Demo::LogName, CConnection::Access::ReadOnly);
            auto check = alone.Prepare("PRAGMA quick_check;");
            ASSERT_TRUE(check.Step());
            EXPECT_EQ(check.Text(0), "ok");
        }
        EXPECT_GE(Rows(copy / Orvik::Demo::LogName), rows);

        // As File > Exit leaves it: the log stopped in its manager's file,
        // the workspace to open next time, the window's placement.
        const auto logs = demotest::DemoLogManagerRead(demo.FolderGet() / Orvik::Demo::LogManagerName);
        ASSERT_EQ(logs.logs.size(), 1u);
        EXPECT_FALSE(logs.logs.front().active);
        const Orvik::Profile::CProfile profile;
        EXPECT_EQ(profile.TextGet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace).toStdString(),
                  (demo.FolderGet() / Orvik::Demo::WorkspaceName).string());
        EXPECT_TRUE(profile.Contains(Orvik::Profile::WindowPlacement, Orvik::Profile::Left));
    }
}

// A second signal while the monitor ends on the first (here waiting for
// another program that reads the log) ends it at once, by that signal.
TEST(DemoProgram, ASecondSignalDuringTheEndEndsTheMonitorAtOnce)
{
    CDemoMonitor demo;
    qvtest::CChildProcess& monitor = demo.ProgramGet();
    ASSERT_TRUE(monitor.Started());
    ASSERT_GE(demo.RowsWrittenWait(), 2) << monitor.EndTextGet() << "\n" << demo.SaidGet();
    CConnection reader;
    reader.Open(demo.LogGet(), CConnection::Access::ReadOnly);
    reader.Begin();
    auto count = reader.Prepare("SELECT count(*) FROM DataTable;");
    ASSERT_TRUE(count.Step());

    ASSERT_EQ(::kill(monitor.PidGet(), SIGTERM), 0);
    ASSERT_TRUE(demo.LineWait("QVMonitor: SIGTERM: ")) << demo.SaidGet() << monitor.EndTextGet();
    ASSERT_EQ(::kill(monitor.PidGet(), SIGTERM), 0);
    ASSERT_TRUE(demo.EndWait()) << demo.SaidGet();
    EXPECT_EQ(monitor.EndTextGet(), "killed by signal 15 (SIGTERM)") << demo.SaidGet();
}

} // namespace
