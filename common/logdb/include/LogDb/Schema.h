// The tables of a log database and the rules that place a log's values in
// them: the one place that knows the layout. The monitor writes by these
// rules; the monitor, the viewer and the export read and check by them.
//
//   InfoTable  (one row)      Interval DOUBLE (decimal minutes), Mode INTEGER
//                             (0 timed, 1 direct, 2 remote control), InfoType
//                             INTEGER (statistics mask), and in some logs
//                             Description TEXT (what the readings are not,
//                             such as measurements of a stand-in converter)
//   AliasTable (a row per     ID INTEGER (65535, 65534 for the baths), Alias
//   bath, then per channel)   VARCHAR(32), Units INTEGER (unit code),
//                             iDataColumn INTEGER (first value column)
//   DataTable  (a row per     iReading INTEGER, Time DATETIME (local text
//   entry)                    "YYYY-MM-DD HH:MM:SS"), "Elapsed (min)" DOUBLE,
//                             the bath columns, then per channel in ascending
//                             id order one column per set statistic bit:
//                             DOUBLE with baths, FLOAT without; a bath has
//                             one column, its value
//
// Index "Primary Key" over DataTable(Time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LogDb/Connection.h"

namespace Orvik::Quorvane::Database {

inline constexpr std::uint16_t BathId = 65535;
inline constexpr std::uint16_t SecondBathId = 65534;
inline constexpr bool IsBathId(std::uint32_t id)
{
    return id == BathId || id == SecondBathId;
}
inline constexpr std::int32_t CelsiusUnit = 1;
/// DataTable's leading columns; the values follow from FirstValueColumn on.
inline constexpr int ReadingColumn = 0;
inline constexpr int TimeColumn = 1;
inline constexpr int ElapsedColumn = 2;
inline constexpr std::int32_t FirstValueColumn = 3;
inline constexpr std::size_t AliasCharacters = 32;
/// Unit codes from Boolean (0) to None (10).
inline constexpr std::int32_t UnitCodeCount = 11;

/// Statistic bits of a log's mask, in column order.
enum StatisticBit : std::uint32_t {
    Instantaneous = 1,
    Average = 2,
    StandardDeviation = 4,
    Maximum = 8,
    Minimum = 16,
    Spread = 32,
};

/// The set bits of a statistics mask, lowest first: the order of a
/// channel's value columns.
std::vector<std::uint32_t> StatisticBitsOf(std::uint32_t mask);

/// What a log database records, as stored.
struct LogLayout {
    double intervalMinutes = 0.0;
    std::int32_t mode = 0;
    bool bath = false;
    std::uint32_t bathCount = 0;
    std::map<std::uint16_t, std::int32_t> channels; ///< logged id -> unit code
    std::uint32_t statisticsMask = 1;

    static constexpr std::int32_t RemoteControlMode = 2;

    bool HasBaths() const { return mode == RemoteControlMode || bath; }
    /// Bath columns: 0, 1, or 2 when the bath count is above 1.
    int BathColumns() const { return HasBaths() ? (bathCount > 1 ? 2 : 1) : 0; }
    /// Set bits of the statistics mask.
    int StatisticCount() const;
    /// First value column of the k-th channel in ascending id order.
    std::int32_t DataColumn(std::size_t k) const
    {
        return static_cast<std::int32_t>(k) * StatisticCount() + BathColumns() + FirstValueColumn;
    }
};

/// The short symbol of a unit code in column names: "T/F", "°C" … "V";
/// "<invalid>" for any other code, None (10) included.
std::string UnitSymbol(std::int32_t unit);

/// Name of the value column of a channel with alias `alias`, unit `unit` and
/// statistic bit `bit`: "A (°C)", "Avg(A) (°C)" and so on. A bit that names
/// no statistic keeps the alias unchanged and clears `understood`.
std::string StatisticColumnName(std::string_view alias, std::int32_t unit, std::uint32_t bit,
                                bool* understood = nullptr);

/// Writes the three tables and the index into a new database, in one
/// transaction: on failure nothing is left. `aliases` holds the bath names
/// first ("Bath", then "Bath2"), then one alias per channel in ascending id
/// order. Throws invalid_argument "DataTable" when the file already has one,
/// logdb_error on an alias beyond 32 characters or an engine failure.
/// `warn` receives texts the user should see (a mask bit with no name).
void SchemaCreate(CConnection& connection, const LogLayout& layout, const std::vector<std::string>& aliases,
                  const std::function<void(const std::string&)>& warn = {});

// ---- Readers -------------------------------------------------------------------

/// InfoTable's first row; the channels stay empty.
LogLayout InfoRead(CConnection& connection);
/// InfoTable's description; empty when the log has none.
std::string InfoDescriptionRead(CConnection& connection);
/// Writes InfoTable's description, adding its column to a log that lacks it.
void InfoDescriptionWrite(CConnection& connection, std::string_view text);

/// The sentence a log's description holds for each device whose inputs it
/// records that ran on one of our stand-in vendor libraries while the log
/// wrote rows: the library, and the device by its alias, or by its id when
/// it has none.
std::string StandInDescription(const std::string& library, std::uint16_t device, const std::string& alias);
/// What every reader of a log made on a stand-in shows: InfoTable's
/// description when it names a stand-in library, else empty (a log of
/// measurements).
std::string StandInNoteRead(CConnection& connection);

struct AliasRow {
    std::uint16_t id = 0;
    std::string alias;
    std::int32_t units = 0;
    std::int32_t dataColumn = 0;

