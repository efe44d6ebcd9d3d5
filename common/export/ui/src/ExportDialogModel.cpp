/*
 * Keeps the state behind an export dialog apart from its widgets. The constructor splits an
 * ExportOptions request into editable fields, and the choices stay in those fields until Apply
 * writes them back; the format alone goes into the request at once. Selecting a format, browsing
 * or ending an edit refits the location, since a .csv export names its file after the description.
 * On OK the order is OkCheck, then the two questions, then Apply, because Apply itself refuses
 * nothing.
 */
#include "Export/ExportDialogModel.h"

#include <algorithm>

#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr int ListInsetX = 10;
constexpr int ListInsetY = 5;
constexpr const char* FolderTitle = "Choose directory for .csv output...";

// Inverse of the split in the constructor: 2024-02-29 with 3661 seconds gives 01:01:01 on that
// day.
std::chrono::local_seconds Combined(const std::chrono::year_month_day& date, std::chrono::seconds time)
{
    return std::chrono::local_days(date) + time;
}

// Both workbook formats share the sheet name limit that OkCheck applies.
bool IsExcel(std::int32_t format)
{
    return format == ExportOptions::Excel95 || format == ExportOptions::Excel97;
}

} // namespace

CExportDialogModel::CExportDialogModel(ExportOptions& options, std::int32_t entries, const std::string& logName,
                                       const std::string& note)
    : _options(options), _entries(entries), _logName(logName), _note(note)
{
    using namespace std::chrono;
    elapsed = options.elapsed;
    everyNth = options.everyNth;
    nText = DecimalText(options.n);
    description = TableNameMake(options.table);
    // Rounding down to the day leaves a time of day from 0 up to 86399 seconds, also for dates
    // before 1970, where a plain cast would round the other way. 12:00:05 leaves 43205.
    const local_days startDay = floor<days>(options.start);
    const local_days endDay = floor<days>(options.end);
    startDate = year_month_day(startDay);
    startTime = options.start - startDay;
    endDate = year_month_day(endDay);
    endTime = options.end - endDay;
    for (std::size_t box = 0; box < StatisticBits.size(); ++box)
        statistics[box] = (options.statisticsMask & StatisticBits[box]) != 0;

    for (std::int32_t format : ExportFormats)
        _formats.emplace_back(FormatDescription(format), format);
    // Pairs sort by description first, so a position in this list is not a format code: position 2
    // holds Excel 97-2000 after the sort. The preset below relies on that order.
    std::sort(_formats.begin(), _formats.end());
    // Overrides the format the request came with. It also fits the location, which reads the
    // description, so the description has to be set before this.
    FormatSelect(2);

    // The viewer shows its untouched list as it exports it: every channel.
    if (options.program == ExportProgram::Viewer)
        for (int row = 0; row < static_cast<int>(options.channels.size()); ++row)
            _selected.insert(row);
}

// The count is left out when it is 0, and 1 takes the singular: "Export Log: run.qvd - 1 entry
// available".
std::string CExportDialogModel::Caption() const
{
    std::string caption = _logName.empty() ? "Export QVM Log Data" : "Export Log: " + _logName;
    if (_entries != 0)
        caption += " - " + DecimalText(_entries) + (_entries == 1 ? " entry " : " entries ") + "available";
    return caption;
}

// Integer division drops the fraction: a height of 301 at 40 percent gives 120, less both insets
// 110.
CExportDialogModel::Rect CExportDialogModel::ListRect(int clientWidth, int clientHeight) const
{
    const int percent = _options.program == ExportProgram::Viewer ? 45 : 40;
    const int bottom = clientHeight * percent / 100;
    return {ListInsetX, ListInsetY, clientWidth - 2 * ListInsetX, bottom - 2 * ListInsetY};
}

// Takes a position in the sorted list, not a format code; one outside the list changes nothing.
// The format must be stored before LocationFit, which picks the extension by it.
void CExportDialogModel::FormatSelect(int index)
{
    if (index < 0 || index >= static_cast<int>(_formats.size())) return;
    _formatIndex = index;
    _options.format = _formats[index].second;
    LocationFit();
}

void CExportDialogModel::RowClick(int row)
{
    if (row < 0 || row >= static_cast<int>(Rows().size())) return;
    // erase returns 0 for a row that was not selected, and only then is the row inserted, so one
    // click toggles.
    if (!_selected.erase(row)) _selected.insert(row);
}

// Alternates by its own flag, which row clicks leave alone: after a header click that selected all
// and a click that took row 0 off, the next header click clears the rest.
void CExportDialogModel::HeaderClick()
{
    if (_selectAll)
        _selected.clear();
    else
        for (int row = 0; row < static_cast<int>(Rows().size()); ++row)
            _selected.insert(row);
    _selectAll = !_selectAll;
}

void CExportDialogModel::FocusMove(char code)
{
    // An empty list gives 0 here, not -1, so the focus stays on row 0.
    const int lastRow = std::max(0, static_cast<int>(Rows().size()) - 1);
    auto& [row, column] = _focus;
    switch (code) {
    case 'D':
        row = std::min(row + 1, lastRow);
        break;
    case 'U':
        row = std::max(row - 1, 0);
        break;
    case 'L':
        column = std::max(column - 1, 0);
        break;
    case 'R':
        column = std::min(column + 1, 1);
        break;
    default:
        break;
    }
}

