/*
 * Holds the rules of an export that need no database: the formats and their file names, column
 * names, date numbers, and the SQL text that describes the export. The functions work on their
 * arguments alone and keep no state; some also write to the debug output. ExportStatement joins
 * the parts made by ExportColumns, SQLTarget and ExportWhere into one statement. TableNameMake,
 * ExportTarget and ExportStatistics decide the names and the choice of columns that the export
 * itself then uses.
 */
#include "Export/ExportOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "LogDb/DebugHook.h"
#include "text/NumberText.h"

namespace Orvik::Quorvane::Database {

namespace {

// Counted in characters of the made name, which are one byte each.
constexpr std::size_t TableNameCharacters = 32;
// Days from 30 December 1899, day 0 of a date number, to 1 January 1970.
constexpr std::int64_t DateNumberEpochDays = 25569;
constexpr std::int64_t SecondsPerDay = 86400;

struct FormatRow {
    const char* description;
    const char* pattern;
    const char* driver;
};

// Indexed by the format number, so the rows must stay in the order of the ExportOptions format
// values. FormatExtensions also parses the descriptions: the last parentheses must hold patterns
// of the form "*.ext", separated by semicolons.
constexpr FormatRow Formats[] = {
    {"Microsoft Excel 95 (5.0-7.0) Spreadsheet Files (*.xls)", "*.xls", "Excel 5.0;"},
    {"Microsoft Excel 97-2000 Spreadsheet Files (*.xls)", "*.xls", "Excel 8.0;"},
    {"HTML Documents (*.html;*.htm)", "*.html", "HTML Export;"},
    {"Text Files (*.txt;*.csv;*.tab;*.asc)", "*.txt", "Text;"},
};

// The checked way into the table: a number outside it, negative ones included, throws
// std::invalid_argument.
const FormatRow& FormatGet(std::int32_t format)
{
    if (format < 0 || format >= static_cast<std::int32_t>(std::size(Formats))) throw std::invalid_argument("Format");
    return Formats[format];
}

// Fixed notation with 15 digits after the point.
std::string Fixed15(double value)
{
    return Text::FixedText(value, 15);
}

} // namespace

// The switches everyNth, n and program are no parameters here; a caller that wants them sets them
// on the finished object.
ExportOptions::ExportOptions(std::int32_t format, std::string path, std::string table, bool elapsed,
                             std::int32_t elapsedUnit, std::chrono::local_seconds start, std::chrono::local_seconds end,
                             std::vector<std::string> channels, std::uint32_t statisticsMask)
    : format(format), path(std::move(path)), table(std::move(table)), elapsed(elapsed), elapsedUnit(elapsedUnit),
      start(start), end(end), channels(std::move(channels)), statisticsMask(statisticsMask)
{
}

std::string FormatDescription(std::int32_t format)
{
    return FormatGet(format).description;
}

std::string FormatPattern(std::int32_t format)
{
    return FormatGet(format).pattern;
}

std::vector<std::string> FormatExtensions(std::int32_t format)
{
    // "... Files (*.html;*.htm)": the patterns between the last parentheses.
    const std::string description = FormatGet(format).description;
    // Searched from the end because a description can hold earlier parentheses, as "(5.0-7.0)" in
    // the Excel 95 one.
    const std::size_t open = description.rfind('(');
    const std::string patterns = description.substr(open + 1, description.rfind(')') - open - 1);
    std::vector<std::string> extensions;
    for (std::size_t begin = 0; begin < patterns.size();) {
        // Without a further semicolon the end is the end of the text. For "*.html;*.htm" the first
        // pass ends at 6 and takes "html", the second runs from 7 to 12 and takes "htm", and begin
        // = 13 stops the loop.
        const std::size_t end = std::min(patterns.find(';', begin), patterns.size());
        extensions.push_back(patterns.substr(begin + 2, end - begin - 2)); // after "*."
        begin = end + 1;
    }
    return extensions;
}

// Adapts a chosen path to a format. Text takes its file name from the table, so "/data/run.xls"
// with table T1 becomes "/data/T1.csv". The other formats keep the name and change or add an
// extension only where needed.
std::string LocationForFormat(const std::string& location, std::int32_t format, const std::string& table)
{
    if (format == ExportOptions::Text) {
        if (location.empty() || table.empty()) return location;
        return location.substr(0, location.find_last_of('/') + 1) + table + ".csv";
    }
    const std::size_t nameAt = location.find_last_of('/') + 1; // 0 without a '/'
    // An empty path or one ending in '/' has no file name to extend.
    if (nameAt == location.size()) return location;
    // A name's extension follows its last point; a name that begins with its
    // only point (".xls") has none.
    const std::size_t point = location.find_last_of('.');
    // The comparison also rules out points in folder names: in "/a.b/run" the last point lies
    // before the name, so the name counts as having no extension.
    const bool extended = point != std::string::npos && point > nameAt;
    std::string extension = extended ? location.substr(point + 1) : std::string();
    // Compared in lower case, so "RUN.XLS" is recognised. The parameter is unsigned because
    // std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::vector<std::string> own = FormatExtensions(format);
    if (extended && std::find(own.begin(), own.end(), extension) != own.end()) return location;
    // Only an extension that belongs to an export format is replaced. Going to HTML, "run.xls"
    // becomes "run.html", but "run.v2" keeps its ending and becomes "run.v2.html".
    bool exported = false;
    for (std::int32_t other : ExportFormats) {
        const std::vector<std::string> theirs = FormatExtensions(other);
        exported = exported || (extended && std::find(theirs.begin(), theirs.end(), extension) != theirs.end());
    }
    const std::string kept = exported ? location.substr(0, point) : location;
    // The kept part is never empty, since a name was required above and a removed extension has at
    // least one character of the name before it. A name ending in a point gets no second one:
    // "run." becomes "run.html".
    return kept + (kept.back() == '.' ? "" : ".") + own.front();
}

std::string ElapsedName(std::int32_t elapsedUnit)
{
    // Indexed by the unit number, so the order must match the ExportOptions unit values. The
    // closing parenthesis is part of each entry.
    static constexpr const char* Units[] = {"days)", "hr)", "min)", "s)"};
    if (elapsedUnit < 0 || elapsedUnit > 3) {
        DebugWrite("\n** Warning: invalid time unit in ElapsedName() ** \n");
        return "Elapsed (";
    }
    return std::string("Elapsed (") + Units[elapsedUnit];
}

// Keeps ASCII letters and digits and turns every other character into one underscore, so "Run 1/2"
// becomes "Run_1_2". Applying it to its own result changes nothing. An empty name stays empty.
std::string TableNameMake(const std::string& name)
{
    std::string made;
    for (char32_t c : CharactersFromText(name)) {
        if (made.size() == TableNameCharacters) break;
        const bool kept = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
        made += kept ? char(c) : '_';
    }
    return made;
}

// The slash stays on the folder, so "/run.xls" gives "/" and not an empty string. A bare file name
// gives the current folder.
std::string ExportFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// For text the file name in the path is ignored and only its folder counts; the name comes from
// the table, cleaned by the same TableNameMake that Export uses.
std::filesystem::path ExportTarget(const ExportOptions& options)
{
    if (options.format == ExportOptions::Text)
        return std::filesystem::path(ExportFolder(options.path)) / (TableNameMake(options.table) + ".csv");
    return std::filesystem::path(options.path);
}

// Gives whole days since day 0 plus the time of day as a fraction: 1 January 1970 12:00 is
// 25569.5.
double DateNumber(std::chrono::local_seconds time)
{
    const std::int64_t seconds = time.time_since_epoch().count();
    std::int64_t days = seconds / SecondsPerDay;
    std::int64_t rest = seconds % SecondsPerDay;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest; borrowing a
    // day makes it a time of day. For 31 December 1969 18:00, -21600 seconds give day 0 and rest
    // -21600, then day -1 and rest 64800, and the result is 25568.75.
    if (rest < 0) rest += SecondsPerDay, --days;
    days += DateNumberEpochDays;
    const double fraction = static_cast<double>(rest) / SecondsPerDay;
    // Before day 0 the whole days count back while the time of day still
    // counts forward: 29 December 1899 06:00 is -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

// The order follows the log's aliases and, within one, its statistic bits, not the order in which
// channels were asked for. A requested channel that the log does not have adds nothing. The
// executed query and the logged statement both take their statistics from here, so they list the
// same ones.
std::vector<ExportStatistic> ExportStatistics(const ExportOptions& options, const std::vector<AliasRow>& aliases)
{
    std::vector<ExportStatistic> statistics;
    for (const AliasRow& row : aliases) {
        if (std::find(options.channels.begin(), options.channels.end(), row.alias) == options.channels.end()) continue;
        // The last mask keeps the result within the requested bits, whatever Statistics returns
        // for them.
        for (std::uint32_t bit : StatisticBitsOf(row.Statistics(options.statisticsMask) & options.statisticsMask))
            statistics.push_back({row, bit, StatisticColumnName(row.alias, row.units, bit)});
    }
    return statistics;
}

// The INTO clause depends on the format: a workbook names the table and the whole path, HTML names
// the file and its folder, and text names the table with "#csv" and the folder. Each ends in a
// space, so that FROM can follow directly.
std::string SQLTarget(const ExportOptions& options)
{
    std::string target = "INTO [";
    const std::string folder = ExportFolder(options.path);
    switch (options.format) {
    case ExportOptions::Excel95:
    case ExportOptions::Excel97:
        return target + options.table + "] IN \"" + options.path + "\" \"" + Formats[options.format].driver + "\" ";
    case ExportOptions::Html: {
        const auto slash = options.path.find_last_of('/');
        const std::string file = slash == std::string::npos ? options.path : options.path.substr(slash + 1);
        return target + file + "] IN \"" + folder + "\" [\"" + Formats[options.format].driver + "\"] ";
    }
    case ExportOptions::Text:
        return target + options.table + "#csv] IN \"" + folder + "\" \"" + Formats[options.format].driver + "\" ";
    default:
        DebugWrite("\n** Unexpected default taken in SQLTarget ** \n");
        return target;
    }
}

std::string ExportColumns(const ExportOptions& options, const std::vector<AliasRow>& aliases)
{
    std::string columns = "Time";
    if (options.elapsed) {
        columns += ", [Elapsed (min)]";
        // In minutes the stored name already equals the one ElapsedName makes, so an alias is
        // needed only for the other units.
        if (options.elapsedUnit != ExportOptions::Minutes) columns += " AS [" + ElapsedName(options.elapsedUnit) + "]";
    }
    for (const ExportStatistic& statistic : ExportStatistics(options, aliases))
        columns += ", [" + statistic.name + "]";
    DebugWrite(columns + "\n");
    return columns;
}

std::string ExportWhere(const ExportOptions& options)
{
    std::string where = "WHERE";
    if (options.everyNth) {
        // A reading passes if its number divided by n is whole: with n = 10, reading 20 gives 2 =
        // Int(2), while 25 gives 2.5 against 2.
        const std::string n = DecimalText(options.n);
        where += " iReading / " + n + " = Int(iReading / " + n + ") AND";
    }
    where += " CDbl(Time) >= " + Fixed15(DateNumber(options.start)) +
             " AND CDbl(Time) <= " + Fixed15(DateNumber(options.end)) + " ORDER BY ";
    // The viewer's statement orders by Time whatever columns are chosen; otherwise the order
    // depends on whether elapsed time is exported.
    if (options.program == ExportProgram::Viewer) return where + "Time;";
    if (!options.elapsed) return where + "Time";
    if (options.elapsedUnit == ExportOptions::Seconds) return where + "[Elapsed (min)];";
    return where + "[" + ElapsedName(options.elapsedUnit) + "];";
}

// ExportWhere brings the ORDER BY clause along, so it has to come last.
std::string ExportStatement(const ExportOptions& options, const std::vector<AliasRow>& aliases)
{
    return "SELECT " + ExportColumns(options, aliases) + " " + SQLTarget(options) + "FROM DataTable " +
           ExportWhere(options);
}

} // namespace Orvik::Quorvane::Database
