#pragma once

#include <memory>
#include <string>

#include "Export/ExportWriter.h"

namespace Orvik::Quorvane::Database {

enum class Biff { Five, Eight };

/// A new workbook of one sheet named `sheet`: BIFF5 (Excel 95) or BIFF8
/// (Excel 97-2000) in a compound document. The lines of `note` take the
/// sheet's first rows, above the header.
std::unique_ptr<IExportWriter> ExcelWriterMake(Biff version, const std::string& sheet, const std::string& note,
                                               IExportFile& file);

} // namespace Orvik::Quorvane::Database
