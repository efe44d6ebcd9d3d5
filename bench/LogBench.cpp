// Rows into a log database: 10^5 and 10^6 rows of 16 channels with the
// instantaneous value, average, maximum and minimum, four readings per row,
// through CQuorvaneDb::AddTimedEntry on a fresh file, beside one prepared
// INSERT of the same cells in a single transaction on another fresh file in
// the same folder with the same pragmas and journal. The ratio of the two rates is
// what the log's statistics, row assembly, commit batching and the copying
// of committed pages into the file every 2 s cost.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Database/QuorvaneDb.h"
#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

constexpr int Channels = 16;
constexpr int ReadingsPerRow = 4;
constexpr std::uint32_t Mask = Instantaneous | Average | Maximum | Minimum;

const qvtest::CTempFolder& Folder()
{
    static const qvtest::CTempFolder folder("qvlogbench");
    return folder;
}

// A fresh log of the benchmark's layout; an interval of one second with a
// reading every 250 ms gives a row every fourth reading.
std::string FreshLog(const std::string& name)
{
    const std::string path = (Folder() / name).string();
    DatabaseFilesRemove(path);
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Channel " + std::to_string(id); });
    CQuorvaneDb::Info info;
    info.interval = CRelativeTime(0, 0, 0, 1);
    info.statisticsMask = Mask;
    for (std::uint16_t id = 1; id <= Channels; ++id)
        info.channels[id] = 1;
    CQuorvaneDb::Create(path, info);
    return path;
}

void AddTimedEntryRows(benchmark::State& state)
{
    const auto rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshLog("timed.qvd");
        CQuorvaneDb log(path, true);
        CTime time;
        time.year = 2026;
        time.month = 12;
        time.day = 17;
        std::map<std::uint16_t, double> values;
        state.ResumeTiming();
        for (int reading = 0; log.LastReadingGet() < rows - 1; ++reading) {
            for (std::uint16_t id = 1; id <= Channels; ++id)
                values[id] = 20.0 + id + 0.001 * (reading % 97);
            log.AddTimedEntry(time, values);
            time += CRelativeTime(0, 0, 0, 0, 1000 / ReadingsPerRow);
        }
        log.Commit();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void PreparedInsertRows(benchmark::State& state)
{
    const auto rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshLog("raw.qvd");
        CConnection connection;
        connection.Open(path, CConnection::Access::ReadWrite);
        connection.WriteAheadBegin(); // as the log's writer
        const int columns = 3 + Channels * 4;
        std::string sql = "INSERT INTO DataTable VALUES (?";
        for (int column = 1; column < columns; ++column)
            sql += ",?";
        sql += ");";
        const std::string time = TimeTextFormat({2026, 12, 17, 0, 0, 0});
        state.ResumeTiming();
        CStatement insert = connection.Prepare(sql);
        connection.Begin();
        for (int row = 0; row < rows; ++row) {
            insert.BindInteger(0, row);
            insert.BindText(1, time);
            insert.BindDouble(2, row / 60.0);
            for (int column = 3; column < columns; ++column)
                insert.BindDouble(column, static_cast<float>(20.0 + column + 0.001 * (row % 97)));
            insert.Step();
            insert.Reset();
        }
        connection.Commit();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// A million rows take long enough for the copying into the file every 2 s
// to count.
BENCHMARK(AddTimedEntryRows)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreparedInsertRows)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
