// A log database file copied alone, as a file manager or a mail program
// takes it: without the journal files beside it; and a running log copied
// with the command its Log File cell's tooltip gives, as a user runs it in a
// shell.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "LogDb/Connection.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/Ci.h"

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

/// Runs the sqlite3 command that `hint` (a running log's tooltip) gives, as
/// written there, in a shell in `folder`, where it makes its copy. Its exit
/// status (127: no sqlite3), or none when the tooltip gives no command or
/// the command had not ended after `patience` (it is ended then).
inline std::optional<int> AdvisedCopyRun(const std::string& hint, const std::filesystem::path& folder,
                                         std::chrono::milliseconds patience)
{
    const std::size_t begin = hint.find("(sqlite3 ");
    const std::size_t end = hint.rfind("), or export");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return std::nullopt;
    const std::string command = hint.substr(begin + 1, end - begin - 1);
    std::string quoted = "'";
    for (const char c : folder.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    CChildProcess shell({"sh", "-c", "cd " + quoted + " && exec " + command});
    if (!shell.Started()) return std::nullopt;
    shell.OutputRead(patience);
    // A command that ended keeps its status; one still at work is killed.
    shell.Kill();
    const int status = shell.Wait();
    if (status < 0) return std::nullopt;
    return status;
}

} // namespace qvtest

/// Returns from a test that needs the sqlite3 program where it is missing.
#define QV_SQLITE3_MISSING() QV_NOT_INSTALLED("sqlite3")
