// Reading a log database for the viewer: the check that a file is a log at
// all, the scan that presets the filter, and the load of the chosen values.
// The layout (tables, columns, where each statistic lies, what makes a log
// valid) is the log database's own (LogDb/Schema.h), as the monitor writes
// and checks it.
//
// Every connection only reads, and makes nothing beside the file
// (Database::CConnection::Access::Look): the viewer never changes a log nor
// its folder, and a log that lacks its -wal says so whenever it is opened.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"

namespace Orvik::Quorvane::Viewer {

using Database::LogTime;

/// Characters of an alias the viewer keeps.
inline constexpr std::size_t AliasKept = 39;

inline constexpr char InvalidDatabase[] = "Error: Invalid or corrupt Quorvane Database";
inline constexpr char RetrieveError[] = "DAO Error: Error Retrieving Data from database";

/// One AliasTable row.
struct InputRecord {
    std::int32_t id = 0;
    std::string alias;
    std::int32_t unit = 0;
    std::int32_t dataColumn = 0;

    bool IsBath() const { return Database::IsBathId(static_cast<std::uint32_t>(id)); }
    /// Where its values lie, and their unit, as AliasTable holds them.
    Database::AliasRow Place() const { return {static_cast<std::uint16_t>(id), alias, unit, dataColumn}; }
};

/// Whether the file is a log the viewer can read, by the checks of the log
/// database (Database::LayoutRead). The message to show when not:
/// InvalidDatabase, then the file and why on a line of their own.
std::optional<std::string> DatabaseCheck(const std::filesystem::path& path);

/// The rows of DataTable in write order.
struct DataRange {
    std::optional<LogTime> first; ///< Time of the first row
    std::optional<LogTime> last;  ///< Time of the last row
    std::int64_t total = 0;       ///< rows
    bool gaps = false;            ///< the rows lie further apart than the first two
};
/// Throws logdb_error when the table cannot be read.
DataRange DataRangeRead(Database::CConnection& connection);

/// What the filter starts from.
struct ScanResult : DataRange {
    std::vector<InputRecord> inputs;
    double interval = 0.0;
    std::int32_t mode = 0;
    std::uint32_t infoType = 0;
    std::string standInNote; ///< empty for a log of measurements
    std::string missingRowsNote; ///< empty unless the log may lack its latest rows
};
/// Reads the presets; a table that fails to read ends the scan there,
/// keeping what was read.
ScanResult Scan(const std::filesystem::path& path);

/// One selected input as the load reads it.
struct LoadInput {
    Database::AliasRow place;  ///< its columns and stored unit
    std::int32_t axisUnit = 0; ///< unit of its axis
};

struct LoadRequest {
    std::filesystem::path path;
    std::vector<LoadInput> inputs; ///< the selected inputs in list order
    std::uint32_t mask = 0;        ///< statistics chosen
    std::uint32_t infoType = 0;    ///< statistics recorded
    std::int64_t n = 1;
    LogTime start, end;
};

/// Shared between the loading thread and whoever watches it.
struct LoadProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> points{0}; ///< 0 until known
    std::atomic<bool> stop{false};

    /// 0-100 for the progress bar.
    int PercentGet() const;
};

struct LoadResult {
    enum class Status { Done, Stopped, NoPoints, Failed };
    Status status = Status::Failed;
    std::string error; ///< Failed: the message; the engine's text goes to the debug lines
    std::int64_t points = 0;
    int series = 0;
    /// Series-major: series s, point p at s × points + p; MissingValue for a
    /// NULL cell.
    std::vector<float> values;
    std::vector<LogTime> times;
    std::vector<float> elapsed; ///< minutes
};

/// Reads rows F, F + n, F + 2n, … of the range [start, end] in write
/// order, both passes in one read transaction. Checks `progress.stop` at
/// every row.
LoadResult Load(const LoadRequest& request, LoadProgress& progress);

} // namespace Orvik::Quorvane::Viewer
