/*
 * Creates the three tables of a log database, reads them back into a layout and inserts data rows.
 * SchemaCreate derives DataTable's columns from the layout and the aliases and records in
 * AliasTable where the values of an input begin; LayoutRead goes the other way and checks those
 * positions against the real columns. Both sides rest on one order: three leading columns, the
 * baths, then the channels, each with its statistics from the lowest bit up. CRowWriter needs a
 * finished DataTable, since it builds its insert from the columns it finds there.
 */
#include "LogDb/Schema.h"

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace Orvik::Quorvane::Database {

namespace {

constexpr std::string_view LongType = "INTEGER";
constexpr std::string_view DoubleType = "DOUBLE";
// IsSingleColumn compares with this exact text, so the type written at creation decides later
// whether CRowWriter rounds a value.
constexpr std::string_view SingleType = "FLOAT";
constexpr std::string_view AliasType = "VARCHAR(32)";
constexpr std::string_view TimeType = "DATETIME NOT NULL";

std::string ColumnDefinition(std::string_view name, std::string_view type)
{
    return QuoteIdentifier(name) + ' ' + std::string(type);
}

// A double rounded to single precision; beyond its range, infinity of that
// sign (a plain conversion is undefined there).
double SingleRounded(double value)
{
    // Infinities and NaN fail isfinite and go through the cast unchanged. 1e39 becomes infinity
    // and -1e39 minus infinity, while 0.1 comes back as about 0.1000000015.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    return static_cast<double>(static_cast<float>(value));
}

// The column texts enter the statement as they are, so they must come from ColumnDefinition, which
// quotes the name.
void TableCreate(CConnection& connection, std::string_view table, const std::vector<std::string>& columns)
{
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    connection.Execute(sql + ");");
}

// The value columns of a new DataTable. SQLite tells column names apart
// without regard to ASCII case; a name taken twice is refused with the alias
// it came from before the engine sees it.
class CColumnNames {
public:
    void Take(const std::string& name, const std::string& alias)
    {
        // Only the key is folded, and only A to Z: "Oven" and "oven" collide, while "Ä" and "ä"
        // stay two names, as they do for SQLite.
        std::string key = name;
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!_taken.insert(key).second)
            throw logdb_error("Two inputs of the log are called \"" + alias +
                              "\" and are logged in the same unit, so their columns would have the same name. "
                              "Please give one of them another alias.");
    }

private:
    std::set<std::string> _taken;
};

} // namespace

std::vector<std::uint32_t> StatisticBitsOf(std::uint32_t mask)
{
    std::vector<std::uint32_t> bits;
    // The mask 0b1011 gives 1, 2 and 8. With bit 31 set, bit <= mask alone would not end the loop,
    // because the last shift wraps to 0; the test for 0 does.
    for (std::uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1)
        if (mask & bit) bits.push_back(bit);
    return bits;
}

int LogLayout::StatisticCount() const
{
    return std::popcount(statisticsMask);
}

bool IsSingleColumn(const CConnection::Column& column)
{
    return column.type == SingleType;
}

std::optional<std::int32_t> AliasRow::StatisticColumn(std::uint32_t recorded, std::uint32_t bit) const
{
    const std::uint32_t statistics = Statistics(recorded);
    // Zero or several bits name no single column, and a statistic that was not recorded for this
    // input has none.
    if (!std::has_single_bit(bit) || !(statistics & bit)) return std::nullopt;
    // The statistics lie side by side in ascending bit order, so the offset is the number of
    // recorded bits below the wanted one. With statistics 0b1101, dataColumn 5 and bit 8, the mask
    // 7 keeps two bits and the result is column 7.
    return dataColumn + std::popcount(statistics & (bit - 1));
}

std::string UnitSymbol(std::int32_t unit)
{
    // The unit code is the index into this table, and the codes are stored in AliasTable, so
    // reordering the entries would change what existing logs show.
    static constexpr std::string_view Symbols[] = {"T/F", "°C", "°F", "°K", "mA", "mV", "Ohms", "%", "°R", "V"};
    if (unit < 0 || unit >= static_cast<std::int32_t>(std::size(Symbols))) return "<invalid>";
    return std::string(Symbols[unit]);
}