// With no '/' in the location, find_last_of gives npos, which wraps to 0 when 1 is added, so the
// chooser gets an empty start folder.
CExportDialogModel::BrowseRequest CExportDialogModel::Browse() const
{
    BrowseRequest request;
    request.initial = location;
    if (_options.format == ExportOptions::Text) {
        // The folder of the file shown.
        request.initial = location.substr(0, location.find_last_of('/') + 1);
        request.folder = true;
        request.title = FolderTitle;
        return request;
    }
    // Qt separates the patterns of a filter by blanks.
    request.filter = FormatDescription(_options.format);
    std::replace(request.filter.begin(), request.filter.end(), ';', ' ');
    // Drops the leading "*." of the pattern, as in "*.xls", to leave the bare extension.
    request.suffix = FormatPattern(_options.format).substr(2);
    return request;
}

std::string CExportDialogModel::LocationTip() const
{
    if (_options.format != ExportOptions::Text) return "The file the export writes.";
    const std::string file = TableNameMake(description).empty() ? std::string("its file") : Target().string();
    return "A .csv export writes " + file +
           ", named after the Description, into the location's folder: a file name typed here is not used.";
}

void CExportDialogModel::BrowseChosen(const std::string& chosen)
{
    if (chosen.empty()) return;
    location = chosen;
    // Without the closing '/', LocationFit would take the last folder for a file name: "/data/out"
    // would lead to a file in "/data". back() needs the non-empty text ensured above.
    if (_options.format == ExportOptions::Text && location.back() != '/') location += '/';
    LocationFit();
}

void CExportDialogModel::LocationFit()
{
    // A folder typed without its closing '/' stays, for OK to refuse; a .csv
    // export names its file itself, in the folder above.
    std::error_code ignored;
    if (_options.format != ExportOptions::Text && std::filesystem::is_directory(location, ignored)) return;
    location = LocationForFormat(location, _options.format, TableNameMake(description));
}

// Called when the description changes. The other formats take their file name from the location,
// so they have nothing to follow.
void CExportDialogModel::DescriptionFit()
{
    if (_options.format == ExportOptions::Text) LocationFit();
}

std::uint32_t CExportDialogModel::_Mask() const
{
    std::uint32_t mask = 0;
    for (std::size_t box = 0; box < StatisticBits.size(); ++box)
        if (statistics[box]) mask |= StatisticBits[box];
    return mask;
}

std::optional<std::int32_t> CExportDialogModel::_N() const
{
    return Text::TypedNumberRead<std::int32_t>(nText);
}

// Reports the first failure only, so the order of the checks is the order in which the user meets
// them. The viewer skips the channel and statistic checks. The name length is measured after
// TableNameMake, on the name the sheet would get.
std::optional<std::string> CExportDialogModel::OkCheck() const
{
    const std::optional<std::int32_t> n = _N();
    if (!n) return "Please enter an integer.";
    if (*n < 1 || *n > MaximumN) return "Please enter an integer between 1 and 65536.";
    const bool viewer = _options.program == ExportProgram::Viewer;
    if (location.empty()) return viewer ? "Please enter a path." : "Please enter a location for the file.";
    if (description.empty()) return "Please enter a table name.";
    if (!viewer) {
        if (_selected.empty()) return "Please select the channels of interest\nby clicking in the checkboxes.";
        if (_Mask() == 0) return "Please select one or more statistics of interest\nby clicking in the checkboxes.";
    }
    const std::string table = TableNameMake(description);
    if (IsExcel(_options.format) && table.size() > 31) return "Sheet names have at most 31 characters: " + table;
    const std::filesystem::path target = Target();
    if (const std::optional<std::string> reason = NotAFileReason(target))
        return target.string() + ": " + *reason + ".\nPlease enter a file name.";
    return std::nullopt;
}

// Works on a copy, so the file can be named for the tip and the questions while the request keeps
// its old path and table.
std::filesystem::path CExportDialogModel::Target() const
{
    ExportOptions prospective = _options;
    prospective.path = location;
    prospective.table = TableNameMake(description);
    return ExportTarget(prospective);
}

std::optional<std::string> CExportDialogModel::NoteQuestion() const
{
    if (_note.empty() || _options.format != ExportOptions::Text) return std::nullopt;
    return _note + "\nA .csv file has no place to say so.  Ok to export?";
}

// Uses the overload that does not throw; a path that cannot be examined counts as absent and
// raises no question.
std::optional<std::string> CExportDialogModel::OverwriteQuestion() const
{
    std::error_code ignored;
    const std::filesystem::path target = Target();
    if (!std::filesystem::exists(target, ignored)) return std::nullopt;
    return "The file " + target.string() + " already exists.  Ok to overwrite?";
}

// Expects OkCheck to have returned nothing. The fallback of 1 applies only when the text for n is
// no integer.
void CExportDialogModel::Apply()
{
    // The viewer exports what the log recorded, whatever the boxes say.
    if (_options.program == ExportProgram::Monitor) _options.statisticsMask = _Mask();
    _options.everyNth = everyNth;
    _options.n = _N().value_or(1);
    _options.elapsed = elapsed;
    _options.table = TableNameMake(description);
    _options.path = location;
    _options.elapsedUnit = unitIndex;
    _options.start = Combined(startDate, startTime);
    _options.end = Combined(endDate, endTime);
    std::vector<std::string> channels;
    // The names are gathered before the request's channel list is replaced, so the rows still
    // index the full list while they are read.
    for (int row : _selected)
        channels.push_back(Rows()[row]);
    _options.channels = std::move(channels);
}

} // namespace Orvik::Quorvane::Database
