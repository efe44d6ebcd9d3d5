#include "HAL/Model201/HardwareSettingsFile.h"

#include <charconv>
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

// A whole token as a float. Beyond the float's range the sign comes back in
// `value` (+1 or -1) with TooLarge; below its smallest magnitude, TooSmall.
Parsed FloatParse(std::string_view text, float& value)
{
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) return Parsed::NotANumber;
    if (error == std::errc()) return Parsed::Number;
    double wide = 0.0;
    const auto [wideEnd, wideError] = std::from_chars(text.data(), last, wide);
    const bool negative = text[0] == '-';
    value = negative ? -1.0f : 1.0f;
    if (wideError == std::errc() && wideEnd == last && wide > -1.0 && wide < 1.0) return Parsed::TooSmall;
    if (wideError == std::errc::result_out_of_range) {
        // Also beyond a double: the exponent says which way.
        const auto e = text.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-') return Parsed::TooSmall;
    }
    return Parsed::TooLarge;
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
    file.open(path);
    if (file) return true;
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
