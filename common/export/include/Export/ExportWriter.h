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
    /// Number: the value at the digits it holds (Text::DoubleText), a single
    /// precision value as the float it is; Time: "YYYY-MM-DD HH:MM:SS";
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
/// the caption (HTML). A log's note (ExportNote; empty for a whole log of
/// measurements) goes where the format shows it with the data: in the rows
/// above a sheet's header (SheetNoteLines), into the HTML document's title
/// and caption. A .csv file has no place for it.
std::unique_ptr<IExportWriter> ExportWriterMake(std::int32_t format, const std::string& name, const std::string& note,
                                                IExportFile& file);

/// The rows above a sheet's header that hold a note: a row per sentence,
/// a sentence too long for a cell of Excel 95 (255 characters) going on in
/// the rows below it.
std::vector<std::string> SheetNoteLines(const std::string& note);

} // namespace Orvik::Quorvane::Database
