// Logs to export, a file that records what an export writes, and readers
// that take the exported files back into cells.
#pragma once

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <freexl.h>
#include <gtest/gtest.h>

#include "Export/Export.h"
#include "LogDb/Connection.h"
#include "LogDb/DebugHook.h"
#include "LogDb/Schema.h"
#include "LogDb/TimeText.h"
#include "qvtest/Files.h"
#include "qvtest/LogFiles.h"
#include "qvtest/Python.h"
#include "qvtest/TempFolder.h"

namespace exporttest {

using namespace Orvik::Quorvane::Database;
using Table = std::vector<std::vector<std::string>>;

using qvtest::At;

// Without a precision, to_chars gives the fewest digits that read back as the same double, 0.1 as
// "0.1", so expected and exported numbers can be compared as text. Such a text has at most 24
// characters, so the buffer cannot run short and the error code is not looked at.
inline std::string Shortest(double value)
{
    char digits[64];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
// A float needs its own overload: widened to a double, 20.1f would come out as
// "20.100000381469727" instead of "20.1".
inline std::string Shortest(float value)
{
    char digits[64];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

using qvtest::LogMake;
using qvtest::RowMaker;

/// Records what an export writes; Commit writes the file at the target.
class CTestFile : public IExportFile {
public:
    void Open(const std::filesystem::path& target) override
    {
        opened = true;
        this->target = target;
    }
    void Write(std::string_view data) override { bytes += data; }
    // Replaces as many bytes as it is given, so the length stays the same and offsets noted
    // earlier remain valid. A range past the end fails the test and leaves the bytes unchanged.
    void Rewrite(std::uint64_t offset, std::string_view data) override
    {
        ASSERT_LE(offset + data.size(), bytes.size()) << "a rewrite within what was written";
        bytes.replace(static_cast<std::size_t>(offset), data.size(), data);
    }
    void Commit() override
    {
        std::ofstream out(target, std::ios::binary);
        out << bytes;
        // The flush brings a failed write to light here; without it the stream's destructor would
        // swallow the error and committed would be set for an incomplete file.
        if (!out.flush()) throw std::runtime_error(target.string() + ": could not be written");
        committed = true;
    }

    bool opened = false;
    bool committed = false;
    std::filesystem::path target;
    std::string bytes;
};

/// Collects the debug lines while it lives.
class CDebugCapture {
public:
    // The hook keeps this object's address, so a capture must stay where it was made. Nested
    // captures have to end in reverse order, since each one puts back the hook it found.
    CDebugCapture()
    {
        _previous = DebugHookSet([this](std::string_view line) { text += line; });
    }
    ~CDebugCapture() { DebugHookSet(_previous); }
    std::string text;

private:
    DebugHook _previous;
};

struct Workbook {
    unsigned biff = 0;
    unsigned codePage = 0;
    unsigned sheets = 0;
    std::string sheet;
    unsigned rows = 0;
    unsigned short columns = 0;
    Table cells;
    /// Cells of the first column below the header that read as date-times.
    unsigned timeCells = 0;
};

/// A workbook through libfreexl: version, code page, sheets, the first
/// sheet's name, dimensions and cells (numbers as their shortest decimal).
inline Workbook WorkbookRead(const std::filesystem::path& path)
{
    Workbook book;
    const void* handle = nullptr;
    // An EXPECT, because an ASSERT cannot return from a function with a result. After a failed
    // open the book goes back empty and the caller's comparisons fail too.
    EXPECT_EQ(freexl_open(path.c_str(), &handle), FREEXL_OK) << path;
    if (!handle) return book;
    freexl_get_info(handle, FREEXL_BIFF_VERSION, &book.biff);
    freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &book.codePage);
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &book.sheets);
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, 0, &name) == FREEXL_OK && name) book.sheet = name;
    // The dimensions and cells below are those of the active sheet, so the selection comes first.
    freexl_select_active_worksheet(handle, 0);
    freexl_worksheet_dimensions(handle, &book.rows, &book.columns);
    for (unsigned r = 0; r < book.rows; ++r) {
        std::vector<std::string> row;
        for (unsigned short c = 0; c < book.columns; ++c) {
            FreeXL_CellValue cell{};
            EXPECT_EQ(freexl_get_cell_value(handle, r, c, &cell), FREEXL_OK);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                row.push_back(std::to_string(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                row.push_back(Shortest(cell.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row.push_back(cell.value.text_value);
                if (c == 0 && r > 0 && cell.type == FREEXL_CELL_DATETIME) ++book.timeCells;
                break;
            default:
                // An empty cell still adds an empty string, so later cells keep their column.
                row.emplace_back();
            }
        }
        book.cells.push_back(row);
    }
    freexl_close(handle);
    return book;
}

/// A .csv or HTML file through Python's readers (readback.py); HTML gives
/// its caption as the first row. Empty when the reader refused the file.
inline Table TextRead(const std::filesystem::path& path, bool html)
{
    const std::filesystem::path out = path.string() + ".cells";
    const std::string script = std::string(QV_SOURCE_DIR) + "/common/export/tests/readback.py";
    if (!qvtest::PythonRun({script, html ? "html" : "csv", path.string(), out.string()})) return {};
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    Table table;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Each row ends in \x1e and its cells are parted by \x1f: "a\x1fb\x1e" gives {"a", "b"}.
        // The last row needs its \x1e too, because the loop moves on from it.
        const std::size_t end = text.find('\x1e', begin);
        std::vector<std::string> row;
        std::size_t cell = begin;
        while (true) {
            const std::size_t stop = text.find('\x1f', cell);
            // A separator found beyond the row's end belongs to a later row, so what remains up to
            // the end is this row's last cell.
            if (stop == std::string::npos || stop > end) {
                row.push_back(text.substr(cell, end - cell));
                break;
            }
            row.push_back(text.substr(cell, stop - cell));
            cell = stop + 1;
        }
        table.push_back(row);
        begin = end + 1;
    }
    return table;
}

} // namespace exporttest