// The alias "Oven" with unit 1 and Maximum gives "Max(Oven) (°C)". An unknown bit gets the bare
// alias, the same text as Instantaneous, so only understood, which may be null, tells the two
// apart.
std::string StatisticColumnName(std::string_view alias, std::int32_t unit, std::uint32_t bit, bool* understood)
{
    const std::string a(alias);
    std::string prefix;
    bool known = true;
    switch (bit) {
    case Instantaneous:
        prefix = a;
        break;
    case Average:
        prefix = "Avg(" + a + ")";
        break;
    case StandardDeviation:
        prefix = "Stdev(" + a + ")";
        break;
    case Maximum:
        prefix = "Max(" + a + ")";
        break;
    case Minimum:
        prefix = "Min(" + a + ")";
        break;
    case Spread:
        prefix = "Spread(" + a + ")";
        break;
    default:
        prefix = a;
        known = false;
    }
    if (understood) *understood = known;
    return prefix + " (" + UnitSymbol(unit) + ")";
}

// aliases holds the bath names first, then one name per channel in the order of layout.channels.
// The checks before Begin leave the database untouched when they refuse; warn may be empty.
void SchemaCreate(CConnection& connection, const LogLayout& layout, const std::vector<std::string>& aliases,
                  const std::function<void(const std::string&)>& warn)
{
    if (connection.TableExists("DataTable")) throw std::invalid_argument("DataTable");
    const int baths = layout.BathColumns();
    if (aliases.size() != layout.channels.size() + static_cast<std::size_t>(baths))
        throw std::invalid_argument("aliases");
    for (const std::string& alias : aliases)
        if (CharacterCount(alias) > AliasCharacters)
            throw logdb_error("The alias \"" + alias + "\" is longer than 32 characters.");

    // One transaction spans all three tables, so a failure at any step, even a refused column name
    // after AliasTable is filled, rolls back and leaves no half-made log.
    connection.Begin();
    try {
        TableCreate(connection, "InfoTable",
                    {ColumnDefinition("Interval", DoubleType), ColumnDefinition("Mode", LongType),
                     ColumnDefinition("InfoType", LongType)});
        CStatement info = connection.Prepare("INSERT INTO InfoTable VALUES (?, ?, ?);");
        info.BindDouble(0, layout.intervalMinutes);
        info.BindInteger(1, layout.mode);
        // The mask passes through a signed value, so with bit 31 set the table holds a negative
        // number; the cast in InfoRead restores the same bits.
        info.BindInteger(2, static_cast<std::int32_t>(layout.statisticsMask));
        info.Step();

        TableCreate(connection, "AliasTable",
                    {ColumnDefinition("ID", LongType), ColumnDefinition("Alias", AliasType),
                     ColumnDefinition("Units", LongType), ColumnDefinition("iDataColumn", LongType)});
        CStatement alias = connection.Prepare("INSERT INTO AliasTable VALUES (?, ?, ?, ?);");
        // One prepared statement serves all inputs. The Reset after each Step is required, as
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        const auto aliasInsert = [&](std::uint16_t id, const std::string& name, std::int32_t units,
                                     std::int32_t column) {
            alias.BindInteger(0, id);
            alias.BindText(1, name);
            alias.BindInteger(2, units);
            alias.BindInteger(3, column);
            alias.Step();
            alias.Reset();
        };
        if (baths > 0) aliasInsert(BathId, aliases[0], CelsiusUnit, FirstValueColumn);
        if (baths > 1) aliasInsert(SecondBathId, aliases[1], CelsiusUnit, FirstValueColumn + 1);
        std::size_t k = 0;
        for (const auto& [id, units] : layout.channels) {
            // Channel k finds its alias behind the bath names: with two baths, channel 0 takes
            // aliases[2].
            aliasInsert(id, aliases[k + baths], units, layout.DataColumn(k));
            ++k;
        }

        std::vector<std::string> columns = {ColumnDefinition("iReading", LongType), ColumnDefinition("Time", TimeType),
                                            ColumnDefinition("Elapsed (min)", DoubleType)};
        // One set covers baths and channels, so a bath and a channel that would produce the same
        // column name are refused too.
        CColumnNames names;
        for (int b = 0; b < baths; ++b) {
            const std::string name = aliases[b] + " (" + UnitSymbol(CelsiusUnit) + ")";
            names.Take(name, aliases[b]);
            columns.push_back(ColumnDefinition(name, DoubleType));
        }
        // A log with a bath keeps its channel values in double precision as well; without one they
        // are declared single and rounded on insert.
        const std::string_view valueType = baths > 0 ? DoubleType : SingleType;
        k = 0;
        for (const auto& [id, units] : layout.channels) {
            for (std::uint32_t bit : StatisticBitsOf(layout.statisticsMask)) {
                bool understood = true;
                const std::string name = StatisticColumnName(aliases[k + baths], units, bit, &understood);
                // An unknown statistic is reported but still gets its column, which keeps the
                // positions in step with the mask.
                if (!understood && warn) warn("infoType not understood, couldn't create column name");
                names.Take(name, aliases[k + baths]);
                columns.push_back(ColumnDefinition(name, valueType));
            }
            ++k;
        }
        // The order in which the columns were pushed must match the positions written to
        // AliasTable above, since values are found by position.
        TableCreate(connection, "DataTable", columns);
        // "Primary Key" is just the name of the index. It is not unique, so several rows may share
        // a time.
        connection.Execute("CREATE INDEX \"Primary Key\" ON DataTable(Time);");
        connection.Commit();
    } catch (...) {
        connection.Rollback();
        throw;
    }
}

