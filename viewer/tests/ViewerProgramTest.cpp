// QVViewer as a user's system meets it: a file size limit (`ulimit -f`) and
// the signals that end programs (Ui/SignalEnd.h).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../core/tests/ViewerFixture.h"
#include "Profile/Profile.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/ProgramSignals.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ViewerProgram, LivesThroughTheSignalOfAFileSizeLimit)
{
    qvtest::FileSizeSignalCheck("QVViewer");
}

// The viewer exports a log under a limit that the export outgrows, the
// limit its own: the write fails and a box says so; the viewer goes on, and
// the export it was to replace stays as it was, with nothing beside it.
TEST(ViewerProgram, AnExportPastAFileSizeLimitFailsInABoxAndTheFileBeforeStays)
{
    const qvtest::CTempFolder folder("qvexport");
    const qvtest::CTempFolder profile("qvprofile");
    const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", profile.Path().string());
    const fs::path log = folder / "log.qvd";
    LogMake(log, Layout(2, 2 | 8), {"a", "b"}, 2000, [](int row) {
        return std::vector<std::optional<double>>{row, row + 0.5, 2.0 * row, 2.0 * row + 0.5};
    });
    const fs::path before = folder / "before.csv";
    const std::string kept = "the export made before\n";
    std::ofstream(before, std::ios::binary) << kept;

    constexpr rlim_t Limit = 16 * 1024;
    qvtest::CChildProcess viewer({QV_VIEWER_EXPORT_CHILD, log.string(), folder.Path().string(), "before"}, false, true,
                                 Limit);
    ASSERT_TRUE(viewer.Started());
    const std::string said = viewer.OutputRead(120s);
    ASSERT_TRUE(viewer.EndWait(60s)) << said;
    EXPECT_EQ(viewer.EndTextGet(), "exit status 0") << said;
    EXPECT_NE(said.find("box: " + before.string() + ": write failed: File too large\n"), std::string::npos) << said;
    EXPECT_NE(said.find("goes on\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("unforeseen"), std::string::npos) << said;
    EXPECT_EQ(Bytes(before), kept);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"log.qvd", "before.csv"}));
}

// SIGTERM (logout, shutdown, `kill`) comes while the viewer asks how to
// show the log named on its command line: the dialog closes unanswered and
// the viewer ends as File > Exit ends it, its panes' sizes in its profile,
// with 128 + 15.
TEST(ViewerProgram, SigtermEndsItAsExitDoesAlsoWithADialogOpen)
{
    qvtest::Application();
    const qvtest::CTempFolder folder("qvsigterm");
    const fs::path log = folder / "log.qvd";
    LogMake(log, Layout(2, 2 | 8), {"a", "b"}, 10, [](int row) {
        return std::vector<std::optional<double>>{row, row + 0.5, 2.0 * row, 2.0 * row + 0.5};
    });
    // Its developer output says when its window is made, just before the
    // dialog opens.
    const qvtest::CEnvironmentSet debug("QV_DEBUG", "1");
    qvtest::CProgramRun run("QVViewer", {log.string()});
    qvtest::CChildProcess& viewer = run.ProgramGet();
    ASSERT_TRUE(viewer.Started());
    std::string said;
    while (said.find("Chart (") == std::string::npos)
        if (const auto line = viewer.LineRead(60s))
            said += *line + "\n";
        else
            break;
    ASSERT_NE(said.find("Chart ("), std::string::npos) << said << viewer.EndTextGet();

    ASSERT_EQ(::kill(viewer.PidGet(), SIGTERM), 0);
    said += viewer.OutputRead(60s);
    ASSERT_TRUE(viewer.EndWait(60s)) << said;
    EXPECT_EQ(viewer.EndTextGet(), "exit status 143") << said;
    const Orvik::Profile::CProfile profile(QString::fromLatin1(Orvik::Profile::Viewer));
    EXPECT_TRUE(profile.Contains(Orvik::Profile::IOViewPosition, Orvik::Profile::Width)) << said;
    EXPECT_TRUE(profile.Contains(Orvik::Profile::ChartViewPosition, Orvik::Profile::Width)) << said;
}

} // namespace
