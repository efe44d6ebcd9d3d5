// A log database file copied alone, as a file manager or a mail program
// takes it: without the journal files beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "LogDb/Connection.h"

namespace qvtest {

/// The rows of DataTable in a fresh copy of `path` alone, made at `copy`;
/// none when the copy does not open as a whole log (caught mid-write, say).
inline std::optional<std::int64_t> CopiedRows(const std::filesystem::path& path, const std::filesystem::path& copy)
{
    using namespace Orvik::Quorvane::Database;
    DatabaseFilesRemove(copy);
    std::error_code error;
    if (!std::filesystem::copy_file(path, copy, error)) return std::nullopt;
    try {
        CConnection connection;
        connection.Open(copy, CConnection::Access::ReadOnly);
        CStatement check = connection.Prepare("PRAGMA quick_check;");
        if (!check.Step() || check.Text(0) != "ok") return std::nullopt;
        CStatement count = connection.Prepare("SELECT count(*) FROM DataTable;");
        if (!count.Step()) return std::nullopt;
        return count.Integer(0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qvtest
