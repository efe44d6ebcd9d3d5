#include "HAL/Serial/SerialLine.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Orvik::HAL::Implementation {

namespace SerialLine {

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// White space as the C locale knows it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A hexadecimal number after "0x": a hex digit, or a point and a hex digit.
bool HexFollows(std::string_view text)
{
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    if (IsHexDigit(text[2])) return true;
    return text[2] == '.' && text.size() > 3 && IsHexDigit(text[3]);
}

// A number beyond the double's range: infinity when it is too large, 0 when
// too small. The wider long double settles most cases; past its range too,
// the exponent's sign decides (or, without exponent, whether any digit before
// the point is not 0).
double OutOfRange(std::string_view text, std::chars_format format)
{
    long double wide = 0.0L;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide, format);
    if (error == std::errc()) return static_cast<double>(wide);
    const std::string_view number = text.substr(0, static_cast<std::size_t>(end - text.data()));
    const std::size_t exponent = number.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
    bool tiny;
    if (exponent != std::string_view::npos) {
        tiny = exponent + 1 < number.size() && number[exponent + 1] == '-';
    } else {
        const std::string_view whole = number.substr(0, number.find('.'));
        tiny = whole.find_first_not_of('0') == std::string_view::npos;
    }
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
}

} // namespace

double NumberRead(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::string_view rest = text.substr(at);
    // One sign only: from_chars would take a second minus.
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return 0.0;
    std::chars_format format = std::chars_format::general;
    if (HexFollows(rest)) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    if (error == std::errc::result_out_of_range)
        value = OutOfRange(rest, format);
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

KeyValue KeyValueSplit(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {std::string_view(), line};
    return {line.substr(0, equals), line.substr(equals + 1)};
}

namespace {

// An instrument's number that is none (not a number, infinite) is no reading.
std::optional<double> ReadingOf(std::string_view text)
{
    const double value = NumberRead(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ValueRead(std::string_view text)
{
    if (text.find(OverRangeMark) != std::string_view::npos) return OverRange;
    return ReadingOf(text);
}

Pair PairRead(std::string_view line)
{
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return {ReadingOf(line), 0.0};
    return {ReadingOf(line.substr(0, comma)), ReadingOf(line.substr(comma + 1))};
}

} // namespace SerialLine

CLineAssembler::Event CLineAssembler::Feed(char byte)
{
    if (byte == SerialLine::LineFeed) {
        Clear();
        return Event::None;
    }
    if (_dropping) return Event::None;
    if (byte == SerialLine::CarriageReturn && !_line.empty()) return Event::Line;
    if (_line.size() == SerialLine::LineLimit) {
        _line.clear();
        _dropping = true;
        return Event::Dropped;
    }
    _line.push_back(byte);
    return Event::None;
}

void CLineAssembler::Clear()
{
    _line.clear();
    _dropping = false;
}

} // namespace Orvik::HAL::Implementation
