// InfoTable's description column: added only to the logs that need one, so
// every other log keeps the table as it always was, and readers that take
// InfoTable's columns by position or by name read both alike.
#include "LogDb/Schema.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr char DescriptionColumn[] = "Description";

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

} // namespace Orvik::Quorvane::Database
