// Logs for the viewer's tests: made by the project's own writer, or from the
// hand-written SQL scripts in testing/data/viewer (independent of it).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"
#include "qvtest/TempFolder.h"

namespace viewertest {

using namespace Orvik::Quorvane::Database;

/// 2024-01-01 12:00:00 plus `second` seconds.
inline std::chrono::local_seconds At(std::int64_t second)
{
    using namespace std::chrono;
    return local_days{year(2024) / 1 / 1} + hours(12) + seconds(second);
}

/// Cells of one row by data column (from column 3 on); none is NULL.
using RowMaker = std::function<std::vector<std::optional<double>>(int row)>;

/// A log by the project's writer: rows 0 to rows - 1, `step` seconds apart
/// from 2024-01-01 12:00:00, elapsed in minutes.
inline void LogMake(const std::filesystem::path& path, const LogLayout& layout, const std::vector<std::string>& aliases,
                    int rows, const RowMaker& values, int step = 60)
{
    CConnection::FileCreate(path);
    CConnection connection;
    connection.Open(path, CConnection::Access::ReadWrite);
    SchemaCreate(connection, layout, aliases);
    CRowWriter writer(connection);
    connection.Begin();
    for (int i = 0; i < rows; ++i) {
        writer.RowBegin();
        writer.IntegerSet(0, i);
        writer.TextSet(1, TimeTextFormat(LogTimeFrom(At(static_cast<std::int64_t>(i) * step))));
        writer.DoubleSet(2, i * step / 60.0);
        const auto cells = values(i);
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c]) writer.DoubleSet(static_cast<int>(c) + FirstValueColumn, *cells[c]);
        writer.RowInsert();
    }
    connection.Commit();
}

/// Celsius channels 1..channels, mask as given, FLOAT columns.
inline LogLayout Layout(int channels, std::uint32_t mask, std::int32_t unit = 1)
{
    LogLayout layout;
    layout.intervalMinutes = 1.0;
    layout.statisticsMask = mask;
    for (int id = 1; id <= channels; ++id)
        layout.channels[static_cast<std::uint16_t>(id)] = unit;
    return layout;
}

/// A log from a script of testing/data/viewer, then `extra` SQL.
inline void LogFromScript(const std::filesystem::path& path, const std::string& script, const std::string& extra = "")
{
    std::ifstream in(std::string(QV_TESTDATA_DIR) + "/viewer/" + script, std::ios::binary);
    const std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sql.empty()) << script;
    CConnection::FileCreate(path);
    CConnection connection;
    connection.Open(path, CConnection::Access::ReadWrite);
    connection.Execute(sql + extra);
    connection.Close();
}

inline std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace viewertest
