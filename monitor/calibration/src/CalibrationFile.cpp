#include "Calibration/CalibrationFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Calibration {

namespace {

constexpr char LineEnd[] = "\r\n";

// The process's comments: they outlive every wizard of a run.
CCommentStore ProcessComments;

std::string Fixed6(double value)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text's lines without their line ends (CR bytes dropped).
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

[[noreturn]] void Refuse(const std::string& path, std::size_t line, const std::string& what)
{
    throw xstl::io_error(path + ": line " + std::to_string(line) + ": " + what);
}

// Takes the next field of a data line: up to a blank or ';'.
std::string_view Field(std::string_view& rest)
{
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != ';')
        ++end;
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

template <class Number> bool Parse(std::string_view field, Number& value)
{
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return result.ec == std::errc() && result.ptr == field.data() + field.size() && !field.empty();
}

CLine LineParse(std::string_view text, const std::string& path, std::size_t number)
{
    CLine line;
    std::string_view rest = text;
    unsigned long id = 0;
    const std::string_view idField = Field(rest);
    if (!Parse(idField, id)) Refuse(path, number, "the input id \"" + std::string(idField) + "\" is not a number");
    if (id > 65535) Refuse(path, number, "the input id " + std::to_string(id) + " is out of range");
    line.id = static_cast<unsigned short>(id);
    double numbers[2] = {0.0, 0.0};
    const char* names[2] = {"slope", "offset"};
    for (int i = 0; i < 2; ++i) {
        const std::string_view field = Field(rest);
        if (!Parse(field, numbers[i]) || !std::isfinite(numbers[i]))
            Refuse(path, number, std::string("the ") + names[i] + " \"" + std::string(field) + "\" is not a number");
    }
    line.calibration = LineCalibration(numbers[1], numbers[0]);
    const std::size_t semicolon = rest.find(';');
    if (semicolon != std::string_view::npos) line.comment = std::string(rest.substr(semicolon + 1));
    return line;
}

} // namespace

std::optional<std::string> CCommentStore::Get(unsigned short id) const
{
    if (id >= _comments.size()) return std::nullopt;
    return _comments[id];
}

void CCommentStore::Set(unsigned short id, const std::string& comment)
{
    if (id >= _comments.size()) _comments.resize(static_cast<std::size_t>(id) + 1);
    _comments[id] = comment;
}

void CCommentStore::Replace(const std::vector<CLine>& lines)
{
    std::vector<std::string> comments;
    for (const CLine& line : lines) {
        if (line.id >= comments.size()) comments.resize(static_cast<std::size_t>(line.id) + 1, ";");
        comments[line.id] = line.comment;
    }
    _comments = std::move(comments);
}

CCommentStore& CommentStoreGet()
{
    return ProcessComments;
}

IO::CCalibration LineCalibration(double offset, double slope)
{
    return IO::CCalibration(IO::CCalibration::Segments{{0.0, {offset, slope}}});
}

std::vector<CLine> CalibrationFileParse(std::string_view text, const std::string& path)
{
    const std::vector<std::string> lines = Lines(text);
    std::size_t index = 0;
    // The header: comment lines and blank lines up to the count.
    while (index < lines.size()) {
        const std::string_view line = Trimmed(lines[index]);
        if (!line.empty() && line.front() != ';') break;
        ++index;
    }
    if (index == lines.size()) Refuse(path, index + 1, "the count of data lines is missing");
    unsigned long count = 0;
    const std::string_view countField = Trimmed(lines[index]);
    if (!Parse(countField, count))
        Refuse(path, index + 1, "the count of data lines \"" + std::string(countField) + "\" is not a number");
    ++index;
    std::vector<CLine> parsed;
    while (parsed.size() < count) {
        while (index < lines.size() && Trimmed(lines[index]).empty())
            ++index;
        if (index == lines.size())
            Refuse(path, index + 1,
                   std::to_string(count) + " data lines announced, " + std::to_string(parsed.size()) + " found");
        parsed.push_back(LineParse(lines[index], path, index + 1));
        ++index;
    }
    return parsed;
}

std::vector<CLine> CalibrationFileLoad(const std::string& path)
{
    std::error_code error;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
    if (!file.is_open()) throw xstl::io_error(path + ": cannot be opened");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw xstl::io_error(path + ": cannot be opened");
    return CalibrationFileParse(text, path);
}

std::string CalibrationFileText(const std::vector<CLine>& lines, bool kelvin, const std::string& stamp)
{
    std::string text =
        std::string(";Quorvane Monitor Calibration File") + LineEnd + ";ID# (tab) Slope (tab) Offset (tab)" + LineEnd;
    if (kelvin) text += std::string(";Values are slopes and offsets in Kelvin.") + LineEnd;
    text += ";Created on " + stamp + LineEnd + ";" + LineEnd + ";Do not edit below this line." + LineEnd + LineEnd;
    text += std::to_string(lines.size()) + LineEnd;
    for (const CLine& line : lines) {
        double slope = 1.0;
        double offset = 0.0;
        if (!line.calibration.segments.empty()) {
            const auto& coefficients = line.calibration.segments.front().second;
            offset = coefficients.size() > 0 ? coefficients[0] : 0.0;
            slope = coefficients.size() > 1 ? coefficients[1] : 0.0;
        }
        text += std::to_string(line.id) + "\t" + Fixed6(slope) + "\t" + Fixed6(offset) + "\t;" + line.comment + LineEnd;
    }
    return text;
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string TimeStamp(const std::tm& time)
{
    static constexpr const char* Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    const auto two = [](int value) {
        std::string text = std::to_string(value);
        return text.size() < 2 ? "0" + text : text;
    };
    const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
    return two(time.tm_hour) + ":" + two(time.tm_min) + ":" + two(time.tm_sec) + " - " + Months[month] + " " +
           two(time.tm_mday) + ", " + std::to_string(time.tm_year + 1900);
}

std::string NumberText(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

} // namespace Orvik::Quorvane::Calibration
