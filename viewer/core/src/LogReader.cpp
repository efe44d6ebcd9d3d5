#include "Viewer/LogReader.h"

#include <bit>
#include <limits>

#include "LogDb/Connection.h"
#include "LogDb/DebugHook.h"
#include "Viewer/Units.h"

namespace Orvik::Quorvane::Viewer {

using Database::CConnection;
using Database::CStatement;

namespace {

constexpr int TimeColumn = 1;
constexpr int ElapsedColumn = 2;
constexpr std::uint32_t StatisticBits = 2 * StatisticBitLimit - 1;
constexpr char SingleType[] = "FLOAT";

CConnection Open(const std::filesystem::path& path)
{
    CConnection connection;
    connection.Open(path, CConnection::Access::ReadOnly);
    return connection;
}

std::string Cut(const std::string& utf8, std::size_t characters)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (count++ == characters) return utf8.substr(0, i);
    }
    return utf8;
}

std::vector<InputRecord> InputsRead(CConnection& connection)
{
    std::vector<InputRecord> inputs;
    CStatement rows = connection.Prepare("SELECT * FROM AliasTable ORDER BY rowid;");
    while (rows.Step())
        inputs.push_back({static_cast<std::int32_t>(rows.Integer(0)), Cut(rows.Text(1), AliasKept),
                          static_cast<std::int32_t>(rows.Integer(2)), static_cast<std::int32_t>(rows.Integer(3))});
    return inputs;
}

struct Info {
    double interval = 0.0;
    std::int32_t mode = 0;
    std::uint32_t infoType = 0;
};
std::optional<Info> InfoReadFirst(CConnection& connection)
{
    CStatement row = connection.Prepare("SELECT * FROM InfoTable ORDER BY rowid LIMIT 1;");
    if (!row.Step()) return std::nullopt;
    return Info{row.Double(0), static_cast<std::int32_t>(row.Integer(1)), static_cast<std::uint32_t>(row.Integer(2))};
}

LogTime TimeOf(const CStatement& row)
{
    return Database::TimeTextParse(row.TextRaw(TimeColumn)).value_or(LogTime{});
}

// Where the value of each chosen statistic of an input lies: its column, or
// -1 for a statistic the input has no column for.
std::vector<int> StatisticColumns(const LoadInput& input, std::uint32_t mask, std::uint32_t infoType)
{
    std::vector<int> columns;
    int position = -1;
    for (std::uint32_t bit = 1; bit <= StatisticBitLimit; bit <<= 1) {
        if (infoType & bit) ++position;
        if (!(mask & bit)) continue;
        if (input.bath)
            // A bath's one column holds its value: it reads as the log's
            // first statistic, and the bath has none of the others.
            columns.push_back((infoType & bit) && position == 0 ? input.dataColumn : -1);
        else
            columns.push_back(input.dataColumn + position);
    }
    return columns;
}

} // namespace

int StatisticCount(std::uint32_t mask)
{
    return std::popcount(mask & StatisticBits);
}

int LoadProgress::PercentGet() const
{
    const std::int64_t total = points.load(std::memory_order_relaxed);
    if (total <= 0) return 0;
    return static_cast<int>(done.load(std::memory_order_relaxed) * 100 / total);
}

std::optional<std::string> DatabaseCheck(const std::filesystem::path& path)
{
    try {
        CConnection connection = Open(path);
        for (const char* table : {"DataTable", "AliasTable", "InfoTable"})
            connection.Prepare(std::string("SELECT * FROM ") + table + " LIMIT 0;");
        const int columns = connection.Prepare("SELECT * FROM DataTable LIMIT 0;").ColumnCount();
        const int statistics = StatisticCount(InfoReadFirst(connection).value_or(Info{}).infoType);
        for (const InputRecord& input : InputsRead(connection)) {
            if (!UnitValid(input.unit)) return InvalidDatabase;
            const std::int64_t last =
                static_cast<std::int64_t>(input.dataColumn) + (input.IsBath() ? 0 : std::max(statistics - 1, 0));
            if (input.dataColumn < 0 || last >= columns) return InvalidDatabase;
        }
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Database check: ") + error.what() + "\n");
        return InvalidDatabase;
    }
    return std::nullopt;
}

