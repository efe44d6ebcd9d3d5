#include "Viewer/ExportPlan.h"

#include <algorithm>
#include <limits>

#include "Export/Export.h"
#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "Viewer/LogReader.h"

namespace Orvik::Quorvane::Viewer {

ExportPlan ExportPlanMake(const std::filesystem::path& source)
{
    using Database::CConnection;
    // Asked before the look, as every reader asks it.
    const std::string missingRows = Database::MissingRowsNote(source).value_or(std::string());
    CConnection connection;
    connection.Open(source, CConnection::Access::Look);
    connection.Begin();
    std::vector<std::string> channels;
    for (const Database::AliasRow& row : Database::AliasRowsRead(connection))
        channels.push_back(row.alias);
    const std::uint32_t infoType = Database::InfoRead(connection).statisticsMask;
    const DataRange range = DataRangeRead(connection);
    std::string standInNote = Database::StandInNoteRead(connection);
    connection.Commit();

    // A log without rows has neither end, so both fall back to midnight on the first day of 2000.
    const LogTime first = range.first.value_or(LogTime{2000, 1, 1, 0, 0, 0});
    const LogTime last = range.last.value_or(first);
    ExportPlan plan;
    plan.options = Database::ExportOptions(Database::ExportOptions::Excel97, "", "qv_export", true,
                                           Database::ExportOptions::Minutes, Database::LogTimeSeconds(first),
                                           Database::LogTimeSeconds(last), std::move(channels), infoType);
    plan.options.program = Database::ExportProgram::Viewer;
    // Capped before the narrowing cast: a total of 3,000,000,000 becomes 2,147,483,647 instead of
    // wrapping.
    plan.entries =
        static_cast<std::int32_t>(std::min<std::int64_t>(range.total, std::numeric_limits<std::int32_t>::max()));
    plan.logName = source.filename().string();
    plan.note = Database::ExportNote(standInNote, missingRows);
    return plan;
}

} // namespace Orvik::Quorvane::Viewer
