/*
 * Reads a log database for the viewer in three steps of growing cost. DatabaseCheck decides
 * whether the file can be used, Scan collects its range, inputs and settings, and Load fetches the
 * values of the chosen series. Scan and Load catch standard exceptions, write the detail to the
 * debug output and return a result instead of throwing; DataRangeRead leaves its errors to the
 * caller. While Load runs, it shares a LoadProgress with its caller, which carries the counts out
 * and the wish to stop in.
 */
#include "Viewer/LogReader.h"

#include <limits>

#include "LogDb/Connection.h"
#include "LogDb/DebugHook.h"
#include "Viewer/Units.h"

namespace Orvik::Quorvane::Viewer {

using Database::CConnection;
using Database::CStatement;

namespace {

using Database::ElapsedColumn;
using Database::TimeColumn;

CConnection Open(const std::filesystem::path& path)
{
    CConnection connection;
    connection.Open(path, CConnection::Access::Look);
    return connection;
}

// Aliases are shortened at the offset CharacterOffset gives for AliasKept, not at a plain byte
// count, as a UTF-8 character can take several bytes.
std::vector<InputRecord> InputsRead(CConnection& connection)
{
    std::vector<InputRecord> inputs;
    for (const Database::AliasRow& row : Database::AliasRowsRead(connection))
        inputs.push_back(
            {row.id, row.alias.substr(0, Database::CharacterOffset(row.alias, AliasKept)), row.units, row.dataColumn});
    return inputs;
}

// A time that cannot be parsed becomes a default LogTime, so one bad row does not end the whole
// read.
LogTime TimeOf(const CStatement& row)
{
    return Database::TimeTextParse(row.TextRaw(TimeColumn)).value_or(LogTime{});
}

// Where the value of each chosen statistic of an input lies: its column, or
// -1 for a statistic the input has no column for.
std::vector<int> StatisticColumns(const LoadInput& input, std::uint32_t mask, std::uint32_t infoType)
{
    std::vector<int> columns;
    for (std::uint32_t bit : Database::StatisticBitsOf(mask))
        columns.push_back(input.place.StatisticColumn(infoType, bit).value_or(-1));
    return columns;
}

} // namespace

// Load stores the total only after its first pass; until then this answers 0, which also avoids a
// division by zero. The result is cut down: 199 of 200 points give 99.
int LoadProgress::PercentGet() const
{
    const std::int64_t total = points.load(std::memory_order_relaxed);
    if (total <= 0) return 0;
    return static_cast<int>(done.load(std::memory_order_relaxed) * 100 / total);
}

// No value means the file is usable. A fault found and an exception thrown by the look both end up
// as the same kind of message.
std::optional<std::string> DatabaseCheck(const std::filesystem::path& path)
{
    // The file and why, on a line of their own after the fixed words.
    std::string why;
    try {
        // Decided before anything is made beside the file: one refused stays
        // as it was, and so does its folder. What the look throws names the
        // file already.
        if (const std::optional<std::string> fault = Database::LogFileFault(path)) why = path.string() + ": " + *fault;
    } catch (const std::exception& error) {
        why = error.what();
    }
    if (why.empty()) return std::nullopt;
    Database::DebugWrite("Database check: " + why + "\n");
    return std::string(InvalidDatabase) + "\n" + why;
}

// Runs several queries, so callers begin a transaction first; otherwise a writer could add rows
// between the count and the last row. An empty table leaves first and last unset.
DataRange DataRangeRead(Database::CConnection& connection)
{
    DataRange range;
    CStatement head = connection.Prepare("SELECT * FROM DataTable ORDER BY rowid LIMIT 2;");
    double secondElapsed = 0.0;
    if (head.Step()) range.first = TimeOf(head);
    // The elapsed value of the second row serves as the first interval in the gap test below.
    if (head.Step()) secondElapsed = head.Double(ElapsedColumn);
    range.total = Database::RowCountRead(connection);
    CStatement tail = connection.Prepare("SELECT * FROM DataTable ORDER BY rowid DESC LIMIT 1;");
    if (tail.Step()) {
        range.last = TimeOf(tail);
        // The mean interval between the rows against the first one.
        if (range.total >= 2)
            range.gaps = tail.Double(ElapsedColumn) / static_cast<double>(range.total - 1) >= 2.0 * secondElapsed;
    }
    return range;
}

// Each stage has its own handler, so a failure keeps what earlier stages read. A bad DataTable or
// AliasTable ends the scan; a bad InfoTable leaves the range and inputs usable.
ScanResult Scan(const std::filesystem::path& path)
{
    ScanResult scan;
    scan.missingRowsNote = Database::MissingRowsNote(path).value_or(std::string());
    CConnection connection;
    try {
        connection = Open(path);
        connection.Begin();
        // Assigns only the DataRange base of the result, so the note set above survives.
        static_cast<DataRange&>(scan) = DataRangeRead(connection);
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Scan of DataTable: ") + error.what() + "\n");
        return scan;
    }
    try {
        scan.inputs = InputsRead(connection);
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Scan of AliasTable: ") + error.what() + "\n");
        return scan;
    }
    try {
        const Database::LogLayout info = Database::InfoRead(connection);
        scan.interval = info.intervalMinutes;
        scan.mode = info.mode;
        scan.infoType = info.statisticsMask;
        scan.standInNote = Database::StandInNoteRead(connection);
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Scan of InfoTable: ") + error.what() + "\n");
    }
    return scan;
}

// Values are laid out series by series, each with one slot per point. A load that is stopped or
// fails gives up its partial values, so only the status Done comes with data.
LoadResult Load(const LoadRequest& request, LoadProgress& progress)
{
    LoadResult result;
    const auto statistics = static_cast<int>(Database::StatisticBitsOf(request.mask).size());
    result.series = static_cast<int>(request.inputs.size()) * statistics;
    try {
        CConnection connection = Open(request.path);
        std::vector<bool> single;
        for (const CConnection::Column& column : connection.Columns("DataTable"))
            single.push_back(Database::IsSingleColumn(column));
        // Both passes see the same rows, whatever a writer adds meanwhile.
        connection.Begin();

        // First pass: the first row at or after the start, then the first
        // row after it that lies past the end, in write order.
        const std::string start = Database::TimeTextFormat(request.start);
        const std::string end = Database::TimeTextFormat(request.end);
        // Times are compared as text, which works only while TimeTextFormat gives texts that sort
        // in time order. Sorting by rowid finds the first match as written, even if the clock was
        // set back within the log.
        CStatement first =
            connection.Prepare("SELECT rowid FROM DataTable NOT INDEXED WHERE Time >= ?1 ORDER BY rowid LIMIT 1;");
        first.BindText(0, start);
        std::int64_t firstRow = 0;
        // Stays at the maximum when no row lies past the end, so the range then runs to the end of
        // the table.
        std::int64_t endRow = std::numeric_limits<std::int64_t>::max();
        std::int64_t rows = 0;
        if (first.Step()) {
            firstRow = first.Integer(0);
            CStatement past = connection.Prepare(
                "SELECT rowid FROM DataTable NOT INDEXED WHERE rowid >= ?1 AND Time > ?2 ORDER BY rowid LIMIT 1;");
            past.BindInteger(0, firstRow);
            past.BindText(1, end);
            if (past.Step()) endRow = past.Integer(0);
            CStatement count = connection.Prepare("SELECT count(*) FROM DataTable WHERE rowid >= ?1 AND rowid < ?2;");
            count.BindInteger(0, firstRow);
            count.BindInteger(1, endRow);
            count.Step();
            rows = count.Integer(0);
        }
        // Keeps a request with n below 1 from dividing by zero or taking a remainder by zero.
        const std::int64_t n = std::max<std::int64_t>(request.n, 1);
        // Rounds up, as the first row is always taken: 10 rows with n = 3 give 9 / 3 + 1 = 4
        // points, from rows 0, 3, 6 and 9.
        result.points = rows == 0 ? 0 : (rows - 1) / n + 1;
        if (result.points == 0) {
            result.status = LoadResult::Status::NoPoints;
            return result;
        }
        progress.points.store(result.points, std::memory_order_relaxed);

        const std::size_t points = static_cast<std::size_t>(result.points);
        // Every slot starts as missing, so the loop below can simply skip a NULL or an absent
        // column.
        result.values.assign(static_cast<std::size_t>(result.series) * points, MissingValue);
        result.times.assign(points, LogTime{});
        result.elapsed.assign(points, 0.0f);

        struct Source {
            int column;
            std::size_t series;
            std::int32_t unit, axisUnit;
        };
        std::vector<Source> sources;
        std::size_t series = 0;
        // The series number also rises for a statistic without a column. That keeps the numbering
        // in step with the axis flags Prepare wrote; the series itself stays empty.
        for (const LoadInput& input : request.inputs)
            for (int column : StatisticColumns(input, request.mask, request.infoType))
                sources.push_back({column, series++, input.place.units, input.axisUnit});

        // Second pass: every n-th row of the range.
        CStatement data =
            connection.Prepare("SELECT * FROM DataTable WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid;");
        data.BindInteger(0, firstRow);
        data.BindInteger(1, endRow);
        const int columns = data.ColumnCount();
        std::size_t point = 0;
        // The point count is tested before the step, so no further row is read once the last
        // wanted one is stored. The stop flag is asked on each row, including those that n skips,
        // so a large n does not delay stopping.
        for (std::int64_t row = 0; point < points && data.Step(); ++row) {
            if (progress.stop.load(std::memory_order_relaxed)) {
                result = LoadResult{};
                result.status = LoadResult::Status::Stopped;
                return result;
            }
            if (row % n != 0) continue;
            for (const Source& source : sources) {
                if (source.column < 0 || source.column >= columns || data.IsNull(source.column)) continue;
                double value = data.Double(source.column);
                // A column of single precision is brought back to float before the conversion, so
                // that the arithmetic starts from the value as it was logged.
                if (single[static_cast<std::size_t>(source.column)]) value = static_cast<float>(value);
                // With 100 points per series, point 5 of series 2 lands at 2 * 100 + 5 = 205.
                // DataLoad reads with the same formula.
                result.values[source.series * points + point] =
                    static_cast<float>(UnitConvert(value, source.unit, source.axisUnit));
            }
            result.times[point] = TimeOf(data);
            result.elapsed[point] = static_cast<float>(data.Double(ElapsedColumn));
            // Raised only after the row has been stored, so the progress never counts a point
            // still in work.
            progress.done.store(static_cast<std::int64_t>(++point), std::memory_order_relaxed);
        }
        connection.Commit();
        result.status = LoadResult::Status::Done;
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Load: ") + error.what() + "\n");
        // The caller gets a fixed text; the cause goes to the debug output only.
        result = LoadResult{};
        result.status = LoadResult::Status::Failed;
        result.error = RetrieveError;
    }
    return result;
}

} // namespace Orvik::Quorvane::Viewer