DataRange DataRangeRead(Database::CConnection& connection)
{
    DataRange range;
    CStatement head = connection.Prepare("SELECT * FROM DataTable ORDER BY rowid LIMIT 2;");
    double secondElapsed = 0.0;
    if (head.Step()) range.first = TimeOf(head);
    if (head.Step()) secondElapsed = head.Double(ElapsedColumn);
    CStatement count = connection.Prepare("SELECT count(*) FROM DataTable;");
    count.Step();
    range.total = count.Integer(0);
    CStatement tail = connection.Prepare("SELECT * FROM DataTable ORDER BY rowid DESC LIMIT 1;");
    if (tail.Step()) {
        range.last = TimeOf(tail);
        // The mean interval between the rows against the first one.
        if (range.total >= 2)
            range.gaps = tail.Double(ElapsedColumn) / static_cast<double>(range.total - 1) >= 2.0 * secondElapsed;
    }
    return range;
}

ScanResult Scan(const std::filesystem::path& path)
{
    ScanResult scan;
    CConnection connection;
    try {
        connection = Open(path);
        connection.Begin();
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
        if (const std::optional<Info> info = InfoReadFirst(connection)) {
            scan.interval = info->interval;
            scan.mode = info->mode;
            scan.infoType = info->infoType;
        }
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Scan of InfoTable: ") + error.what() + "\n");
    }
    return scan;
}

LoadResult Load(const LoadRequest& request, LoadProgress& progress)
{
    LoadResult result;
    const int statistics = StatisticCount(request.mask);
    result.series = static_cast<int>(request.inputs.size()) * statistics;
    try {
        CConnection connection = Open(request.path);
        std::vector<bool> single;
        for (const CConnection::Column& column : connection.Columns("DataTable"))
            single.push_back(column.type == SingleType);
        // Both passes see the same rows, whatever a writer adds meanwhile.
        connection.Begin();

        // First pass: the first row at or after the start, then the first
        // row after it that lies past the end, in write order.
        const std::string start = Database::TimeTextFormat(request.start);
        const std::string end = Database::TimeTextFormat(request.end);
        CStatement first =
            connection.Prepare("SELECT rowid FROM DataTable NOT INDEXED WHERE Time >= ?1 ORDER BY rowid LIMIT 1;");
        first.BindText(0, start);
        std::int64_t firstRow = 0;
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
        const std::int64_t n = std::max<std::int64_t>(request.n, 1);
        result.points = rows == 0 ? 0 : (rows - 1) / n + 1;
        if (result.points == 0) {
            result.status = LoadResult::Status::NoPoints;
            return result;
        }
        progress.points.store(result.points, std::memory_order_relaxed);

        const std::size_t points = static_cast<std::size_t>(result.points);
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
        for (const LoadInput& input : request.inputs)
            for (int column : StatisticColumns(input, request.mask, request.infoType))
                sources.push_back({column, series++, input.unit, input.axisUnit});

        // Second pass: every n-th row of the range.
        CStatement data =
            connection.Prepare("SELECT * FROM DataTable WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid;");
        data.BindInteger(0, firstRow);
        data.BindInteger(1, endRow);
        const int columns = data.ColumnCount();
        std::size_t point = 0;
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
                if (single[static_cast<std::size_t>(source.column)]) value = static_cast<float>(value);
                result.values[source.series * points + point] =
                    static_cast<float>(UnitConvert(value, source.unit, source.axisUnit));
            }
            result.times[point] = TimeOf(data);
            result.elapsed[point] = static_cast<float>(data.Double(ElapsedColumn));
            progress.done.store(static_cast<std::int64_t>(++point), std::memory_order_relaxed);
        }
        connection.Commit();
        result.status = LoadResult::Status::Done;
    } catch (const std::exception& error) {
        Database::DebugWrite(std::string("Load: ") + error.what() + "\n");
        result = LoadResult{};
        result.status = LoadResult::Status::Failed;
        result.error = RetrieveError;
    }
    return result;
}

} // namespace Orvik::Quorvane::Viewer
