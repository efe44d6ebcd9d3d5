// The viewer's load of a log of 10^6 rows (8 channels, instantaneous and
// average, single-precision columns, half the channels in Kelvin shown in
// Celsius): the check, the scan, both passes, every input and statistic
// (ViewerLoad), beside a bare loop over the engine's C interface that reads
// the same rows and columns into vectors (BareRead). The aim: the load takes
// at most twice the bare read.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"
#include "Viewer/FilterModel.h"
#include "Viewer/LogReader.h"

namespace {

namespace V = Orvik::Quorvane::Viewer;
namespace D = Orvik::Quorvane::Database;

constexpr int kRows = 1000000;
// Two statistics per channel give 16 value columns, or 16 million values over all the rows.
constexpr int kChannels = 8;

// The log, made once and removed at exit.
class CBenchLog {
public:
    CBenchLog()
    {
        // The process id in the name keeps two runs at the same time from writing to one file.
        _path = std::filesystem::temp_directory_path() / ("qvviewer-bench-" + std::to_string(::getpid()) + ".qvd");
        D::LogLayout layout;
        // One second in minutes, the same step as the row times and the elapsed column below.
        layout.intervalMinutes = 1.0 / 60;
        layout.statisticsMask = D::Instantaneous | D::Average;
        std::vector<std::string> aliases;
        for (int id = 1; id <= kChannels; ++id) {
            // Channels 1 to 4 are stored in Kelvin and 5 to 8 in Celsius, so a load shown in
            // Celsius has to convert half of them.
            layout.channels[static_cast<std::uint16_t>(id)] = id <= kChannels / 2 ? V::Kelvin : V::Celsius;
            aliases.push_back(std::string(1, 'T').append(std::to_string(id)));
        }
        D::CConnection::FileCreate(_path);
        D::CConnection connection;
        connection.Open(_path, D::CConnection::Access::ReadWrite);
        D::SchemaCreate(connection, layout, aliases);
        D::CRowWriter writer(connection);
        // One transaction around all the inserts, since SQLite would otherwise commit each row by
        // itself.
        connection.Begin();
        const auto start = std::chrono::local_days{std::chrono::year(2024) / 1 / 1};
        for (int row = 0; row < kRows; ++row) {
            writer.RowBegin();
            writer.IntegerSet(0, row);
            writer.TextSet(1, D::TimeTextFormat(D::LogTimeFrom(start + std::chrono::seconds(row))));
            writer.DoubleSet(2, row / 60.0);
            // The values repeat every 1000 rows: row 1234, column 3 holds 280 + 2.34 + 3 = 285.34.
            for (int column = 0; column < 2 * kChannels; ++column)
                writer.DoubleSet(D::FirstValueColumn + column, 280.0 + (row % 1000) * 0.01 + column);
            writer.RowInsert();
        }
        connection.Commit();
    }
    ~CBenchLog()
    {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

const std::filesystem::path& LogPath()
{
    // Built by whichever benchmark asks first and then shared, so both read the same file.
    static CBenchLog log;
    return log.Path();
}

void ViewerLoad(benchmark::State& state)
{
    // Fetched before the loop, so that building the log stays out of the measured time.
    const auto& path = LogPath();
    for (auto _ : state) {
        if (V::DatabaseCheck(path)) state.SkipWithError("check failed");
        const V::CDbFilterModel model(path, V::Scan(path), {V::Minutes, V::Celsius, std::nullopt}, false);
        V::FilterPlan plan;
        // Prepare fills the plan whose request Load then runs; a result that tests true counts as
        // a refusal.
        if (model.Prepare(plan)) state.SkipWithError("filter refused");
        V::LoadProgress progress;
        const V::LoadResult result = V::Load(plan.request, progress);
        // One series per channel and statistic, 16 in all; a load that did less would make the
        // ratio to the bare read meaningless.
        if (result.points != kRows || result.series != 2 * kChannels) state.SkipWithError("short load");
        benchmark::DoNotOptimize(result.values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(ViewerLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the values in their stored units and does no checks on the log, so it is the floor the
// load is measured against.
void BareRead(benchmark::State& state)
{
    const auto& path = LogPath();
    for (auto _ : state) {
        sqlite3* database = nullptr;
        sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        // Rowid order is the order SQLite stores the table in, so no sort is added to the read.
        sqlite3_prepare_v2(database, "SELECT * FROM DataTable ORDER BY rowid;", -1, &statement, nullptr);
        std::vector<std::string> times;
        std::vector<float> elapsed;
        std::vector<float> values;
        // Reserved up front, so that growing the vectors and copying their contents does not count
        // as reading.
        times.reserve(kRows);
        elapsed.reserve(kRows);
        values.reserve(static_cast<std::size_t>(kRows) * 2 * kChannels);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite's text pointer holds only until the next step, hence the copy into a string.
            times.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
            elapsed.push_back(static_cast<float>(sqlite3_column_double(statement, 2)));
            for (int column = 0; column < 2 * kChannels; ++column)
                values.push_back(static_cast<float>(sqlite3_column_double(statement, D::FirstValueColumn + column)));
        }
        // The statement goes first: sqlite3_close refuses to close a connection that still has one
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(database);
        // An error ends the loop above just as the last row does; the row count tells them apart.
        if (times.size() != kRows) state.SkipWithError("short read");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BareRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