// Reads the first row only. The baths and channels are not in InfoTable; LayoutRead adds them from
// AliasTable.
LogLayout InfoRead(CConnection& connection)
{
    CStatement query = connection.Prepare("SELECT Interval, Mode, InfoType FROM InfoTable ORDER BY rowid LIMIT 1;");
    if (!query.Step()) throw logdb_error("No current record.");
    LogLayout layout;
    layout.intervalMinutes = query.Double(0);
    layout.mode = static_cast<std::int32_t>(query.Integer(1));
    layout.statisticsMask = static_cast<std::uint32_t>(query.Integer(2));
    return layout;
}

std::vector<AliasRow> AliasRowsRead(CConnection& connection)
{
    CStatement query = connection.Prepare("SELECT ID, Alias, Units, iDataColumn FROM AliasTable ORDER BY rowid;");
    std::vector<AliasRow> rows;
    while (query.Step())
        rows.push_back({static_cast<std::uint16_t>(query.Integer(0)), query.Text(1),
                        static_cast<std::int32_t>(query.Integer(2)), static_cast<std::int32_t>(query.Integer(3))});
    return rows;
}

// Returns nullopt when no row has the id, which differs from an empty alias; if an id is repeated,
// the first row wins.
std::optional<std::string> AliasRead(CConnection& connection, std::uint16_t id)
{
    CStatement query = connection.Prepare("SELECT Alias FROM AliasTable WHERE ID = ? ORDER BY rowid LIMIT 1;");
    query.BindInteger(0, id);
    if (!query.Step()) return std::nullopt;
    return query.Text(0);
}

// A database that does not have the shape of a log gives nullopt and a reason in fault, which may
// be null; exceptions from the reads pass through. Each check relies on the ones before it, so
// their order matters.
std::optional<StoredLayout> LayoutRead(CConnection& connection, std::string* fault)
{
    const auto refused = [fault](const std::string& why) -> std::optional<StoredLayout> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    for (const char* table : {"DataTable", "InfoTable", "AliasTable"})
        if (!connection.TableExists(table)) return refused(std::string("The file has no ") + table + ".");
    // Tested here so that an empty InfoTable becomes a reason in fault; InfoRead would throw for
    // it.
    if (!connection.Prepare("SELECT 1 FROM InfoTable LIMIT 1;").Step()) return refused("InfoTable holds no row.");

    StoredLayout layout;
    layout.info = InfoRead(connection);
    layout.columns = connection.Columns("DataTable");
    static constexpr const char* Leading[FirstValueColumn] = {"iReading", "Time", "Elapsed (min)"};
    // The size is tested first, so a table with fewer than three columns is refused and not read
    // past its end.
    for (int column = 0; column < FirstValueColumn; ++column)
        if (column >= static_cast<int>(layout.columns.size()) || layout.columns[column].name != Leading[column])
            return refused("DataTable's column " + DecimalText(column) + " is not \"" + Leading[column] + "\".");

    layout.rows = AliasRowsRead(connection);
    const auto columns = static_cast<std::int64_t>(layout.columns.size());
    for (const AliasRow& row : layout.rows) {
        const std::string input = "AliasTable's input " + DecimalText(row.id);
        if (row.units < 0 || row.units >= UnitCodeCount)
            return refused(input + " has the unit code " + DecimalText(row.units) + ", which names no unit.");
        // The 64-bit type keeps the sum below from overflowing on a huge iDataColumn. With 8
        // columns and 3 statistics, an input may begin at column 5 at the latest.
        const std::int64_t cells = std::popcount(row.Statistics(layout.info.statisticsMask));
        if (row.dataColumn < FirstValueColumn || row.dataColumn + cells > columns)
            return refused(input + " lies at column " + DecimalText(row.dataColumn) +
                           ", outside DataTable's value columns (3 to " + DecimalText(columns - 1) + ").");
        if (row.IsBath()) {
            layout.info.bath = true;
            ++layout.info.bathCount;
        } else {
            // If a channel id is repeated, the units of its last row stay here, while layout.rows
            // keeps every row.
            layout.info.channels[row.id] = row.units;
        }
    }
    return layout;
}

