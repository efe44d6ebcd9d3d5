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
#include "qvtest/LogFiles.h"
#include "qvtest/TempFolder.h"

namespace viewertest {

using namespace Orvik::Quorvane::Database;

using qvtest::At;
using qvtest::RowMaker;

/// A log by the project's writer, rows a minute apart unless told.
inline void LogMake(const std::filesystem::path& path, const LogLayout& layout, const std::vector<std::string>& aliases,
                    int rows, const RowMaker& values, int step = 60)
{
    qvtest::LogMake(path, layout, aliases, rows, values, step);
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
