/*
 * Writes the readings of a log database that fall in a time range to a workbook, an HTML table or
 * a CSV file. Export checks the options first, then opens the log and, in one read transaction,
 * reads the layout, counts the matching rows and selects them. Each row is turned into typed cells
 * and handed to the writer of the chosen format. ColumnsMake fixes the one order that the select
 * list, the headers and the cells share, and ConditionMake with ConditionBind give the count and
 * the select the same filter. The target is opened only once the checks have passed, and committed
 * last.
 */
#include "Export/Export.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <stdexcept>

#include "Export/ExportWriter.h"
#include "LogDb/DebugHook.h"
#include "LogDb/Error.h"
#include "LogDb/TimeText.h"
#include "text/NumberText.h"

namespace Orvik::Quorvane::Database {

namespace {

// The double quotes belong to the SQL: the name holds a space and parentheses, and this text goes
// into the select list as it stands.
constexpr const char* ElapsedColumn = "\"Elapsed (min)\"";

// One output column: the header goes to the file, the expression into the select list as SQL text.
// A column's place in the vector is also its index in the result row.
struct Column {
    std::string header;
    std::string expression;
    bool single = false; // stored in single precision
};

bool IsExcel(std::int32_t format)
{
    return format == ExportOptions::Excel95 || format == ExportOptions::Excel97;
}

// The stored minutes in the unit asked for, scaled as they are read.
std::string ElapsedExpression(std::int32_t unit)
{
    // The divisors are written as reals so that SQL does not divide as integers: 90 stored minutes
    // give 90 / 60.0 = 1.5 hours, not 1. An unknown unit leaves the minutes unscaled.
    switch (unit) {
    case ExportOptions::Days:
        return std::string(ElapsedColumn) + " / 1440.0";
    case ExportOptions::Hours:
        return std::string(ElapsedColumn) + " / 60.0";
    case ExportOptions::Minutes:
        return ElapsedColumn;
    case ExportOptions::Seconds:
        return std::string(ElapsedColumn) + " * 60.0";
    default:
        DebugWrite("\nUnexpected default taken in CQuorvaneDb::Export");
        return ElapsedColumn;
    }
}

// The columns the export reads, in file order, where the log's layout places
// them; a statistic the log did not record is an error that names it.
std::vector<Column> ColumnsMake(const ExportOptions& options, const StoredLayout& layout, const std::string& source)
{
    // Time has to stay first, because Export reads column 0 as the time and the others as values.
    std::vector<Column> columns = {{"Time", "Time", false}};
    if (options.elapsed) columns.push_back({ElapsedName(options.elapsedUnit), ElapsedExpression(options.elapsedUnit)});
    for (const ExportStatistic& statistic : ExportStatistics(options, layout.rows)) {
        // The place of a statistic depends on which statistics the log recorded, so it is looked
        // up from the log's own mask and not from the one in the options.
        const std::optional<std::int32_t> column =
            statistic.row.StatisticColumn(layout.info.statisticsMask, statistic.bit);
        if (!column) throw logdb_error(source + ": the log has no column \"" + statistic.name + "\".");
        const CConnection::Column& stored = layout.columns[static_cast<std::size_t>(*column)];
        // The header is the statistic's name, while the expression quotes the name the table
        // really stores, so the two may differ.
        columns.push_back({statistic.name, QuoteIdentifier(stored.name), IsSingleColumn(stored)});
    }
    return columns;
}

// The tail shared by the count and the select, so that the limits are checked against the rows
// that will be written. Both ends of the range are included. With n = 10 the readings 0, 10, 20
// and so on pass.
std::string ConditionMake(const ExportOptions& options)
{
    std::string condition = " FROM DataTable WHERE Time >= ?1 AND Time <= ?2";
    if (options.everyNth) condition += " AND iReading % ?3 = 0";
    return condition;
}

// Indexes here start at 0 while the SQL parameters start at ?1, so index 2 is ?3. That parameter
// exists only with everyNth, hence the same condition as in ConditionMake.
void ConditionBind(CStatement& statement, const ExportOptions& options)
{
    statement.BindText(0, TimeTextFormat(LogTimeFrom(options.start)));
    statement.BindText(1, TimeTextFormat(LogTimeFrom(options.end)));
    if (options.everyNth) statement.BindInteger(2, options.n);
}

// A number as the text formats write it: a double at the 15 digits it holds,
// without what arithmetic left beyond them (0.0849, not 0.08489999999999999);
// a single precision value as the float it is (20.1, not 20.1000003814697).
// Zero has no sign, in a workbook's cell too.
ExportCell NumberCell(double value, bool single)
{
    ExportCell cell;
    // Infinities and NaN become text cells, as they have no usable number for a cell.
    if (!std::isfinite(value)) {
        cell.kind = ExportCell::Kind::Text;
        cell.text = Orvik::Text::DoubleText(value);
        return cell;
    }
    // Negative zero compares equal to 0.0, so this assignment replaces it with positive zero and
    // no "-0" is written.
    if (value == 0.0) value = 0.0;
    cell.kind = ExportCell::Kind::Number;
    const auto narrow = static_cast<float>(value);
    // The short form is used only if the value survives the trip through float unchanged; a value
    // that needs double precision takes the other branch even in a single precision column.
    if (single && std::isfinite(narrow) && static_cast<double>(narrow) == value) {
        char digits[32];
        cell.text.assign(digits, std::to_chars(digits, digits + sizeof digits, narrow).ptr);
        // The number is read back from the short digits, so a workbook cell holds the double
        // nearest 20.1 and not the widened float 20.1000003814697.
        std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), cell.number);
    } else {
        cell.text = Orvik::Text::DoubleText(value);
        cell.number = value;
    }
    return cell;
}

