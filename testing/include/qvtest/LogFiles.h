// Log databases for tests, made by the project's own writer, and a database
// another program made.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"

namespace qvtest {

/// 2024-01-01 12:00:00 plus `second` seconds.
inline std::chrono::local_seconds At(std::int64_t second)
{
    using namespace std::chrono;
    return local_days{year(2024) / 1 / 1} + hours(12) + seconds(second);
}

/// Cell values of one row by data column (from column 3 on); an empty
/// optional is NULL.
using RowMaker = std::function<std::vector<std::optional<double>>(int reading)>;

/// Rows `first` to `end` - 1 of a log made as LogMake makes it, each
/// committed on its own unless a transaction is open.
inline void RowsAdd(Orvik::Quorvane::Database::CConnection& connection, int first, int end, const RowMaker& values,
                    int step = 1)
{
    using namespace Orvik::Quorvane::Database;
    CRowWriter writer(connection);
    for (int i = first; i < end; ++i) {
        writer.RowBegin();
        writer.IntegerSet(0, i);
        writer.TextSet(1, TimeTextFormat(LogTimeFrom(At(static_cast<std::int64_t>(i) * step))));
        writer.DoubleSet(2, static_cast<double>(i) * step / 60.0);
        const auto cells = values(i);
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c]) writer.DoubleSet(static_cast<int>(c) + FirstValueColumn, *cells[c]);
        writer.RowInsert();
    }
}

/// A log: rows 0 to rows - 1, `step` seconds apart from 2024-01-01 12:00:00,
/// elapsed in minutes.
inline void LogMake(const std::filesystem::path& path, const Orvik::Quorvane::Database::LogLayout& layout,
                    const std::vector<std::string>& aliases, int rows, const RowMaker& values, int step = 1)
{
    using namespace Orvik::Quorvane::Database;
    CConnection::FileCreate(path);
    CConnection connection;
    connection.Open(path, CConnection::Access::ReadWrite);
    SchemaCreate(connection, layout, aliases);
    connection.Begin();
    RowsAdd(connection, 0, rows, values, step);
    connection.Commit();
}

/// A log of `rows` rows copied alone to `copy` while its writer, as the
/// monitor writes a running log, kept the last `unfinished` of them in the
/// -wal beside it (the log was being written, or the writer stopped short
/// and its -wal was lost): the copy is in write-ahead form and lacks those
/// rows. The log itself is finished afterwards, whole.
inline void RunningLogCopy(const std::filesystem::path& path, const std::filesystem::path& copy,
                           const Orvik::Quorvane::Database::LogLayout& layout, const std::vector<std::string>& aliases,
                           int rows, int unfinished, const RowMaker& values, int step = 1)
{
    using namespace Orvik::Quorvane::Database;
    LogMake(path, layout, aliases, rows - unfinished, values, step);
    CConnection writer;
    writer.Open(path, CConnection::Access::ReadWrite);
    ASSERT_TRUE(writer.WriteAheadBegin());
    RowsAdd(writer, rows - unfinished, rows, values, step);
    std::filesystem::create_directories(copy.parent_path());
    ASSERT_TRUE(std::filesystem::copy_file(path, copy));
}

/// A database of another program, which it left in write-ahead mode: one
/// table of one row, no log's tables.
inline void ForeignWriteAheadMake(const std::filesystem::path& path)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database,
                           "PRAGMA journal_mode = WAL; CREATE TABLE Readings (Time TEXT, Value REAL); "
                           "INSERT INTO Readings VALUES ('2024-01-01 12:00:00', 1.5);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
}

} // namespace qvtest
