#include "Workspace/WorkspaceFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Workspace {

namespace {

constexpr char LineEnd[] = "\r\n";
constexpr std::size_t RecordLines = 3;
constexpr std::size_t ReferenceLines = 3;
constexpr std::size_t TailLines = 3; // calibration, hardware, alarm

[[noreturn]] void Refuse(const std::string& what)
{
    throw xstl::io_error("the workspace file is damaged: " + what);
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The whole (trimmed) text as a number.
template <class T> std::optional<T> Number(std::string_view text)
{
    text = Trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

/// "<count> <word>".
std::optional<std::size_t> Count(std::string_view line, std::string_view word)
{
    line = Trimmed(line);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || Trimmed(line.substr(blank)) != word) return std::nullopt;
    return Number<std::size_t>(line.substr(0, blank));
}

/// A control character splits what reads an alias (the data exchange's
/// probe list is tab-separated); text beyond ASCII is none.
bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::optional<std::uint16_t> Id(std::string_view line)
{
    const auto number = Number<long long>(line);
    if (!number) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(*number) & 0xFFFFu);
}

/// The text between a line's first and last double quote.
std::string Quoted(std::string_view line, const char* name)
{
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    if (first == std::string_view::npos || last == first) Refuse(std::string("the ") + name + " line is not quoted");
    return std::string(line.substr(first + 1, last - first - 1));
}

void Append(std::string& text, std::string_view line)
{
    text.append(line);
    text.append(LineEnd);
}

void AppendNumber(std::string& text, auto value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Append(text, std::string_view(buffer, result.ptr - buffer));
}

// The record block: n records, three lines each, six for a differential
// thermocouple, ids rising. Where both shapes fit, the engine's type decides.
class CRecordReader {
public:
    CRecordReader(const std::vector<std::string_view>& lines, std::size_t count, const CWorkspaceFile::Shape& shape)
        : _lines(lines), _count(count), _shape(shape)
    {
    }

    std::vector<InputRecord> Read()
    {
        if (!_Fits()) Refuse("the input records do not fit");
        return std::move(_records);
    }

private:
    // One record being tried: where it starts, the id before it, and the
    // shapes (six lines or three) still to try, the engine's choice first.
    struct Frame {
        std::size_t line;
        int previous;
        InputRecord record;
        std::optional<InputRecord::Reference> reference;
        std::array<bool, 2> shapes;
        std::size_t shapeCount;
        std::size_t tried = 0;
    };

    enum class Step { Done, Opened, Failed };

    /// Whether all records fit the lines, filling _records when so. A depth
    /// first search kept on its own stack (a file may hold 65536 records);
    /// positions found not to fit are remembered.
    bool _Fits()
    {
        std::vector<Frame> frames;
        std::size_t line = 0;
        int previous = -1;
        for (;;) {
            const Step step = _Open(frames, line, previous);
            if (step == Step::Done) return true;
            // The next shape to try: of the record just opened, or, its
            // lines not fitting, of the one before.
            for (;;) {
                if (frames.empty()) return false;
                Frame& top = frames.back();
                if (top.tried > 0) _records.pop_back();
                if (top.tried < top.shapeCount) {
                    const bool six = top.shapes[top.tried++];
                    top.record.reference = six ? top.reference : std::nullopt;
                    _records.push_back(top.record);
                    line = top.line + RecordLines + (six ? ReferenceLines : 0);
                    previous = top.record.id;
                    break;
                }
                _failed.insert(std::make_tuple(frames.size() - 1, top.line, top.previous));
                frames.pop_back();
            }
        }
    }

