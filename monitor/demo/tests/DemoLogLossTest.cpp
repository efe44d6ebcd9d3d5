// The demo's log running from the open of its workspace (as saved while it
// ran) loses readings and writes again, as a user meets it:
// - the monitoring program itself, started as quorvane-demo starts it, under
//   a file size limit as `ulimit -f` sets one: the log loses readings and
//   says so, the program goes on, and once the limit is lifted the log writes
//   again (the program's developer output, QV_DEBUG, shows what it tells);
// - the log list meanwhile: the log's row shows it running, losing readings,
//   then running again, never what an idle log shows.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "DemoLogManagerFile.h"
#include "Demo/DemoFiles.h"
#include "LogDb/Connection.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogView.h"
#include "Monitor/Templates.h"
#include "Shell/DocTemplate.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/MonitorRun.h"
#include "qvtest/TempFolder.h"
#include "qvtest/TempProfile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Orvik::Quorvane;
using demotest::DemoLogRunningSet;

// The program's output up to the first line that holds `text`; whether one
// came within two minutes, before the program ended.
bool Said(qvtest::CChildProcess& program, const std::string& text, std::string& heard)
{
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        const auto line = program.LineRead(60s);
        if (!line) return false;
        heard += *line + "\n";
        if (line->find(text) != std::string::npos) return true;
    }
    return false;
}

// For a failure: how the program ended (given a moment to end when its
// output closed), or that it still runs.
std::string Ending(qvtest::CChildProcess& program)
{
    program.EndWait(10s);
    return "the program: " + program.EndTextGet() + "\n";
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(DemoProgram, UnderAFileSizeLimitTheLogLosesReadingsAndTheProgramGoesOn)
{
    const qvtest::CTempProfile profile;
    const qvtest::CTempFolder folder("qvlimit");
    Orvik::Demo::FilesWrite(folder.Path());
    DemoLogRunningSet(folder / Orvik::Demo::LogManagerName);
    const std::string log = (folder / Orvik::Demo::LogName).string();
    const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", profile.PathGet().toStdString());
    const qvtest::CEnvironmentSet scenario("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario");
    // What the log tells the user, the program's developer output says too.
    const qvtest::CEnvironmentSet debug("QV_DEBUG", "1");

    // Started under `ulimit -f 64` (64 blocks of 512 bytes), the program
    // alone: the log's file and its journals soon cannot grow.
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    qvtest::CChildProcess monitor({QV_BINARY_DIR "/bin/QVMonitor"}, false, true, 64 * 512);
    ASSERT_TRUE(monitor.Started());

    // Once the log writes ahead, another program reads it from a snapshot it
    // keeps: the journal beside the log grows with every row, soon to the limit.
    std::string heard;
    const auto begun = std::chrono::steady_clock::now();
    while (!fs::exists(log + "-wal") && std::chrono::steady_clock::now() - begun < 60s)
        if (const auto line = monitor.LineRead(100ms)) heard += *line + "\n";
    ASSERT_TRUE(fs::exists(log + "-wal")) << heard << Ending(monitor);
    Orvik::Quorvane::Database::CConnection reader;
    reader.Open(log, Orvik::Quorvane::Database::CConnection::Access::ReadOnly);
    reader.Begin();
    Orvik::Quorvane::Database::CStatement count = reader.Prepare("SELECT count(*) FROM DataTable;");
    ASSERT_TRUE(count.Step());
    const std::string lost = "Readings of the log " + log + " are being lost: ";
    ASSERT_TRUE(Said(monitor, lost, heard)) << heard << Ending(monitor);
    ASSERT_FALSE(monitor.EndWait(0ms)) << "the program runs on: " << monitor.EndTextGet();
    // Told with the system's reason: a size limit, not a full disk or a quota.
    const std::string told = heard.substr(heard.rfind(lost));
    EXPECT_NE(told.find(" (File too large). The log goes on trying"), std::string::npos) << told;

    // Room again: the log says when rows reach its file, having said the
    // loss once.
    ASSERT_EQ(::prlimit(monitor.PidGet(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    const std::string again = "The log " + log + " writes readings again.";
    EXPECT_TRUE(Said(monitor, again, heard)) << heard << Ending(monitor);
    EXPECT_EQ(Count(heard, lost), 1u) << heard;
    // Every reading lost is told with the reason too, one reading as one.
    std::istringstream lines(heard);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" lost: ") == std::string::npos) continue;
        EXPECT_NE(line.find("(File too large)"), std::string::npos) << line;
        int first = -1;
        int last = -1;
        if (std::sscanf(line.c_str(), "Readings %d to %d were lost", &first, &last) == 2) {
            EXPECT_LT(first, last) << line;
        }
    }
    EXPECT_FALSE(monitor.EndWait(0ms)) << "the program runs on: " << monitor.EndTextGet();
}

TEST(DemoJourney, TheLogListShowsARunningLogLosingReadingsThenWritingAgain)
{
    qvtest::CMonitorDemo run(Orvik::Quorvane::ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    const fs::path folder = run.FolderGet().toStdString();
    ASSERT_TRUE(run.DemoRestart([&] { DemoLogRunningSet(folder / Orvik::Demo::LogManagerName); }));
    ASSERT_TRUE(run.StartedGet());
    Database::CLogDoc* logs = nullptr;
    for (CDocTemplate* docTemplate : run.ApplicationGet().DocTemplatesGet())
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            if (auto* list = dynamic_cast<Database::CLogDoc*>(document)) logs = list;
    ASSERT_NE(logs, nullptr);
    ASSERT_EQ(logs->ExperimentsGet().size(), 1u);
    const Database::ExperimentHandle log = logs->ExperimentsGet().front();
    ASSERT_TRUE(log->IsActive());
    auto* view = logs->FramesGet().front()->findChild<Database::CLogView*>();
    ASSERT_NE(view, nullptr);
    const auto row = [&] { return view->item(0, Database::CLogView::TimeColumn)->text().toStdString(); };
    const std::string running = " - < ...active... >";
    EXPECT_EQ(run.MainFrameGet().ActiveLogCountGet(), 1);
    EXPECT_TRUE(row().ends_with(running)) << row();
    EXPECT_NE(log->StartTimeGet(), log->StopTimeGet()) << "the log started now";
    Database::CQuorvaneDb& database = log->DatabaseGet();
    ASSERT_TRUE(qvtest::EventsUntil([&] { return database.LastCommittedReadingGet() >= 0; }));

    run.ui->Answer(Orvik::Ui::Button::Ok); // the box of the loss
    {
        const qvtest::CFileSizeLimit limit(4096);
        EXPECT_TRUE(qvtest::EventsUntil([&] { return row().find(" - < ...losing readings: ") != std::string::npos; }))
            << row();
    }
    const std::int32_t lost = database.LastReadingGet();
    EXPECT_TRUE(qvtest::EventsUntil([&] { return database.LastCommittedReadingGet() > lost; }));
    EXPECT_TRUE(qvtest::EventsUntil([&] { return row().ends_with(running); })) << row();
    EXPECT_EQ(run.MainFrameGet().ActiveLogCountGet(), 1);
    EXPECT_EQ(run.ui->BoxTexts().size(), 1);
    EXPECT_TRUE(run.ui->Failures().isEmpty()) << run.ui->Failures().join("\n").toStdString();
}

} // namespace
