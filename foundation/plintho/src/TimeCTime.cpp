/*
 * Converts a broken-down calendar time to and from 100-nanosecond ticks since 1 January 1601, and
 * reads and writes it as text and as a fixed byte image. Arithmetic runs from the fields through
 * TickCount() to a tick count, is clamped there, and comes back through FromTicks(), which fills
 * every field anew. Fields are stored unchecked by Parse() and ImageSet(); the range check happens
 * in TickCount(), where an impossible time counts as tick 0. The fields carry no time zone:
 * Acquire() fills them with local time, and the tick arithmetic takes them as they stand.
 */
#include "Plintho/System/Time/CTime.h"

#include <ctime>
#include <iterator>
#include <locale>
#include <sstream>

#include "TimeText.h"

namespace Plintho::System::Time {

namespace {

using Detail::AppendNumber;

constexpr std::uint64_t TicksPerMillisecond = 10'000;
constexpr std::uint64_t MillisecondsPerDay = 86'400'000;
constexpr std::uint64_t TicksPerDay = MillisecondsPerDay * TicksPerMillisecond;

constexpr int FirstYear = 1601;
constexpr int LastYear = 30827;

// Days since 1 January 1970 of a proleptic Gregorian date (year >= 1).
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March, so that a leap day falls at its very end and shifts no later
    // month. January and February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = year / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on. 1 January has m = 10 and gives 1532 / 5 = 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146,097 days, and 719,468 moves day 0 to 1 January 1970. That date
    // has era 4 and day of era 135,080: 584,388 + 135,080 - 719,468 = 0.
    return era * 146'097 + dayOfEra - 719'468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a day count since 1 January 1970 (on or after year 1).
constexpr Civil CivilFromDays(std::int64_t days)
{
    // Undoes the shift in DaysFromCivil(); the sum must not be negative, because the division
    // below rounds towards zero.
    days += 719'468;
    const std::int64_t era = days / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Takes out the leap days before dividing by 365. The last term matters only on the final day
    // of an era: 146,096 - 100 + 4 - 1 = 145,999 gives year 399, where 146,000 would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153; // months from March
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February were counted with the year before, so they get the year back here.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr std::int64_t Epoch1601 = DaysFromCivil(FirstYear, 1, 1);
// Both checks tie the day formula to known distances between 1601 and 1970, so an error in it
// stops the build.
static_assert(Epoch1601 == -134'774);
static_assert((DaysFromCivil(1970, 1, 1) - Epoch1601) * TicksPerDay == 116'444'736'000'000'000ULL);

// The last representable instant: 31 December 30827 23:59:59.999.
constexpr std::uint64_t MaxTicks =
    static_cast<std::uint64_t>(DaysFromCivil(LastYear + 1, 1, 1) - Epoch1601) * TicksPerDay - TicksPerMillisecond;

constexpr bool IsLeapYear(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; TickCount() tests the month before it calls
// this.
constexpr unsigned DaysInMonth(unsigned year, unsigned month)
{
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The fields of a tick count (which is at most MaxTicks); the day of week is
// counted from 1 January 1601, a Monday.
CTime FromTicks(std::uint64_t ticks)
{
    const std::uint64_t dayCount = ticks / TicksPerDay;
    // A remainder below one millisecond is dropped. What is left is under 86,400,000, so the hour
    // worked out below is at most 23.
    std::uint64_t milliseconds = ticks % TicksPerDay / TicksPerMillisecond;
    const Civil date = CivilFromDays(static_cast<std::int64_t>(dayCount) + Epoch1601);
    CTime time;
    time.year = static_cast<std::int32_t>(date.year);
    time.month = static_cast<std::int32_t>(date.month);
    time.day = static_cast<std::int32_t>(date.day);
    // Sunday is 0, so day 0, a Monday, must give 1; day 6 gives 7 % 7 = 0.
    time.dayOfWeek = static_cast<std::int32_t>((dayCount + 1) % 7);
    time.millisecond = static_cast<std::int32_t>(milliseconds % 1'000);
    milliseconds /= 1'000;
    time.second = static_cast<std::int32_t>(milliseconds % 60);
    milliseconds /= 60;
    time.minute = static_cast<std::int32_t>(milliseconds % 60);
    time.hour = static_cast<std::int32_t>(milliseconds / 60);
    return time;
}

// The stored fields in image order, four bytes each.
constexpr std::size_t FieldSize = 4;
// ImageGet() and ImageSet() both walk this table, so its order is the byte layout. The day of week
// stands before the day; moving an entry changes how existing images are read.
constexpr std::int32_t CTime::*ImageFields[] = {&CTime::year, &CTime::month,  &CTime::dayOfWeek, &CTime::day,
                                                &CTime::hour, &CTime::minute, &CTime::second,    &CTime::millisecond};
static_assert(std::size(ImageFields) * FieldSize == CTime::ImageSize);

} // namespace

CTime::CTime(bool acquire)
{
    if (acquire) Acquire();
}

void CTime::Acquire()
{
    timespec now{};
    std::tm local{};
    // One clock reading supplies both the seconds and the nanoseconds, so the millisecond belongs
    // to the second shown. If either call fails, the object is reset instead of keeping an older
    // time.
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr) {
        *this = CTime();
        return;
    }
    // std::tm counts years from 1900 and months from 0.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    dayOfWeek = local.tm_wday;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec < 59 ? local.tm_sec : 59; // a leap second is no valid field value
    millisecond = static_cast<std::int32_t>(now.tv_nsec / 1'000'000);
}

std::uint64_t CTime::TickCount() const
{
    // Only the low 16 bits of each field take part, as in the broken-down
    // system time the fields were widened from.
    const unsigned y = static_cast<std::uint16_t>(year);
    // A negative field turns into a large number and fails the range check: -1 becomes 65,535. The
    // day of week is not read at all.
    const unsigned mo = static_cast<std::uint16_t>(month);
    const unsigned d = static_cast<std::uint16_t>(day);
    const unsigned h = static_cast<std::uint16_t>(hour);
    const unsigned mi = static_cast<std::uint16_t>(minute);
    const unsigned s = static_cast<std::uint16_t>(second);
    const unsigned ms = static_cast<std::uint16_t>(millisecond);
    // The zero value and impossible dates all count as "not set": tick 0.
    if (y < FirstYear || y > LastYear || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59 || ms > 999)
        return 0;
    // The year is at least 1601 here, so the difference is never negative and the cast keeps its
    // value.
    const auto days = static_cast<std::uint64_t>(DaysFromCivil(y, mo, d) - Epoch1601);
    const std::uint64_t milliseconds = ((h * 60ULL + mi) * 60 + s) * 1'000 + ms;
    return days * TicksPerDay + milliseconds * TicksPerMillisecond;
}

CTime& CTime::operator+=(const CRelativeTime& duration)
{
    // TickCount() never exceeds MaxTicks, so MaxTicks - ticks cannot wrap, and comparing before
    // adding keeps the sum from overflowing. A time that is not set starts from 1 January 1601.
    const std::uint64_t ticks = TickCount();
    const std::uint64_t delta = duration.TickCount();
    *this = FromTicks(delta > MaxTicks - ticks ? MaxTicks : ticks + delta);
    return *this;
}

CTime& CTime::operator-=(const CRelativeTime& duration)
{
    // A duration longer than the time since 1601 stops at tick 0 instead of wrapping to a huge
    // unsigned value.
    const std::uint64_t ticks = TickCount();
    const std::uint64_t delta = duration.TickCount();
    *this = FromTicks(delta > ticks ? 0 : ticks - delta);
    return *this;
}

// Never negative: if the other time is the same or later, the difference is zero.
CRelativeTime CTime::operator-(const CTime& earlier) const
{
    const std::uint64_t mine = TickCount();
    const std::uint64_t theirs = earlier.TickCount();
    // 64-bit milliseconds: a 32-bit count would wrap after 49.7 days.
    const std::uint64_t milliseconds = mine > theirs ? (mine - theirs) / TicksPerMillisecond : 0;
    // Days and the rest of a day are passed apart so that each fits 32 bits: 50 days are
    // 4,320,000,000 milliseconds, too many for one argument, but go in as 50 and 0.
    CRelativeTime difference(static_cast<std::uint32_t>(milliseconds / MillisecondsPerDay), 0, 0, 0,
                             static_cast<std::uint32_t>(milliseconds % MillisecondsPerDay));
    difference.Scale();
    return difference;
}

// Prints the fields as stored, month first and the year without padding. Parse() expects the year
// first, so it does not read this text back.
std::string CTime::str(bool withDate) const
{
    std::string out;
    if (withDate) {
        AppendNumber(out, month, 2);
        out += '/';
        AppendNumber(out, day, 2);
        out += '/';
        AppendNumber(out, year, 1);
        out += ' ';
    }
    Detail::AppendClock(out, hour, minute, second);
    return out;
}

// Reads "year/month/day hour:minute:second:millisecond" and stores numbers without a range check.
// "2024/5/17 8:30" sets five fields and leaves second and millisecond alone. The day of week is
// not updated.
void CTime::Parse(const std::string& text)
{
    constexpr std::streamsize MaxSkip = 1'024;
    struct Step {
        std::int32_t CTime::*field;
        char separator; // skipped up to and including before the field; 0 for none
    };
    static constexpr Step steps[] = {{&CTime::year, 0},         {&CTime::month, '/'},  {&CTime::day, '/'},
                                     {&CTime::hour, ' '},       {&CTime::minute, ':'}, {&CTime::second, ':'},
                                     {&CTime::millisecond, ':'}};
    std::istringstream in(text);
    // The classic locale has no digit grouping, so the result does not depend on the global
    // locale.
    in.imbue(std::locale::classic());
    for (const Step& step : steps) {
        if (step.separator != 0) in.ignore(MaxSkip, step.separator);
        // A failed extraction can still write to its target, so the number goes into a local first
        // and the field stays untouched.
        std::int32_t value = 0;
        if (!(in >> value)) return; // this field and all after it keep their values
        this->*step.field = value;
    }
}

CTime::Image CTime::ImageGet() const
{
    Image image{};
    for (std::size_t i = 0; i < std::size(ImageFields); ++i)
        Detail::StoreU32(&image[i * FieldSize], static_cast<std::uint32_t>(this->*ImageFields[i]));
    return image;
}

// The fixed span size guarantees all the bytes the loop reads. Values are taken as they come,
// negative ones included: four bytes of 0xFF load as -1.
void CTime::ImageSet(std::span<const std::uint8_t, ImageSize> image)
{
    for (std::size_t i = 0; i < std::size(ImageFields); ++i)
        this->*ImageFields[i] = static_cast<std::int32_t>(Detail::LoadU32(&image[i * FieldSize]));
}

// The time is taken by value, so the compound operator changes a copy and the caller's object
// stays as it was.
CTime operator+(CTime time, const CRelativeTime& duration)
{
    return time += duration;
}

CTime operator-(CTime time, const CRelativeTime& duration)
{
    return time -= duration;
}

} // namespace Plintho::System::Time
