// The writers of the export formats. Each takes the header and then the rows
// of one table and hands the file's bytes to an IExportFile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Export/Export.h"

namespace Orvik::Quorvane::Database {

struct ExportCell {
    enum class Kind { Empty, Number, Time, Text };
    Kind kind = Kind::Empty;
    /// Number: its value; Time: its date number.
    double number = 0.0;
    /// Number: the shortest decimal of the value; Time: "YYYY-MM-DD HH:MM:SS";
    /// Text: the text (UTF-8).
    std::string text;
};

class IExportWriter {
public:
    virtual ~IExportWriter() = default;
    virtual void Header(const std::vector<std::string>& names) = 0;
    virtual void Row(const std::vector<ExportCell>& cells) = 0;
    /// Writes what is left; the file is then complete.
    virtual void Finish() = 0;
};

/// The writer of a format into `file`; `name` is the sheet name (Excel) or
/// the caption (HTML).
std::unique_ptr<IExportWriter> ExportWriterMake(std::int32_t format, const std::string& name, IExportFile& file);

} // namespace Orvik::Quorvane::Database
