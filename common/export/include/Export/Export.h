// Exporting a time range of a log database into a workbook (Excel 95 or
// 97-2000), an HTML document or a .csv file. The log is only read, in one
// read transaction: a log that is being written goes on meanwhile, and the
// export holds the rows committed when it began.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Export/ExportOptions.h"

namespace Orvik::Quorvane::Database {

/// The file an export writes. Nothing appears at the target before Commit;
/// destroyed uncommitted, it leaves nothing behind and an old file at the
/// target stays as it was. Failures throw, with texts that name the file.
class IExportFile {
public:
    virtual ~IExportFile() = default;
    /// Starts the file that is to replace `target`.
    virtual void Open(const std::filesystem::path& target) = 0;
    virtual void Write(std::string_view bytes) = 0;
    /// Replaces bytes written before, from `offset` on; the file keeps its
    /// size. A format whose head depends on what follows writes it last.
    virtual void Rewrite(std::uint64_t offset, std::string_view bytes) = 0;
    /// Puts the written file in place of the target.
    virtual void Commit() = 0;
};

/// Sheets of Excel 95 hold 16384 rows, those of Excel 97-2000 65536, both
/// 256 columns; the header takes one row.
inline constexpr std::int64_t Excel95DataRows = 16383;
inline constexpr std::int64_t Excel97DataRows = 65535;
inline constexpr std::int64_t ExcelColumns = 256;
inline constexpr std::size_t SheetNameCharacters = 31;

/// What an export says of its log where its format has room: the note of a
/// log made on a stand-in (StandInNoteRead), then that of one that may lack
/// its latest rows (MissingRowsNote); empty for neither.
std::string ExportNote(const std::string& standInNote, const std::string& missingRowsNote);

/// Exports from the log database at `source` what `options` ask for into
/// `file`, opened on ExportTarget(options). Every failure is a logdb_error
/// with a text that names the file involved; a limit of the format is
/// checked before the file is opened. The log's note (ExportNote) goes into
/// the workbooks and the HTML document (ExportWriterMake); a .csv file has
/// no place for it, so the export dialog tells before writing one. A log
/// without its -wal says itself that its latest rows may be missing; one
/// whose writer found it so and has finished it since no longer does: the
/// writer hands its `missingRowsNote`.
void Export(const ExportOptions& options, const std::filesystem::path& source, IExportFile& file,
            const std::string& missingRowsNote = std::string());

} // namespace Orvik::Quorvane::Database
