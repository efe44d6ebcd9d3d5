// A log survives its writer being killed at any moment, even while it is
// being made; its rows reach the disk without waiting for more readings, and
// the file alone, as a user copies it, holds them within seconds while the
// log runs and all of them once it is finished; a closed log is a plain
// database file other programs open read-only; a running log of some
// hundred megabytes is copied whole with the command its row advises.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Database/QuorvaneDb.h"
#include "Database/UserNotice.h"
#include "LogManager/LogText.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/LogCopy.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace Orvik::Quorvane::Database;
using namespace std::chrono_literals;

// A new log of the inputs `ids` in Celsius, named "Input <id>", a row per
// reading.
void LogCreate(const std::string& path, const std::vector<std::uint16_t>& ids)
{
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Input " + std::to_string(id); });
    CQuorvaneDb::Info info;
    for (const std::uint16_t id : ids)
        info.channels[id] = 1;
    CQuorvaneDb::Create(path, info);
    CQuorvaneDb::InputAliasSourceSet({});
}

std::vector<std::int64_t> Readings(CConnection& connection)
{
    std::vector<std::int64_t> readings;
    CStatement query = connection.Prepare("SELECT iReading FROM DataTable ORDER BY rowid;");
    while (query.Step())
        readings.push_back(query.Integer(0));
    return readings;
}

// Six rows into `log`, while `reader`, another program, reads from a
// snapshot it took after the third and keeps.
void RowsPastAReadersSnapshot(CQuorvaneDb& log, const std::string& path, CConnection& reader)
{
    for (int row = 0; row < 6; ++row) {
        log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, double(row)}});
        log.Commit();
        if (row == 2) {
            reader.Open(path, CConnection::Access::ReadOnly);
            reader.Begin();
            ASSERT_EQ(Readings(reader).size(), 3u);
        }
    }
}

TEST(LogDurability, AWriterKilledAtRandomMomentsLeavesAValidLogThatGoesOn)
{
    qvtest::CTempFolder folder("qvcrash");
    const std::string path = (folder / "crash.qvd").string();
    std::mt19937 random(16);
    std::uniform_int_distribution<int> pause(0, 400);
    std::int32_t last = -1; // the last reading on disk after the previous round
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::int32_t reported = -1;
        {
            qvtest::CChildProcess writer({QV_LOG_CHILD, path});
            ASSERT_TRUE(writer.Started());
            // Logging goes on after the last row on disk.
            ASSERT_EQ(writer.LineRead(60s), "start " + std::to_string(last));
            const auto line = writer.LineRead(60s);
            ASSERT_TRUE(line.has_value());
            reported = std::stoi(*line);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause(random));
            while (std::chrono::steady_clock::now() < until)
                if (const auto more = writer.LineRead(10ms)) reported = std::stoi(*more);
            writer.Kill();
            writer.Wait();
            // What it reported before it died is on disk too.
            while (const auto more = writer.LineRead(5s))
                reported = std::stoi(*more);
        }
        {
            CConnection check;
            check.Open(path, CConnection::Access::ReadWrite);
            CStatement integrity = check.Prepare("PRAGMA integrity_check;");
            ASSERT_TRUE(integrity.Step());
            EXPECT_EQ(integrity.Text(0), "ok");
            const std::vector<std::int64_t> readings = Readings(check);
            ASSERT_FALSE(readings.empty());
            for (std::size_t i = 0; i < readings.size(); ++i)
                ASSERT_EQ(readings[i], static_cast<std::int64_t>(i));
            EXPECT_GE(readings.back(), reported);
        }
        CQuorvaneDb log(path, true);
        EXPECT_GE(log.LastReadingGet(), reported);
        last = log.LastReadingGet();
    }
}