    /// Starts the record after those in `frames` at `line`.
    Step _Open(std::vector<Frame>& frames, std::size_t line, int previous)
    {
        const std::size_t index = frames.size();
        if (index == _count) return line == _lines.size() ? Step::Done : Step::Failed;
        if (_lines.size() - line < RecordLines * (_count - index)) return Step::Failed;
        const auto key = std::make_tuple(index, line, previous);
        if (_failed.count(key) != 0) return Step::Failed;
        const auto id = Id(_lines[line]);
        const auto units = Number<std::int64_t>(_lines[line + 2]);
        const bool aliasSound = std::none_of(_lines[line + 1].begin(), _lines[line + 1].end(), IsControl);
        if (!id || !units || !aliasSound || static_cast<int>(*id) <= previous) {
            _failed.insert(key);
            return Step::Failed;
        }
        Frame frame{line, previous, InputRecord{}, _Reference(line + RecordLines), {false, false}, 1};
        frame.record.id = *id;
        frame.record.alias = std::string(_lines[line + 1]);
        frame.record.units = *units;
        if (frame.reference) {
            const std::optional<bool> differential = _shape ? _shape(*id) : std::nullopt;
            frame.shapes = differential.value_or(false) ? std::array{true, false} : std::array{false, true};
            frame.shapeCount = 2;
        }
        frames.push_back(std::move(frame));
        return Step::Opened;
    }

    std::optional<InputRecord::Reference> _Reference(std::size_t line) const
    {
        if (_lines.size() - line < ReferenceLines) return std::nullopt;
        const std::string_view flag = Trimmed(_lines[line]);
        const auto temperature = Number<double>(_lines[line + 1]);
        const auto probe = Id(_lines[line + 2]);
        if ((flag != "0" && flag != "1") || !temperature || !std::isfinite(*temperature) || !probe) return std::nullopt;
        return InputRecord::Reference{flag == "1", *temperature, *probe};
    }

    const std::vector<std::string_view>& _lines;
    std::size_t _count;
    const CWorkspaceFile::Shape& _shape;
    std::vector<InputRecord> _records;
    std::set<std::tuple<std::size_t, std::size_t, int>> _failed;
};

} // namespace

std::string CWorkspaceFile::Write(const WorkspaceRecord& record)
{
    std::string text;
    Append(text, record.configuration);
    Append(text, std::to_string(record.inputs.size()) + " Inputs");
    for (const InputRecord& input : record.inputs) {
        AppendNumber(text, input.id);
        std::string alias = input.alias;
        std::replace_if(alias.begin(), alias.end(), IsControl, ' ');
        Append(text, alias);
        AppendNumber(text, input.units);
        if (!input.reference) continue;
        Append(text, input.reference->fixed ? "1" : "0");
        char buffer[32];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, input.reference->temperature, std::chars_format::general, 6);
        Append(text, std::string_view(buffer, result.ptr - buffer));
        AppendNumber(text, input.reference->probe);
    }
    Append(text, record.active);
    Append(text, std::to_string(record.members.size()) + " Documents");
    for (const std::string& member : record.members)
        Append(text, member);
    for (const std::string* quoted : {&record.calibration, &record.hardware, &record.alarm})
        Append(text, "\"" + *quoted + "\"");
    return text;
}

WorkspaceRecord CWorkspaceFile::Read(std::string_view raw, const Shape& differential)
{
    std::string text(raw);
    std::erase(text, '\r');
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    // Configuration, input count, active line, document count and the tail.
    if (lines.size() < 4 + TailLines) Refuse("too few lines");

    WorkspaceRecord record;
    const std::size_t tail = lines.size() - TailLines;
    record.calibration = Quoted(lines[tail], "calibration");
    record.hardware = Quoted(lines[tail + 1], "hardware settings");
    record.alarm = Quoted(lines[tail + 2], "alarm file");

    // The document count is the line m lines above the tail that reads
    // "m Documents"; the active line is above it.
    std::optional<std::size_t> documents;
    for (std::size_t m = 0; tail >= m + 4 && !documents; ++m)
        if (Count(lines[tail - m - 1], "Documents") == m) documents = m;
    if (!documents) Refuse("no document count fits the lines");
    const std::size_t countLine = tail - *documents - 1;
    for (std::size_t i = countLine + 1; i < tail; ++i)
        record.members.emplace_back(lines[i]);
    record.active = std::string(lines[countLine - 1]);

    record.configuration = std::string(lines[0]);
    const auto inputs = Count(lines[1], "Inputs");
    if (!inputs) Refuse("no input count");
    const std::vector<std::string_view> block(lines.begin() + 2, lines.begin() + (countLine - 1));
    if (*inputs > block.size() / RecordLines) Refuse("the input count is beyond the lines");
    record.inputs = CRecordReader(block, *inputs, differential).Read();
    return record;
}

} // namespace Orvik::Quorvane::Workspace