// A null leaves the cell as it was constructed. Numbers go through NumberCell, except in the time
// column, where whatever is stored is read as text and parsed. A time that does not parse stays a
// text cell with its stored characters, so the row is still exported.
ExportCell CellRead(const CStatement& rows, int column, bool single, bool time)
{
    ExportCell cell;
    switch (rows.ColumnKind(column)) {
    case CStatement::Kind::Null:
        return cell;
    case CStatement::Kind::Integer:
        if (!time) return NumberCell(static_cast<double>(rows.Integer(column)), false);
        break;
    case CStatement::Kind::Real:
        if (!time) return NumberCell(rows.Double(column), single);
        break;
    default:
        break;
    }
    cell.kind = ExportCell::Kind::Text;
    cell.text = rows.Text(column);
    if (time) {
        if (const std::optional<LogTime> parsed = TimeTextParse(cell.text)) {
            cell.kind = ExportCell::Kind::Time;
            // The text is kept beside the date number: the CSV and HTML writers print the text.
            cell.number = DateNumber(LogTimeSeconds(*parsed));
        }
    }
    return cell;
}

// Takes the table name already made by TableNameMake. These checks need neither the log nor the
// target, so they run before either is touched.
void Check(const ExportOptions& options, const std::string& table)
{
    // Called only for its exception: an unknown format throws std::invalid_argument, which Export
    // turns into a logdb_error.
    FormatDescription(options.format);
    // HTML needs no table name because its caption is built from the file name.
    if (options.format != ExportOptions::Html && table.empty()) throw logdb_error("Please enter a table name.");
    // TableNameMake cuts at 32 characters, so a name of full length passes for text but is one too
    // long for a sheet.
    if (IsExcel(options.format) && CharacterCount(table) > SheetNameCharacters)
        throw logdb_error("Sheet names have at most 31 characters: " + table);
    if (options.everyNth && options.n < 1) throw logdb_error("Every n-th reading needs an n of at least 1.");
}

// A sheet holds its note's rows above the header.
void LimitsCheck(const ExportOptions& options, std::int64_t rows, std::size_t columns, const std::string& note)
{
    // Each note line uses up one sheet row, so a note of two lines lowers the row limit by two.
    // The other formats have no such limit here and count no note rows.
    const auto noteRows = static_cast<std::int64_t>(IsExcel(options.format) ? SheetNoteLines(note).size() : 0);
    const std::string below = noteRows == 0 ? " rows below its header" : " rows below its note and header";
    if (options.format == ExportOptions::Excel95 && rows > Excel95DataRows - noteRows)
        throw logdb_error("An Excel 95 sheet holds at most " + DecimalText(Excel95DataRows - noteRows) + below +
                          "; this export has " + DecimalText(rows) + ".");
    if (options.format == ExportOptions::Excel97 && rows > Excel97DataRows - noteRows)
        throw logdb_error("An Excel 97-2000 sheet holds at most " + DecimalText(Excel97DataRows - noteRows) + below +
                          "; this export has " + DecimalText(rows) + ".");
    if (IsExcel(options.format) && static_cast<std::int64_t>(columns) > ExcelColumns)
        throw logdb_error("An Excel sheet holds at most 256 columns; this export has " +
                          DecimalText(static_cast<std::int64_t>(columns)) + ".");
}

} // namespace

// With one note empty, joining them gives the other alone, or an empty string if both are; the
// space appears only between two real notes.
std::string ExportNote(const std::string& standInNote, const std::string& missingRowsNote)
{
    if (standInNote.empty() || missingRowsNote.empty()) return standInNote + missingRowsNote;
    return standInNote + " " + missingRowsNote;
}