// Twenty makers started and killed: about half a second each under the
// sanitizers, most of it the program starting. What a killed maker left
// hidden goes with the next log made beside it.
TEST(LogDurability, ACreationKilledAtRandomMomentsLeavesNoFileOrAWholeEmptyLog)
{
    qvtest::CTempFolder folder("qvmake");
    std::mt19937 random(4);
    std::uniform_int_distribution<int> pause(0, 80);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::filesystem::path made = folder / std::to_string(round);
        std::filesystem::create_directory(made);
        {
            qvtest::CChildProcess maker({QV_LOG_CHILD, "--create", made.string()});
            ASSERT_TRUE(maker.Started());
            // The first log is made: from now on the maker is inside Create.
            ASSERT_TRUE(maker.LineRead(60s).has_value());
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            maker.Kill();
            maker.Wait();
        }
        int logs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(made)) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') continue; // a maker's own unfinished file, hidden
            SCOPED_TRACE(name);
            ASSERT_EQ(entry.path().extension(), ".qvd") << "no journal beside a log";
            CQuorvaneDb log(entry.path().string(), true);
            EXPECT_EQ(log.LastReadingGet(), -1);
            ++logs;
        }
        EXPECT_GE(logs, 1);
        // The next log made in that folder clears what the killed maker left.
        LogCreate((made / "next.qvd").string(), {1});
        for (const auto& entry : std::filesystem::directory_iterator(made))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// The figures are checked from the moment a write returned: a check fails only
// when it began that long after the write and still found the row missing,
// so a slow machine that delays the test never fails it.

TEST(LogDurability, WrittenRowsCommitWithoutAFurtherReading)
{
    qvtest::CTempFolder folder("qvquiet");
    const std::string path = (folder / "quiet.qvd").string();
    LogCreate(path, {3});
    CQuorvaneDb log(path, true);
    CConnection reader;
    reader.Open(path, CConnection::Access::ReadOnly);
    log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, 1.0}});
    std::this_thread::sleep_for(10ms);
    // Its commit is due later, and the input falls silent after it.
    log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, 2.0}});
    const auto written = std::chrono::steady_clock::now();
    for (;;) {
        const auto asked = std::chrono::steady_clock::now();
        if (Readings(reader).size() == 2) break;
        ASSERT_LT(asked - written, 1s) << "another program does not see a written row within 1 s";
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(log.LastCommittedReadingGet(), 1);
}

TEST(LogDurability, WhileALogRunsTheFileAloneHoldsItsRowsWithinSeconds)
{
    qvtest::CTempFolder folder("qvlag");
    const std::string path = (folder / "running.qvd").string();
    LogCreate(path, {3, 7});
    CQuorvaneDb log(path, true);
    // Twenty rows a second, longer than the figure; each row's time is when
    // its write returned.
    constexpr auto Behind = 10s;
    std::mutex lock; // guards written
    std::vector<std::chrono::steady_clock::time_point> written;
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (int row = 0; writing; ++row) {
            log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, double(row)}, {7, 1.0}});
            {
                std::lock_guard guard(lock);
                written.push_back(std::chrono::steady_clock::now());
            }
            std::this_thread::sleep_for(50ms);
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    int checked = 0; // copies that had to hold rows
    while (std::chrono::steady_clock::now() - begin < Behind + 2s) {
        const auto copied = std::chrono::steady_clock::now();
        // A copy caught while rows were moved into the file is not whole:
        // such a copy proves nothing here and is made again.
        if (const std::optional<std::int64_t> rows = qvtest::CopiedRows(path, folder / "copy.qvd")) {
            std::int64_t due = 0;
            {
                std::lock_guard guard(lock);
                due = std::count_if(written.begin(), written.end(), [&](auto time) { return time <= copied - Behind; });
            }
            EXPECT_GE(*rows, due) << "the file alone is more than 10 s behind the log";
            if (due > 0) ++checked;
        }
        std::this_thread::sleep_for(100ms);
    }
    writing = false;
    writer.join();
    EXPECT_GT(checked, 0);
}

