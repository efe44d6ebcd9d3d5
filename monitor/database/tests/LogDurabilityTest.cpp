// A log survives its writer being killed at any moment, and a closed log is
// a plain database file other programs open read-only.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "Database/QuorvaneDb.h"
#include "Database/UserNotice.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace Orvik::Quorvane::Database;
using namespace std::chrono_literals;

std::vector<std::int64_t> Readings(CConnection& connection)
{
    std::vector<std::int64_t> readings;
    CStatement query = connection.Prepare("SELECT iReading FROM DataTable ORDER BY rowid;");
    while (query.Step())
        readings.push_back(query.Integer(0));
    return readings;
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
    if (!shell.Started()) GTEST_SKIP() << "sqlite3 is not installed";
    const std::string output = shell.OutputRead(60s);
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_EQ(output, "delete\niReading\nTime\nElapsed (min)\nA (°C)\nAvg(A) (°C)\nB (°C)\nAvg(B) (°C)\nreal\n");
}

} // namespace