// Has three outcomes: nullopt for a readable log, a text saying why the file is not one, or an
// exception when reading fails. Only errors from LayoutRead get the path put in front.
std::optional<std::string> LogFileFault(const std::filesystem::path& path)
{
    CConnection look;
    look.Open(path, CConnection::Access::Look);
    std::string fault;
    try {
        if (LayoutRead(look, &fault)) return std::nullopt;
    } catch (const logdb_error& e) {
        throw logdb_error(path.string() + ": " + e.what());
    }
    return fault;
}

std::optional<std::string> MissingRowsNote(const std::filesystem::path& path)
{
    if (!WriteAheadWithoutJournal(path)) return std::nullopt;
    const std::string name = path.string();
    return "The rows of the last seconds of the log " + name + " may be missing: its writer keeps them in " + name +
           "-wal until the log is finished, and that file is not beside it.";
}

std::optional<DataSummary> DataSummaryRead(CConnection& connection)
{
    // Min and Max return one row of nulls for an empty table, so emptiness has to be settled
    // first; EXISTS can stop at the first row.
    CStatement any = connection.Prepare("SELECT EXISTS (SELECT 1 FROM DataTable);");
    if (!any.Step() || any.Integer(0) == 0) return std::nullopt;
    // Time is compared as text, which finds the earliest because the texts of TimeTextFormat sort
    // in time order.
    CStatement query = connection.Prepare("SELECT Min(Time) AS TimeZero, Max(iReading) AS LastReading FROM DataTable;");
    query.Step();
    return DataSummary{query.Text(0), static_cast<std::int32_t>(query.Integer(1))};
}

std::int64_t RowCountRead(CConnection& connection)
{
    CStatement count = connection.Prepare("SELECT count(*) FROM DataTable;");
    count.Step();
    return count.Integer(0);
}

// Prepares one placeholder per column found, so the setters take zero-based DataTable positions,
// and remembers which columns are single.
CRowWriter::CRowWriter(CConnection& connection)
{
    const auto columns = connection.Columns("DataTable");
    if (columns.empty()) throw logdb_error("DataTable");
    std::string sql = "INSERT INTO DataTable VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += i ? ", ?" : "?";
        _single.push_back(IsSingleColumn(columns[i]));
    }
    _insert = connection.Prepare(sql + ");");
}

// Also guards the index into _single, which DoubleSet uses right after.
void CRowWriter::_Check(int column) const
{
    if (column < 0 || column >= ColumnCount())
        throw std::out_of_range("DataTable has no column " + DecimalText(column));
}

void CRowWriter::RowBegin()
{
    _insert.Reset();
    // In SQLite a reset keeps the bindings, so without this a cell left unset would repeat the
    // previous row's value. Cleared, it is null; Time must therefore be set for each row, as its
    // column is NOT NULL.
    _insert.ClearBindings();
}

void CRowWriter::IntegerSet(int column, std::int64_t value)
{
    _Check(column);
    _insert.BindInteger(column, value);
}

void CRowWriter::DoubleSet(int column, double value)
{
    _Check(column);
    // SQLite stores 8-byte reals whatever the declared type, so single precision exists only
    // because the value is rounded here.
    _insert.BindDouble(column, _single[column] ? SingleRounded(value) : value);
}

void CRowWriter::TextSet(int column, std::string_view text)
{
    _Check(column);
    _insert.BindText(column, text);
}

// A row takes RowBegin, then the setters, then this call.
void CRowWriter::RowInsert()
{
    _insert.Step();
    _insert.Reset();
}

} // namespace Orvik::Quorvane::Database
