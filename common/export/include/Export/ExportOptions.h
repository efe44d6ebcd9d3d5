// What one export of a log database asks for, and the texts that describe it:
// the file formats, the column names, the condition and the statement in the
// form the developer output shows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "LogDb/Schema.h"

namespace Orvik::Quorvane::Database {

/// The program that exports: the monitor and the viewer differ in the
/// dialog's messages and selection rules, its list height, whether the
/// dialog reads the statistics back, the order shown in the statement and
/// the developer lines.
enum class ExportProgram { Monitor, Viewer };

struct ExportOptions {
    enum Format : std::int32_t { Excel95 = 0, Excel97 = 1, Html = 2, Text = 3 };
    enum ElapsedUnit : std::int32_t { Days = 0, Hours = 1, Minutes = 2, Seconds = 3 };

    ExportOptions() = default;
    /// Every n-th reading off, n = 1.
    ExportOptions(std::int32_t format, std::string path, std::string table, bool elapsed, std::int32_t elapsedUnit,
                  std::chrono::local_seconds start, std::chrono::local_seconds end, std::vector<std::string> channels,
                  std::uint32_t statisticsMask);

    std::int32_t format = Excel97;
    /// Excel: the workbook; HTML: the document; text: any path in the target folder.
    std::string path;
    /// Sheet name (Excel) or file name without extension (text); not used for HTML.
    std::string table;
    bool elapsed = true;
    std::int32_t elapsedUnit = Minutes;
    std::chrono::local_seconds start{};
    std::chrono::local_seconds end{};
    /// Aliases of the channels to export.
    std::vector<std::string> channels;
    bool everyNth = false;
    std::int32_t n = 1;
    std::uint32_t statisticsMask = Instantaneous;
    ExportProgram program = ExportProgram::Monitor;
};

/// The formats offered, in code order.
inline constexpr std::int32_t ExportFormats[] = {ExportOptions::Excel95, ExportOptions::Excel97, ExportOptions::Html,
                                                 ExportOptions::Text};

/// "Microsoft Excel 95 (5.0-7.0) Spreadsheet Files (*.xls)" and so on;
/// invalid_argument "Format" for any other code.
std::string FormatDescription(std::int32_t format);
/// "*.xls", "*.xls", "*.html", "*.txt"; invalid_argument "Format" otherwise.
std::string FormatPattern(std::int32_t format);

/// The extensions of a format's files, from its description's patterns:
/// "xls"; "html", "htm"; "txt", "csv", "tab", "asc". The first is the one
/// FormatPattern gives. invalid_argument "Format" for any other code.
std::vector<std::string> FormatExtensions(std::int32_t format);

/// The location a file of `format` is written to, as the export dialog
/// shows it: a workbook's or an HTML document's file name whose extension is
/// not one of the format's takes the format's first extension in place of
/// an export format's (".xls", ".html", ".csv" ...) or after any other; a
/// location without a file name (a folder) stays. A .csv export writes
/// `table` (a TableNameMake name) + ".csv" into the folder of its location
/// (ExportTarget): that file, in the folder as typed; an empty location or
/// table stays.
std::string LocationForFormat(const std::string& location, std::int32_t format, const std::string& table);

/// "Elapsed (days)", "Elapsed (hr)", "Elapsed (min)", "Elapsed (s)"; any other
/// unit gives "Elapsed (" and a warning line.
std::string ElapsedName(std::int32_t elapsedUnit);

/// Letters and digits of ASCII kept, every other character "_", cut to 32
/// characters: a name that holds no path and no quote.
std::string TableNameMake(const std::string& name);

/// The folder of a path: up to and including its last '/', "." without one.
std::string ExportFolder(const std::string& path);

/// The file an export writes: text, the folder of the path + table + ".csv";
/// HTML and Excel, the path. The table is made by TableNameMake.
std::filesystem::path ExportTarget(const ExportOptions& options);

/// Days since 30 December 1899, the fraction being the time of day.
double DateNumber(std::chrono::local_seconds time);

/// A statistic column an export reads: whose, which statistic, its name.
struct ExportStatistic {
    AliasRow row;
    std::uint32_t bit = 0;
    std::string name;
};
/// The statistic columns an export reads, in file order: for each AliasTable
/// row among the channels, each bit of the mask that the row has (a bath its
/// value alone).
std::vector<ExportStatistic> ExportStatistics(const ExportOptions& options, const std::vector<AliasRow>& aliases);

// ---- The statement as the developer output shows it -------------------------------

/// The INTO clause; a format outside 0 to 3 gives "INTO [" and a warning line.
std::string SQLTarget(const ExportOptions& options);
/// The column list over AliasTable's rows, in table order; also written to
/// the developer output.
std::string ExportColumns(const ExportOptions& options, const std::vector<AliasRow>& aliases);
std::string ExportWhere(const ExportOptions& options);
std::string ExportStatement(const ExportOptions& options, const std::vector<AliasRow>& aliases);

} // namespace Orvik::Quorvane::Database
