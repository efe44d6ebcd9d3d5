// InfoTable's description column: added only to the logs that need one, so
// every other log keeps the table as it always was, and readers that take
// InfoTable's columns by position or by name read both alike. What it holds
// names the stand-in libraries a log was made on and the devices that ran on
// them: the monitor writes it, and the viewer and the export show it. Every
// reader knows such a log by the sentence's opening, which logs written
// before the devices were named share.
#include "LogDb/Schema.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr char DescriptionColumn[] = "Description";
constexpr char StandInOpening[] = "Made on the stand-in library ";

bool HasDescription(CConnection& connection)
{
    for (const CConnection::Column& column : connection.Columns("InfoTable"))
        if (column.name == DescriptionColumn) return true;
    return false;
}

} // namespace

std::string InfoDescriptionRead(CConnection& connection)
{
    if (!HasDescription(connection)) return {};
    CStatement query = connection.Prepare("SELECT Description FROM InfoTable ORDER BY rowid LIMIT 1;");
    if (!query.Step() || query.IsNull(0)) return {};
    return query.Text(0);
}

void InfoDescriptionWrite(CConnection& connection, std::string_view text)
{
    if (!HasDescription(connection)) connection.Execute("ALTER TABLE InfoTable ADD COLUMN Description TEXT;");
    CStatement update =
        connection.Prepare("UPDATE InfoTable SET Description = ? WHERE rowid = (SELECT Min(rowid) FROM InfoTable);");
    update.BindText(0, text);
    update.Step();
}

std::string StandInDescription(const std::string& library, std::uint16_t device, const std::string& alias)
{
    const std::string name = alias.empty() ? "with id " + DecimalText(device) : alias;
    return StandInOpening + library + " by the device " + name +
           ", whose converter it simulates without hardware: the readings of that device are not measurements.";
}

std::string StandInNoteRead(CConnection& connection)
{
    std::string description = InfoDescriptionRead(connection);
    if (description.find(StandInOpening) == std::string::npos) return {};
    return description;
}

} // namespace Orvik::Quorvane::Database