TEST(LogDurability, TheProgramsEndWaitsForReadersAboutTwoSecondsInAllAndTheNextOpenFinishesTheLogs)
{
    qvtest::CTempFolder folder("qvend");
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<CQuorvaneDb>> logs;
    std::vector<CConnection> readers(3);
    for (std::size_t i = 0; i < readers.size(); ++i) {
        paths.push_back((folder / ("log" + std::to_string(i) + ".qvd")).string());
        LogCreate(paths[i], {3});
        logs.push_back(std::make_unique<CQuorvaneDb>(paths[i], true));
        ASSERT_NO_FATAL_FAILURE(RowsPastAReadersSnapshot(*logs[i], paths[i], readers[i]));
    }
    {
        const CQuorvaneDb::CProgramEnd end(2s);
        const auto begin = std::chrono::steady_clock::now();
        for (const auto& log : logs)
            EXPECT_FALSE(log->Finish());
        logs.clear();
        // 2 s for the readers, and a second for the rest on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s) << "the end waits about 2 s in all";
        EXPECT_EQ(end.UnfinishedGet(), paths);
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        readers[i].Rollback();
        readers[i].Close();
        ASSERT_TRUE(std::filesystem::exists(paths[i] + "-wal"));
        EXPECT_LT(qvtest::CopiedRows(paths[i], folder / "copy.qvd"), 6) << "the file alone lacks the later rows";
        const CQuorvaneDb reopened(paths[i], true);
        EXPECT_EQ(qvtest::CopiedRows(paths[i], folder / "copy.qvd"), 6);
        EXPECT_FALSE(std::filesystem::exists(paths[i] + "-wal"));
    }
}

// The 2 s are spent waiting for readers only: time the user takes before a
// log is finished (answering whether to save a document) leaves them whole.
TEST(LogDurability, TimeSpentElsewhereAtTheProgramsEndLeavesTheWaitForReadersWhole)
{
    qvtest::CTempFolder folder("qvendlater");
    const std::string path = (folder / "log.qvd").string();
    LogCreate(path, {3});
    CQuorvaneDb log(path, true);
    CConnection reader;
    ASSERT_NO_FATAL_FAILURE(RowsPastAReadersSnapshot(log, path, reader));
    const CQuorvaneDb::CProgramEnd end(2s);
    std::this_thread::sleep_for(2500ms);
    std::thread release([&] {
        std::this_thread::sleep_for(500ms);
        reader.Rollback();
    });
    EXPECT_TRUE(log.Finish()) << "the reader let go within the wait";
    release.join();
    EXPECT_TRUE(end.UnfinishedGet().empty());
    EXPECT_EQ(qvtest::CopiedRows(path, folder / "copy.qvd"), 6);
}

// What another program does with the file while the log is finished.
enum class Reader { None, Idle, ReadingUntilShortlyAfter };

class LogFinish : public testing::TestWithParam<Reader> {};

TEST_P(LogFinish, LeavesEveryRowInTheFileAlone)
{
    qvtest::CTempFolder folder("qvfinish");
    const std::string path = (folder / "finished.qvd").string();
    LogCreate(path, {3});
    CQuorvaneDb log(path, true);
    CConnection other;
    std::thread release;
    for (int row = 0; row < 40; ++row) {
        log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, double(row)}});
        if (row == 19) {
            log.Commit();
            if (GetParam() != Reader::None) {
                other.Open(path, CConnection::Access::ReadOnly);
                EXPECT_EQ(Readings(other).size(), 20u);
            }
            // A snapshot from before the last rows, let go while the log
            // is being finished.
            if (GetParam() == Reader::ReadingUntilShortlyAfter) {
                other.Begin();
                EXPECT_EQ(Readings(other).size(), 20u);
            }
        }
    }
    if (GetParam() == Reader::ReadingUntilShortlyAfter)
        release = std::thread([&] {
            std::this_thread::sleep_for(300ms);
            other.Rollback();
        });
    EXPECT_TRUE(log.Finish());
    if (release.joinable()) release.join();
    EXPECT_EQ(qvtest::CopiedRows(path, folder / "copy.qvd"), 40);
    if (GetParam() == Reader::None) {
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        CConnection reader;
        reader.Open(path, CConnection::Access::ReadOnly);
        CStatement mode = reader.Prepare("PRAGMA journal_mode;");
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "delete");
    }
    // A finished log goes on when rows come again.
    log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, 40.0}});
    log.Commit();
    EXPECT_EQ(log.LastCommittedReadingGet(), 40);
}

std::string ReaderName(const testing::TestParamInfo<Reader>& info)
{
    switch (info.param) {
    case Reader::None:
        return "None";
    case Reader::Idle:
        return "Idle";
    default:
        return "ReadingUntilShortlyAfter";
    }
}

INSTANTIATE_TEST_SUITE_P(OtherReaders, LogFinish,
                         testing::Values(Reader::None, Reader::Idle, Reader::ReadingUntilShortlyAfter), ReaderName);

