// Excel workbooks of one sheet, written as a stream of BIFF records inside a
// compound document, record by record as the rows come: no copy of the sheet
// is kept in memory.
//
// Excel 95 (BIFF5): stream "Book", text in code page 1252 (CODEPAGE 1252),
// cells as LABEL and NUMBER records, record data at most 2080 bytes.
// Excel 97-2000 (BIFF8): stream "Workbook", text in UTF-16 (CODEPAGE 1200),
// the header's text cells as LABELSST into the shared string table (SST),
// text cells of the rows as LABEL (their strings come after the SST), record
// data at most 8224 bytes, the SST going on in CONTINUE records.
//
// A stand-in log's note takes the sheet's first rows, one text cell each in
// the first column, above the header: the data keep their columns.
//
// Every record: type (u16), data length (u16), data; little-endian. The
// stream holds the workbook globals (BOF, CODEPAGE, WINDOW1, DATEMODE, four
// FONTs, the date-time FORMAT, 15 style XFs and the cell XFs, the Normal
// STYLE, one BOUNDSHEET holding the stream offset of the sheet's BOF, the SST,
// EOF), then the sheet (BOF, DIMENSIONS, the cells, WINDOW2, EOF). DIMENSIONS
// is written with the header and filled in once the last row is known.
#include "ExcelWriter.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "CompoundFile.h"
#include "LittleEndian.h"
#include "LogDb/Connection.h"
#include "LogDb/Error.h"