    bool IsBath() const { return IsBathId(id); }
    /// The statistics the row has columns for in a log that records
    /// `recorded`: a channel those, a bath its one value, which is its
    /// instantaneous statistic (its column bears that name).
    std::uint32_t Statistics(std::uint32_t recorded) const { return IsBath() ? Instantaneous : recorded; }
    /// The DataTable column of statistic `bit`; none when the row has none.
    /// A row's statistics follow one another from iDataColumn on, in
    /// ascending bit order.
    std::optional<std::int32_t> StatisticColumn(std::uint32_t recorded, std::uint32_t bit) const;
};
/// AliasTable in table order.
std::vector<AliasRow> AliasRowsRead(CConnection& connection);
/// The alias stored under an id; none when no row has it.
std::optional<std::string> AliasRead(CConnection& connection, std::uint16_t id);

/// Whether a DataTable column holds its values in single precision.
bool IsSingleColumn(const CConnection::Column& column);

/// A log database's layout as stored: what the writer, the viewer and the
/// export place and find their columns by.
struct StoredLayout {
    LogLayout info;                           ///< InfoTable; the channels and baths of AliasTable
    std::vector<AliasRow> rows;               ///< AliasTable in table order
    std::vector<CConnection::Column> columns; ///< DataTable
};
/// Reads the layout and checks that it holds together: the three tables,
/// InfoTable's row, DataTable beginning with iReading, Time and "Elapsed
/// (min)", every AliasTable row with a unit code and with its value columns
/// among DataTable's value columns. None when it does not, with what is wrong
/// in `fault`; logdb_error when the engine fails.
std::optional<StoredLayout> LayoutRead(CConnection& connection, std::string* fault = nullptr);
/// Whether the file at `path` holds a log, read on a look that makes nothing
/// in or beside it (CConnection::Access::Look), so that a file refused here
/// and its folder stay as they were: what is wrong (LayoutRead's words), none
/// for a log. logdb_error naming the file when it is no database at all or
/// the engine fails.
std::optional<std::string> LogFileFault(const std::filesystem::path& path);

/// What a log in write-ahead form without its -wal says of itself
/// (WriteAheadWithoutJournal): that the rows of its last seconds may be
/// missing, naming the -wal file that is not beside it. None for any other
/// file. Asked before a connection that may finish the file or make a -wal
/// beside it.
std::optional<std::string> MissingRowsNote(const std::filesystem::path& path);

struct DataSummary {
    std::string timeZero; ///< earliest Time
    std::int32_t lastReading = -1;
};
/// Earliest time and largest reading number; none for an empty DataTable.
std::optional<DataSummary> DataSummaryRead(CConnection& connection);
/// The rows of DataTable: the number of readings the log holds.
std::int64_t RowCountRead(CConnection& connection);

// ---- Row writer ----------------------------------------------------------------

/// Appends rows to DataTable through one prepared statement: one parameter
/// per column, cells by position, NULL unless set. A FLOAT column receives
/// its value rounded to single precision.
class CRowWriter {
public:
    explicit CRowWriter(CConnection& connection);

    int ColumnCount() const { return static_cast<int>(_single.size()); }
    /// Starts a row with every cell NULL.
    void RowBegin();
    void IntegerSet(int column, std::int64_t value);
    void DoubleSet(int column, double value);
    void TextSet(int column, std::string_view text);
    /// Inserts the row; logdb_error on failure (the statement is reset).
    void RowInsert();

private:
    void _Check(int column) const;

    CStatement _insert;
    std::vector<bool> _single; // per column: declared single precision
};

} // namespace Orvik::Quorvane::Database
