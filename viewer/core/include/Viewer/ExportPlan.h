// The viewer's export of a log it picks (not necessarily the one shown):
// the request filled from the log itself, for the export dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "Export/ExportOptions.h"

namespace Orvik::Quorvane::Viewer {

struct ExportPlan {
    Database::ExportOptions options;
    std::int32_t entries = 0; ///< rows of the log
    std::string logName;      ///< the file's name
    std::string note;         ///< what the log says of itself (Database::ExportNote)
};

/// Every channel and recorded statistic of the log, from its first row to
/// its last, Excel 97-2000 into the sheet "qv_export" with elapsed minutes.
/// Throws logdb_error with the engine's text when the log cannot be read.
ExportPlan ExportPlanMake(const std::filesystem::path& source);

} // namespace Orvik::Quorvane::Viewer