namespace Orvik::Quorvane::Database {

namespace {

enum RecordType : std::uint16_t {
    Bof = 0x0809,
    Eof = 0x000A,
    CodePage = 0x0042,
    Window1 = 0x003D,
    DateMode = 0x0022,
    Font = 0x0031,
    Format = 0x041E,
    Xf = 0x00E0,
    Style = 0x0293,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Continue = 0x003C,
    Dimensions = 0x0200,
    Number = 0x0203,
    Label = 0x0204,
    LabelSst = 0x00FD,
    Window2 = 0x023E,
};

constexpr std::uint16_t GlobalsSubstream = 0x0005;
constexpr std::uint16_t SheetSubstream = 0x0010;
constexpr int StyleXfs = 15;
constexpr std::uint16_t GeneralXf = StyleXfs;      // cells of numbers and text
constexpr std::uint16_t DateTimeXf = StyleXfs + 1; // cells of times
constexpr std::uint16_t DateTimeFormat = 164;      // the first index of the workbook's own formats
constexpr const char* DateTimeFormatText = "yyyy-mm-dd hh:mm:ss";
constexpr std::size_t Biff8RecordData = 8224;
constexpr std::size_t Biff5LabelBytes = 255;
constexpr std::size_t Biff8TextUnits = 32767;
// A LABEL's text ends with its one record: row, column, XF, length and option.
constexpr std::size_t Biff8LabelUnits = (Biff8RecordData - 9) / 2;

void Record(std::string& out, std::uint16_t type, const std::string& data)
{
    U16(out, type);
    U16(out, static_cast<std::uint16_t>(data.size()));
    out += data;
}

// UTF-16 little-endian code units of a UTF-8 text, at most `limit` units.
std::string Utf16Units(std::string_view utf8, std::size_t limit, std::size_t& units)
{
    std::string out;
    units = 0;
    for (char32_t c : CharactersFromText(utf8)) {
        const std::size_t need = c > 0xFFFF ? 2 : 1;
        if (units + need > limit) break;
        if (c > 0xFFFF) {
            U16(out, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            U16(out, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            U16(out, static_cast<std::uint16_t>(c));
        }
        units += need;
    }
    return out;
}

class CExcelWriter : public IExportWriter {
public:
    CExcelWriter(Biff version, const std::string& sheet, const std::string& note, IExportFile& file)
        : _version(version), _sheet(sheet), _note(SheetNoteLines(note)),
          _stream(file, version == Biff::Five ? "Book" : "Workbook")
    {
    }

    // The header's texts are the shared strings: the globals, which hold
    // them, go out first, then the sheet's head with room for DIMENSIONS.
    void Header(const std::vector<std::string>& names) override
    {
        if (_dimensions) throw logdb_error("The sheet " + _sheet + " has its header already.");
        std::vector<ExportCell> cells(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            cells[i].kind = ExportCell::Kind::Text;
            cells[i].text = names[i];
            if (_version == Biff::Eight) _strings.push_back(names[i]);
        }
        _stream.Write(_Globals());
        std::string head;
        _Bof(head, SheetSubstream);
        _dimensions = _stream.SizeGet() + head.size();
        Record(head, Dimensions, _Dimensions());
        _stream.Write(head);
        for (const std::string& line : _note)
            _Row({ExportCell{ExportCell::Kind::Text, 0.0, line}}, false);
        _Row(cells, true);
    }

    void Row(const std::vector<ExportCell>& cells) override
    {
        if (!_dimensions) Header({});
        _Row(cells, false);
    }

    void Finish() override
    {
        if (!_dimensions) Header({});
        std::string tail;
        std::string window;
        U16(window, 0x06B6); // grid, headers, zeros, default colours, outline, selected, active
        U16(window, 0);      // first row shown
        U16(window, 0);      // first column shown
        if (_version == Biff::Five) {
            U32(window, 0); // grid colour (the default is used)
        } else {
            U32(window, 64); // grid colour index: the default
            U16(window, 0);  // page-break preview zoom: default
            U16(window, 0);  // normal zoom: default
            U32(window, 0);
        }
        Record(tail, Window2, window);
        Record(tail, Eof, {});
        _stream.Write(tail);
        std::string dimensions;
        Record(dimensions, Dimensions, _Dimensions());
        _stream.Rewrite(*_dimensions, dimensions);
        _stream.Close();
    }

private:
    // One row's records; the header's texts are shared strings 0, 1, ...
    void _Row(const std::vector<ExportCell>& cells, bool header)
    {
        const std::uint32_t maximumRows = _version == Biff::Five ? 16384 : 65536;
        if (_rows == maximumRows || cells.size() > 256)
            throw logdb_error("The sheet " + _sheet + " cannot hold another row of " + std::to_string(cells.size()) +
                              " cells.");
        const auto row = static_cast<std::uint16_t>(_rows);
        std::string records;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const ExportCell& cell = cells[i];
            const auto column = static_cast<std::uint16_t>(i);
            std::string data;
            U16(data, row);
            U16(data, column);
            switch (cell.kind) {
            case ExportCell::Kind::Empty:
                continue;
            case ExportCell::Kind::Number:
            case ExportCell::Kind::Time:
                U16(data, cell.kind == ExportCell::Kind::Time ? DateTimeXf : GeneralXf);
                F64(data, cell.number);
                Record(records, Number, data);
                break;
            case ExportCell::Kind::Text:
                U16(data, GeneralXf);
                if (_version == Biff::Five) {
                    std::string bytes = Cp1252FromText(cell.text).substr(0, Biff5LabelBytes);
                    U16(data, static_cast<std::uint16_t>(bytes.size()));
                    Record(records, Label, data + bytes);
                } else if (header) {
                    U32(data, static_cast<std::uint32_t>(i));
                    Record(records, LabelSst, data);
                } else {
                    std::size_t units = 0;
                    const std::string chars = Utf16Units(cell.text, Biff8LabelUnits, units);
                    U16(data, static_cast<std::uint16_t>(units));
                    U8(data, 0x01); // UTF-16 units follow
                    Record(records, Label, data + chars);
                }
                break;
            }
        }
        _stream.Write(records);
        _columns = std::max<std::size_t>(_columns, cells.size());
        ++_rows;
    }

    std::string _Dimensions() const
    {
        std::string dimensions;
        if (_version == Biff::Five) {
            U16(dimensions, 0);
            U16(dimensions, static_cast<std::uint16_t>(_rows));
        } else {
            U32(dimensions, 0);
            U32(dimensions, _rows);
        }
        U16(dimensions, 0);
        U16(dimensions, static_cast<std::uint16_t>(_columns));
        U16(dimensions, 0);
        return dimensions;
    }

    void _Bof(std::string& out, std::uint16_t substream) const
    {
        std::string data;
        if (_version == Biff::Five) {
            U16(data, 0x0500);
            U16(data, substream);
            U16(data, 0x096C); // build
            U16(data, 0x07C9); // year
        } else {
            U16(data, 0x0600);
            U16(data, substream);
            U16(data, 0x0DBB);     // build
            U16(data, 0x07CC);     // year
            U32(data, 0x00000041); // file history
            U32(data, 0x00000006); // lowest version that reads the file: BIFF8
        }
        Record(out, Bof, data);
    }

    // A text in a FONT or FORMAT record: BIFF5 bytes after a one-byte length;
    // BIFF8 a length of `lengthBytes`, an option byte and UTF-16 units.
    std::string _ShortText(std::string_view text, int lengthBytes) const
    {
        std::string out;
        if (_version == Biff::Five) {
            const std::string bytes = Cp1252FromText(text).substr(0, 255);
            U8(out, static_cast<std::uint8_t>(bytes.size()));
            return out + bytes;
        }
        std::size_t units = 0;
        const std::string chars = Utf16Units(text, lengthBytes == 1 ? 255 : Biff8TextUnits, units);
        if (lengthBytes == 1)
            U8(out, static_cast<std::uint8_t>(units));
        else
            U16(out, static_cast<std::uint16_t>(units));
        U8(out, 0x01); // UTF-16 units follow
        return out + chars;
    }

    void _Xf(std::string& out, std::uint16_t format, bool style) const
    {
        std::string data;
        U16(data, 0);                       // font 0
        U16(data, format);                  // number format
        U16(data, style ? 0xFFF5 : 0x0001); // locked; a style (no parent) or a cell of style XF 0
        U8(data, 0x20);                     // general alignment, bottom
        if (_version == Biff::Five) {
            U8(data, style || format == 0 ? 0x00 : 0x04); // attributes of its own: the number format
            U32(data, 0x000020C0);                        // pattern colours: automatic
            U32(data, 0);                                 // no borders
        } else {
            U8(data, 0); // no rotation
            U8(data, 0); // no indent
            U8(data, style || format == 0 ? 0x00 : 0x04);
            U32(data, 0); // no borders
            U32(data, 0);
            U16(data, 0x20C0); // pattern colours: automatic
        }
        Record(out, Xf, data);
    }

    std::string _Globals() const
    {
        std::string out;
        _Bof(out, GlobalsSubstream);
        std::string data;
        U16(data, _version == Biff::Five ? 1252 : 1200);
        Record(out, CodePage, data);

        data.clear();
        for (std::uint16_t value : {0, 0, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258})
            U16(data, value); // position, size, scroll bars and tabs shown, first sheet active and selected
        Record(out, Window1, data);

        data.clear();
        U16(data, 0); // dates count from 1900
        Record(out, DateMode, data);

        // Fonts 0 to 3 (Excel skips index 4).
        for (int i = 0; i < 4; ++i) {
            data.clear();
            U16(data, 200);    // 10 points
            U16(data, 0);      // plain
            U16(data, 0x7FFF); // automatic colour
            U16(data, 400);    // normal weight
            U16(data, 0);      // no escapement
            U8(data, 0);       // no underline
            U8(data, 0);       // family
            U8(data, 0);       // character set
            U8(data, 0);
            Record(out, Font, data + _ShortText("Arial", 1));
        }

        data.clear();
        U16(data, DateTimeFormat);
        Record(out, Format, data + _ShortText(DateTimeFormatText, _version == Biff::Five ? 1 : 2));

        for (int i = 0; i < StyleXfs; ++i)
            _Xf(out, 0, true);
        _Xf(out, 0, false);
        _Xf(out, DateTimeFormat, false);

        data.clear();
        U16(data, 0x8000); // built-in style of XF 0
        U8(data, 0);       // Normal
        U8(data, 0xFF);
        Record(out, Style, data);

        // BOUNDSHEET: the sheet's BOF follows the globals, whose size is now
        // known up to this record, the SST and EOF.
        std::string name;
        if (_version == Biff::Five) {
            const std::string bytes = Cp1252FromText(_sheet);
            U8(name, static_cast<std::uint8_t>(bytes.size()));
            name += bytes;
        } else {
            std::size_t units = 0;
            const std::string chars = Utf16Units(_sheet, 255, units);
            U8(name, static_cast<std::uint8_t>(units));
            U8(name, 0x01);
            name += chars;
        }
        std::string rest;
        if (_version == Biff::Eight) _SharedStrings(rest);
        Record(rest, Eof, {});
        const std::size_t boundSheetSize = 4 + 6 + name.size();
        data.clear();
        U32(data, static_cast<std::uint32_t>(out.size() + boundSheetSize + rest.size()));
        U8(data, 0); // visible
        U8(data, 0); // worksheet
        Record(out, BoundSheet, data + name);
        return out + rest;
    }

    // SST: total and unique count, then each string (length, option byte,
    // UTF-16 units). A record full at 8224 bytes goes on in CONTINUE; a
    // string's header never splits, and its units go on after an option byte.
    void _SharedStrings(std::string& out) const
    {
        std::string data;
        U32(data, static_cast<std::uint32_t>(_strings.size()));
        U32(data, static_cast<std::uint32_t>(_strings.size()));
        std::uint16_t type = Sst;
        const auto flush = [&] {
            Record(out, type, data);
            data.clear();
            type = Continue;
        };
        for (const std::string& text : _strings) {
            std::size_t units = 0;
            const std::string chars = Utf16Units(text, Biff8TextUnits, units);
            if (data.size() + 3 + 2 > Biff8RecordData) flush();
            U16(data, static_cast<std::uint16_t>(units));
            U8(data, 0x01);
            std::size_t done = 0;
            while (done < chars.size()) {
                const std::size_t room = (Biff8RecordData - data.size()) & ~std::size_t(1);
                if (room == 0) {
                    flush();
                    U8(data, 0x01);
                    continue;
                }
                const std::size_t take = std::min(room, chars.size() - done);
                data.append(chars, done, take);
                done += take;
            }
        }
        flush();
    }

    Biff _version;
    std::string _sheet;
    std::vector<std::string> _note;
    CCompoundStream _stream;
    std::vector<std::string> _strings;        // BIFF8: the header's texts
    std::optional<std::uint64_t> _dimensions; // where DIMENSIONS lies, once the header is out
    std::uint32_t _rows = 0;
    std::size_t _columns = 0;
};

} // namespace

std::vector<std::string> SheetNoteLines(const std::string& note)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < note.size()) {
        const std::size_t stop = note.find(". ", begin);
        const std::size_t end = stop == std::string::npos ? note.size() : stop + 1;
        std::string_view sentence(note.data() + begin, end - begin);
        while (!sentence.empty()) {
            const std::size_t cut = CharacterOffset(sentence, Biff5LabelBytes);
            if (cut == sentence.size()) {
                lines.emplace_back(sentence);
                break;
            }
            // Between words where there is a blank, else where the cell ends.
            const std::size_t blank = sentence.rfind(' ', cut);
            const std::size_t length = blank == std::string_view::npos || blank == 0 ? cut : blank;
            lines.emplace_back(sentence.substr(0, length));
            sentence.remove_prefix(length);
            if (!sentence.empty() && sentence.front() == ' ') sentence.remove_prefix(1);
        }
        begin = end + 1;
    }
    return lines;
}

std::unique_ptr<IExportWriter> ExcelWriterMake(Biff version, const std::string& sheet, const std::string& note,
                                               IExportFile& file)
{
    return std::make_unique<CExcelWriter>(version, sheet, note, file);
}

} // namespace Orvik::Quorvane::Database