TEST(LogDurability, AClosedLogOpensReadOnlyInTheCommandLineShell)
{
    qvtest::CTempFolder folder("qvcli");
    const std::string path = (folder / "closed.qvd").string();
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return id == 3 ? "A" : "B"; });
    CQuorvaneDb::Info info;
    info.channels = {{3, 1}, {7, 1}};
    info.statisticsMask = 1 | 2;
    CQuorvaneDb::Create(path, info);
    CQuorvaneDb::InputAliasSourceSet({});
    {
        CQuorvaneDb log(path, true);
        log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, 20.0}, {7, 21.0}});
    }
    qvtest::CChildProcess shell({"sqlite3", "-readonly", path,
                                 "PRAGMA journal_mode; SELECT name FROM pragma_table_info('DataTable'); "
                                 "SELECT typeof(\"A (°C)\") FROM DataTable;"});
    if (!shell.Started()) QV_SQLITE3_MISSING();
    const std::string output = shell.OutputRead(60s);
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_EQ(output, "delete\niReading\nTime\nElapsed (min)\nA (°C)\nAvg(A) (°C)\nB (°C)\nAvg(B) (°C)\nreal\n");
}

// The copy the running log's Log File cell advises, run as a user runs it in a
// shell, of a log of some hundred megabytes while its writer commits rows at
// a log's pace: the copy ends and holds every row committed before it began,
// at whatever moment of the writer's commits it starts.
TEST(LogDurability, TheAdvisedCopyOfABigRunningLogEndsWithItsRows)
{
    qvtest::CTempFolder top("qvbig");
    // A folder a shell must be told with care.
    const std::filesystem::path folder = top / "Bob's logs";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "Big log.qvd").string();
    // Wide rows, every statistic of 40 inputs, about a page each: 85000 rows
    // make some 350 MB, the size that the log's commits kept SQLite's
    // .backup from ever copying.
    std::vector<std::uint16_t> ids;
    for (std::uint16_t id = 1; id <= 40; ++id)
        ids.push_back(id);
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Input " + std::to_string(id); });
    CQuorvaneDb::Info info;
    for (const std::uint16_t id : ids)
        info.channels[id] = 1;
    info.statisticsMask = Instantaneous | Average | StandardDeviation | Maximum | Minimum | Spread;
    CQuorvaneDb::Create(path, info);
    CQuorvaneDb::InputAliasSourceSet({});
    constexpr int Rows = 85000;
    {
        CConnection fill;
        fill.Open(path, CConnection::Access::ReadWrite);
        std::string values;
        for (std::size_t column = FirstValueColumn; column < FirstValueColumn + ids.size() * 6; ++column)
            values += ", i + 0." + std::to_string(column);
        fill.Begin();
        fill.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(Rows - 1) +
                     ") INSERT INTO DataTable SELECT i, strftime('%Y-%m-%d %H:%M:%S', 1765000000 + i, "
                     "'unixepoch'), i / 60.0" +
                     values + " FROM n;");
        fill.Commit();
    }
    ASSERT_GT(std::filesystem::file_size(path), 300u << 20);

    // The log runs on, 20 rows a second, committed 4 times a second.
    qvtest::CChildProcess writer({QV_LOG_CHILD, path, "20"});
    ASSERT_TRUE(writer.Started());
    ASSERT_EQ(writer.LineRead(60s), "start " + std::to_string(Rows - 1));
    std::int32_t committed = -1;
    while (committed < Rows + 10)
        if (const auto line = writer.LineRead(60s))
            committed = std::stoi(*line);
        else
            FAIL() << "the writer commits no rows";

    const std::optional<int> copied = qvtest::AdvisedCopyRun(LogCopyHint(path, true), folder, 120s);
    if (copied == 127) QV_SQLITE3_MISSING();
    ASSERT_EQ(copied, 0) << "the copy ends, and well";
    CConnection copy;
    copy.Open(folder / "Copy.qvd", CConnection::Access::ReadOnly);
    CStatement check = copy.Prepare("PRAGMA quick_check;");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    CStatement count = copy.Prepare("SELECT count(*), max(iReading) FROM DataTable;");
    ASSERT_TRUE(count.Step());
    EXPECT_GE(count.Integer(1), committed);
    EXPECT_EQ(count.Integer(0), count.Integer(1) + 1);
}

} // namespace