// Failures in the body below leave as logdb_error, with the engine's messages prefixed by the
// log's path. The note passed in is used only if MissingRowsNote finds nothing to say itself.
void Export(const ExportOptions& options, const std::filesystem::path& source, IExportFile& file,
            const std::string& missingRowsNote)
{
    const std::string table = TableNameMake(options.table);
    try {
        Check(options, table);
    } catch (const std::invalid_argument&) {
        throw logdb_error("Unknown export format " + DecimalText(options.format) + ".");
    }
    const std::filesystem::path target = ExportTarget(options);
    std::error_code ignored;
    // With an error code the comparison gives false instead of throwing when the target does not
    // exist yet, so a new file passes. Comparing the files and not the path texts also catches a
    // link or another spelling of the log's path.
    if (std::filesystem::equivalent(target, source, ignored))
        throw logdb_error("The export cannot replace the log database it reads.");
    if (const std::optional<std::string> reason = NotAFileReason(target))
        throw logdb_error(target.string() + ": " + *reason + ".");
    if (options.program == ExportProgram::Viewer) DebugWrite(DecimalText(source.string().size()) + " chars\n");

    // Engine failures name the log they happened in.
    const auto engine = [&](const auto& step) {
        try {
            return step();
        } catch (const logdb_error& e) {
            throw logdb_error(source.string() + ": " + e.what());
        }
    };
    // Asked before the look, as every reader asks it.
    const std::string missingRows = MissingRowsNote(source).value_or(missingRowsNote);
    // Looked at: a log in write-ahead form without its -wal is read as it
    // lies, and nothing is made beside it.
    CConnection database;
    database.Open(source, CConnection::Access::Look);
    // One read transaction: the aliases, the count and the rows are of one
    // moment of the log.
    std::string fault;
    const std::optional<StoredLayout> layout = engine([&] {
        database.Begin();
        return LayoutRead(database, &fault);
    });
    if (!layout) throw logdb_error(source.string() + " is no valid log: " + fault);
    // This statement goes to the debug output only; the query that runs is built further down from
    // the columns and ConditionMake.
    DebugWrite("\nSQL '" + ExportStatement(options, layout->rows) + "'.\n");
    const std::vector<Column> columns = ColumnsMake(options, *layout, source.string());
    // Counted before the file is opened, so an export too large for its sheet is refused without
    // touching the target.
    const std::int64_t count = engine([&] {
        CStatement statement = database.Prepare("SELECT count(*)" + ConditionMake(options) + ";");
        ConditionBind(statement, options);
        statement.Step();
        return statement.Integer(0);
    });
    // A log made on a stand-in, or one that may lack its latest rows, says so
    // in the file wherever its format shows it.
    const std::string note = ExportNote(engine([&] { return StandInNoteRead(database); }), missingRows);
    LimitsCheck(options, count, columns.size(), note);
    CStatement rows = engine([&] {
        std::string select = "SELECT ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            select += (i ? ", " : "") + columns[i].expression;
        // iReading settles the order of readings that share the same time.
        CStatement statement = database.Prepare(select + ConditionMake(options) + " ORDER BY Time, iReading;");
        ConditionBind(statement, options);
        return statement;
    });

    std::vector<std::string> headers;
    for (const Column& column : columns)
        headers.push_back(column.header);
    const std::string name = options.format == ExportOptions::Html ? target.filename().string() : table;
    try {
        // Opened after the last check and after the select is prepared, so that failures up to
        // here leave the target alone.
        file.Open(target);
        std::unique_ptr<IExportWriter> writer = ExportWriterMake(options.format, name, note, file);
        writer->Header(headers);
        // One vector serves all rows; every element is assigned again before each Row call, so
        // nothing carries over from the row before.
        std::vector<ExportCell> cells(columns.size());
        while (true) {
            if (!engine([&] { return rows.Step(); })) break;
            for (std::size_t i = 0; i < columns.size(); ++i)
                cells[i] = CellRead(rows, static_cast<int>(i), columns[i].single, i == 0);
            writer->Row(cells);
        }
        // Finish hands over the bytes the writer still holds, so it must precede Commit. The
        // transaction only read, so rolling it back loses nothing. Commit comes last: an exception
        // in any earlier step skips it.
        writer->Finish();
        database.Rollback();
        file.Commit();
    } catch (const logdb_error&) {
        throw;
    } catch (const std::exception& e) {
        throw logdb_error(e.what());
    }
}

} // namespace Orvik::Quorvane::Database
