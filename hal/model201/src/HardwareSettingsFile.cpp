#include "HAL/Model201/HardwareSettingsFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string_view>

#include "HAL/HostServices.h"
#include "HAL/Model201/AD201Layout.h"
#include "Plintho/File/AtomicFile.h"

namespace Orvik::HAL::Implementation {

namespace {

// White space as the C locale knows it.
bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

template <class T> T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

enum class Parsed { Number, TooLarge, TooSmall, NotANumber };

// Whether a number token (sign, digits, fraction, exponent as _Token takes
// them) is at least 1 in size: the place of its first non-zero digit plus its
// exponent. A token of zeros is below 1.
bool AtLeastOne(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // Decimal order of the first non-zero digit before the exponent.
    std::int64_t order = 0;
    bool found = false;
    std::int64_t integerDigits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++integerDigits)
        if (!found && text[at] != '0') {
            found = true;
            order = -integerDigits; // completed below once the digits are counted
        }
    if (found) order += integerDigits - 1;
    if (at < text.size() && text[at] == '.') {
        std::int64_t place = 0;
        for (++at; at < text.size() && IsDigit(text[at]); ++at) {
            --place;
            if (!found && text[at] != '0') {
                found = true;
                order = place;
            }
        }
    }
    if (!found) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        // Saturated: far beyond any digit count a file can hold.
        constexpr std::int64_t Saturation = std::int64_t{1} << 40;
        std::int64_t exponent = 0;
        for (; at < text.size() && IsDigit(text[at]); ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), Saturation);
        order += negative ? -exponent : exponent;
    }
    return order >= 0;
}

// A whole token as a float. Beyond the float's range the sign comes back in
// `value` (+1 or -1) with TooLarge; below its smallest magnitude, TooSmall.
Parsed FloatParse(std::string_view text, float& value)
{
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) return Parsed::NotANumber;
    if (error == std::errc()) return Parsed::Number;
    // Out of range: a number of at least 1 overflowed, a smaller one
    // underflowed, whatever its digits and exponent look like.
    value = text[0] == '-' ? -1.0f : 1.0f;
    return AtLeastOne(text) ? Parsed::TooLarge : Parsed::TooSmall;
}

} // namespace

CHardwareSettingsFile::CHardwareSettingsFile(std::istream& in) : _in(in) {}

bool CHardwareSettingsFile::_SkipToValue()
{
    if (_ended) return false;
    const auto skipSpace = [this] {
        while (IsSpace(_in.peek()))
            _in.get();
    };
    skipSpace();
    while (_in.peek() == ';') {
        std::size_t length = 0;
        for (int c = _in.peek(); c != std::char_traits<char>::eof() && c != '\n'; c = _in.peek()) {
            _in.get();
            if (++length > CommentLimit) {
                _ended = true;
                return false;
            }
        }
        skipSpace();
    }
    if (_in.peek() == std::char_traits<char>::eof()) _ended = true;
    return !_ended;
}

// The characters of a number as a stream extracts them: a sign and digits, for
// a decimal also a fraction and an exponent. Stops at the first other one.
std::string CHardwareSettingsFile::_Token(bool decimal)
{
    std::string token;
    const auto take = [&] { token.push_back(static_cast<char>(_in.get())); };
    if (_in.peek() == '+' || _in.peek() == '-') take();
    while (IsDigit(_in.peek()))
        take();
    if (decimal) {
        if (_in.peek() == '.') {
            take();
            while (IsDigit(_in.peek()))
                take();
        }
        if (_in.peek() == 'e' || _in.peek() == 'E') {
            take();
            if (_in.peek() == '+' || _in.peek() == '-') take();
            while (IsDigit(_in.peek()))
                take();
        }
    }
    return token;
}

bool CHardwareSettingsFile::IntegerRead(std::int32_t& value, std::int32_t low, std::int32_t high)
{
    if (!_SkipToValue()) return false;
    std::string token = _Token(false);
    const bool negative = !token.empty() && token[0] == '-';
    std::string_view digits(token);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::int32_t read = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
        read = negative ? low : high;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        _ended = true;
        return false;
    }
    value = Clamp(read, low, high);
    return true;
}

bool CHardwareSettingsFile::FloatRead(float& value, float low, float high)
{
    if (!_SkipToValue()) return false;
    float read = 0.0f;
    switch (FloatParse(_Token(true), read)) {
    case Parsed::Number:
        break;
    case Parsed::TooLarge:
        read = read < 0.0f ? low : high;
        break;
    case Parsed::TooSmall:
        read = 0.0f;
        break;
    case Parsed::NotANumber:
        _ended = true;
        return false;
    }
    value = Clamp(read, low, high);
    return true;
}

bool CHardwareSettingsFile::RegularOpen(const std::string& path, std::ifstream& file)
{
    std::error_code ignored;
    if (path.empty() || !std::filesystem::is_regular_file(path, ignored)) return false;
    file.open(path);
    return file.is_open();
}

bool CHardwareSettingsFile::FloatRead(float& value)
{
    if (!_SkipToValue()) return false;
    float read = 0.0f;
    if (FloatParse(_Token(true), read) != Parsed::Number) {
        _ended = true;
        return false;
    }
    value = read;
    return true;
}

bool CHardwareSettingsFile::Open(const std::string& path, std::ifstream& file)
{
    if (RegularOpen(path, file)) return true;
    Host::MessageShow(
        {"Warning, could not load qvh file.", "", Host::Buttons::Ok, Host::Icon::Warning, Host::Answer::Ok});
    return false;
}

std::size_t CHardwareSettingsFile::Read(std::istream& in, HardwareSettings& settings)
{
    CHardwareSettingsFile file(in);
    std::size_t count = 0;
    settings.scanInterval.reset();
    if (!file.IntegerRead(settings.baudIndex, 0, AD201::BaudIndexCount - 1)) return count;
    ++count;
    if (!file.IntegerRead(settings.averaging, AD201::AveragingMinimum, AD201::AveragingMaximum)) return count;
    ++count;
    if (!file.IntegerRead(settings.filter, 0, AD201::FilterMaximum)) return count;
    ++count;
    if (!file.FloatRead(settings.scanRate, AD201::ScanRateMinimum, AD201::ScanRateMaximum)) return count;
    ++count;
    float interval = 0.0f;
    if (!file.FloatRead(interval)) return count;
    settings.scanInterval = static_cast<double>(interval);
    return ++count;
}

void CHardwareSettingsFile::Write(std::ostream& out, const HardwareSettings& settings)
{
    // A fresh stream in the C locale: the default format whatever the
    // caller's stream or the program's locale say.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << Header << "\n\n";
    text << settings.baudIndex << '\t' << BaudComment << '\n';
    text << settings.averaging << '\t' << AveragingComment << '\n';
    text << settings.filter << '\t' << FilterComment << '\n';
    text << settings.scanRate << '\t' << ScanRateComment << '\n';
    if (settings.scanInterval) text << *settings.scanInterval << '\t' << ScanIntervalComment << '\n';
    text << '\n';
    out << text.str();
}

bool CHardwareSettingsFile::Save(const std::string& path, const HardwareSettings& settings)
{
    std::ostringstream text;
    Write(text, settings);
    try {
        Plintho::File::CAtomicFile::Save(path, text.str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Orvik::HAL::Implementation
