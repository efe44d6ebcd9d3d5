// Exporting a full Excel 97-2000 sheet from a log through the monitor's
// CQuorvaneDb::Export: 65535 readings of 252 channels, with Time and the
// elapsed minutes 254 columns over 65536 rows, a workbook of about 302 MB.
// Time says how long it takes; run under /usr/bin/time -v, the peak resident
// size says what it holds in memory, which stays below the workbook's size:
//   /usr/bin/time -v bench_export
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Database/QuorvaneDb.h"
#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace Orvik::Quorvane::Database;

constexpr int Readings = 65535;
constexpr int Channels = 252;

const qvtest::CTempFolder& Folder()
{
    static const qvtest::CTempFolder folder("qvexportbench");
    return folder;
}

// The log, made once: reading i of channel k holds i / 8 + k.
std::string Log()
{
    static const std::string path = [] {
        const std::string log = (Folder() / "full.qvd").string();
        CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Channel " + std::to_string(id); });
        CQuorvaneDb::Info info;
        for (std::uint16_t id = 1; id <= Channels; ++id)
            info.channels[id] = 1;
        CQuorvaneDb::Create(log, info);
        CConnection connection;
        connection.Open(log, CConnection::Access::ReadWrite);
        std::string values;
        for (int k = 0; k < Channels; ++k)
            values += ", i / 8.0 + " + std::to_string(k);
        connection.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(Readings - 1) +
                           ") INSERT INTO DataTable SELECT i, datetime('2024-01-01 00:00:00', '+' || i || ' seconds'), "
                           "i / 60.0" +
                           values + " FROM n;");
        return log;
    }();
    return path;
}

void ExcelFullSheet(benchmark::State& state)
{
    const std::string log = Log();
    const std::filesystem::path target = Folder() / "full.xls";
    std::vector<std::string> channels;
    for (int id = 1; id <= Channels; ++id)
        channels.push_back("Channel " + std::to_string(id));
    using namespace std::chrono;
    const local_seconds zero = local_days{year(2024) / 1 / 1};
    const ExportOptions options(ExportOptions::Excel97, target.string(), "Full", true, ExportOptions::Minutes, zero,
                                zero + seconds(Readings), channels, Instantaneous);
    CQuorvaneDb database(log, true);
    for (auto _ : state)
        database.Export(options);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(target)) / 1e6;
    std::filesystem::remove(target);
}

BENCHMARK(ExcelFullSheet)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
