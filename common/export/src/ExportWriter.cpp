// The text formats of an export.
//
// CSV: UTF-8 with a byte-order mark, lines ended by CR LF, fields separated
// by commas; a field holding a comma, a quote, CR or LF is quoted with its
// quotes doubled.
//
// HTML: one UTF-8 document holding one <table> whose caption names it (and
// says what a stand-in log's readings are not, as the title does); every
// element is closed and & < > " ' are escaped, so it also reads as XML.
#include "Export/ExportWriter.h"

#include "ExcelWriter.h"

namespace Orvik::Quorvane::Database {

namespace {

// Bytes gathered before they go to the file.
constexpr std::size_t WriteChunk = 1 << 16;

class CBufferedWriter : public IExportWriter {
public:
    explicit CBufferedWriter(IExportFile& file) : _file(file) {}

    void Finish() override { _Flush(); }

protected:
    void _Append(std::string_view bytes)
    {
        _pending += bytes;
        if (_pending.size() >= WriteChunk) _Flush();
    }

private:
    void _Flush()
    {
        if (_pending.empty()) return;
        _file.Write(_pending);
        _pending.clear();
    }

    IExportFile& _file;
    std::string _pending;
};

class CCsvWriter : public CBufferedWriter {
public:
    using CBufferedWriter::CBufferedWriter;

    void Header(const std::vector<std::string>& names) override
    {
        _Append("\xEF\xBB\xBF");
        for (std::size_t i = 0; i < names.size(); ++i)
            _Field(i, names[i]);
        _Append("\r\n");
    }

    void Row(const std::vector<ExportCell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            _Field(i, cells[i].text);
        _Append("\r\n");
    }

private:
    void _Field(std::size_t index, const std::string& text)
    {
        if (index) _Append(",");
        if (text.find_first_of(",\"\r\n") == std::string::npos) {
            _Append(text);
            return;
        }
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        _Append(quoted + '"');
    }
};

std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

class CHtmlWriter : public CBufferedWriter {
public:
    CHtmlWriter(const std::string& caption, IExportFile& file) : CBufferedWriter(file), _caption(caption) {}

    void Header(const std::vector<std::string>& names) override
    {
        const std::string caption = HtmlEscaped(_caption);
        _Append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>" + caption +
                "</title>\n</head>\n<body>\n<table border=\"1\">\n<caption>" + caption + "</caption>\n<thead>\n<tr>");
        for (const std::string& name : names)
            _Append("<th>" + HtmlEscaped(name) + "</th>");
        _Append("</tr>\n</thead>\n<tbody>\n");
    }

    void Row(const std::vector<ExportCell>& cells) override
    {
        std::string row = "<tr>";
        for (const ExportCell& cell : cells)
            row += "<td>" + HtmlEscaped(cell.text) + "</td>";
        _Append(row + "</tr>\n");
    }

    void Finish() override
    {
        _Append("</tbody>\n</table>\n</body>\n</html>\n");
        CBufferedWriter::Finish();
    }

private:
    std::string _caption;
};

} // namespace

std::unique_ptr<IExportWriter> ExportWriterMake(std::int32_t format, const std::string& name, const std::string& note,
                                                IExportFile& file)
{
    switch (format) {
    case ExportOptions::Excel95:
        return ExcelWriterMake(Biff::Five, name, note, file);
    case ExportOptions::Excel97:
        return ExcelWriterMake(Biff::Eight, name, note, file);
    case ExportOptions::Html:
        return std::make_unique<CHtmlWriter>(note.empty() ? name : name + " - " + note, file);
    case ExportOptions::Text:
        return std::make_unique<CCsvWriter>(file);
    default:
        throw std::invalid_argument("Format");
    }
}

} // namespace Orvik::Quorvane::Database
