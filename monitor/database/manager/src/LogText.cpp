/*
 * Builds the texts of the log list from times, flags and intervals, and keeps no state.
 * LogTimeText picks the wording by the state of the log and sends its times through LogTimeCut, so
 * they lose their seconds in one place. LogIntervalText writes its number through DefaultNotation,
 * which fixes the locale.
 */
#include "LogManager/LogText.h"

#include <locale>
#include <sstream>

#include "text/NumberText.h"

namespace Orvik::Quorvane::Database {

namespace {

// In the order of the unit numbers 0 to 4 that LogIntervalText looks up.
constexpr const char* UnitNames[] = {"days", "hours", "minutes", "seconds", "milliseconds"};

std::string Scheduled(const Plintho::System::Time::CTime& time)
{
    return LogTimeCut("Scheduled: " + time.str());
}

// A word as a shell reads it back whatever it holds: in single quotes, each
// single quote of it closed, escaped and opened again.
std::string ShellQuoted(const std::string& word)
{
    // The word a'b becomes 'a'\''b', which a shell joins back into a'b.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string LogTimeCut(const std::string& text)
{
    // Searching from the end spares the other colons: "Scheduled: 03/07/2024 14:05:09" loses only
    // ":09".
    const std::size_t colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(0, colon);
}

std::string LogTimeCut(const Plintho::System::Time::CTime& time)
{
    return LogTimeCut(time.str());
}

std::string LogTimeText(const Plintho::System::Time::CTime& start, const Plintho::System::Time::CTime& stop,
                        bool running, const LogSchedule& schedule)
{
    if (running) return LogTimeCut(start) + " - " + (schedule.stopSet ? Scheduled(schedule.stop) : "< ...active... >");
    // Equal start and stop times stand for a log that has not run yet; the hint appears only if
    // nothing is scheduled either.
    if (start == stop && !schedule.startSet && !schedule.stopSet)
        return "Left click the box to start logging, or right-click to schedule later.";
    // Tested before the delayed stop alone, so with both set the start carries the "Scheduled: "
    // mark and the stop follows as a plain time.
    if (schedule.startSet)
        return Scheduled(schedule.start) + " - " + (schedule.stopSet ? LogTimeCut(schedule.stop) : "???");
    if (schedule.stopSet) return (start != stop ? LogTimeCut(start) : "???") + " - " + Scheduled(schedule.stop);
    return LogPeriodText(start, stop);
}

std::string LogPeriodText(const Plintho::System::Time::CTime& start, const Plintho::System::Time::CTime& stop)
{
    return LogTimeCut(start) + " - " + LogTimeCut(stop);
}

std::string LogLossText(const Plintho::System::Time::CTime& start, const std::string& why)
{
    return LogTimeCut(start) + " - < ...losing readings: " + why + " >";
}

std::string LogCopyHint(const std::string& path, bool running)
{
    if (!running)
        return "The log is stopped: the file alone is the whole log, unless the device-status log said it could "
               "not be finished.";
    return "While the log runs, a plain copy of " + LogFileName(path) +
           " may be unreadable. Copy it in one read with SQLite (sqlite3 " + ShellQuoted(path) +
           " \"VACUUM INTO 'Copy.qvd'\"), or export it (Tools > Export Log). Copy.qvd must not exist yet: the"
           " command makes it in the folder it runs in and replaces no file.";
}

std::string LogIntervalText(std::int32_t mode, const Plintho::System::Time::CRelativeTime& interval)
{
    if (mode == 1) return "Direct Mode";
    if (mode == 2) return "Remote Control Mode";
    const auto [value, unit] = interval.LogicalDecimal();
    // A unit outside 0 to 4 falls back to index 3, seconds, and so cannot read past the table.
    return DefaultNotation(value) + " " + UnitNames[unit >= 0 && unit <= 4 ? unit : 3];
}

std::string DefaultNotation(double value)
{
    std::ostringstream text;
    // Without this the stream would take the global locale, which may write a decimal comma.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string FixedNotation(double value)
{
    return Orvik::Text::FixedText(value, 6);
}

std::string LogFileName(const std::string& path)
{
    // Without a slash the whole path is the name; a path that ends in one gives an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace Orvik::Quorvane::Database
