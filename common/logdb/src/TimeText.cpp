/*
 * Converts local times between separate fields, a count of seconds and a fixed 19-character text
 * such as "2026-03-07 04:05:09". Formatting pads with zeros so that the texts sort in time order;
 * parsing accepts just that shape and then checks the calendar. No time zone is applied.
 */
#include "LogDb/TimeText.h"

#include <charconv>

namespace Orvik::Quorvane::Database {

namespace {

// The width is a minimum: 7 at width 2 gives "07", a longer number is not cut, and a negative one
// is written as 0.
void Append(std::string& out, int value, int width)
{
    char digits[12];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value < 0 ? 0 : value);
    for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad)
        out += '0';
    out.append(digits, end);
}

// The digits are checked first because from_chars takes a minus sign and stops without error at a
// stray character, reading "0x" as 0. The caller must have checked the length.
bool Field(std::string_view text, std::size_t offset, std::size_t width, int& value)
{
    for (std::size_t i = offset; i < offset + width; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return std::from_chars(text.data() + offset, text.data() + offset + width, value).ec == std::errc();
}

bool LeapYear(int year)
{
    // So 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : Days[month - 1];
}

} // namespace

std::string TimeTextFormat(const LogTime& time)
{
    std::string text;
    text.reserve(19);
    Append(text, time.year, 4);
    text += '-';
    Append(text, time.month, 2);
    text += '-';
    Append(text, time.day, 2);
    text += ' ';
    Append(text, time.hour, 2);
    text += ':';
    Append(text, time.minute, 2);
    text += ':';
    Append(text, time.second, 2);
    return text;
}

LogTime LogTimeFrom(std::chrono::local_seconds time)
{
    using namespace std::chrono;
    // floor goes to the earlier day even before 1970, which keeps the time of day from being
    // negative.
    const local_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(time - day);
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

// Expects a valid date and time, as nothing is checked here.
std::chrono::local_seconds LogTimeSeconds(const LogTime& time)
{
    using namespace std::chrono;
    const local_days day{year(time.year) / time.month / time.day};
    return day + hours(time.hour) + minutes(time.minute) + seconds(time.second);
}

std::optional<LogTime> TimeTextParse(std::string_view text)
{
    // The length comes first, so that the fixed positions exist.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    LogTime time;
    if (!Field(text, 0, 4, time.year) || !Field(text, 5, 2, time.month) || !Field(text, 8, 2, time.day) ||
        !Field(text, 11, 2, time.hour) || !Field(text, 14, 2, time.minute) || !Field(text, 17, 2, time.second))
        return std::nullopt;
    // The month must be tested before DaysInMonth, which indexes its table with month - 1.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > DaysInMonth(time.year, time.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 59)
        return std::nullopt;
    return time;
}

} // namespace Orvik::Quorvane::Database
