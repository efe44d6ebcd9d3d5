/*
 * Converts a duration between five separate fields (days down to milliseconds), a total in ticks
 * of 100 nanoseconds, a decimal count of one unit, text and a 20-byte image. The fields need not
 * be in clock range: sums and integer multiples work field by field and may leave 90 seconds
 * standing. Scale carries such values over by going through TickCount and Distribute. Whatever
 * passes through Distribute comes out carried and loses any part below a millisecond.
 */
#include "Plintho/System/Time/CRelativeTime.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "TimeText.h"

namespace Plintho::System::Time {

namespace {

using Detail::AppendNumber;

constexpr std::uint64_t TicksPerMillisecond = 10'000;
constexpr std::uint64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
constexpr std::uint64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr std::uint64_t TicksPerHour = 60 * TicksPerMinute;
constexpr std::uint64_t TicksPerDay = 24 * TicksPerHour;
constexpr std::uint64_t MaxTicks = std::numeric_limits<std::uint64_t>::max();
// Rounded down, so that this many milliseconds times TicksPerMillisecond still fits in 64 bits.
constexpr std::uint64_t MaxMilliseconds = MaxTicks / TicksPerMillisecond;

constexpr double MillisecondsPerSecond = 1'000.0;
constexpr double MillisecondsPerMinute = 60'000.0;
constexpr double MillisecondsPerHour = 3'600'000.0;
constexpr double MillisecondsPerDay = 86'400'000.0;

// Room for the days of the largest tick count: 2^64 / TicksPerDay < 2^32.
static_assert(MaxTicks / TicksPerDay <= std::numeric_limits<std::uint32_t>::max());

// Splits from the largest unit down, each remainder feeding the next step: 900,610,010,000 ticks
// become 1 day, 1 hour, 1 minute, 1 second and 1 millisecond.
void Distribute(CRelativeTime& duration, std::uint64_t ticks)
{
    duration.days = static_cast<std::uint32_t>(ticks / TicksPerDay);
    ticks %= TicksPerDay;
    duration.hours = static_cast<std::uint32_t>(ticks / TicksPerHour);
    ticks %= TicksPerHour;
    duration.minutes = static_cast<std::uint32_t>(ticks / TicksPerMinute);
    ticks %= TicksPerMinute;
    duration.seconds = static_cast<std::uint32_t>(ticks / TicksPerSecond);
    ticks %= TicksPerSecond;
    duration.milliseconds = static_cast<std::uint32_t>(ticks / TicksPerMillisecond);
}

// Peeling the fraction off unit by unit in binary floating point loses a
// millisecond (1.15 minutes came out as 1:08.999). Truncating the exact total
// gives the same result, so the total is truncated once, after a tolerance
// that covers the rounding of the multiplication: relative, and capped at a
// microsecond so that long durations are never rounded up to the next
// millisecond.
void FromCount(CRelativeTime& duration, double count, double millisecondsPerUnit)
{
    const double total = count * millisecondsPerUnit;
    std::uint64_t milliseconds = 0;
    if (!(total > 0.0)) {
        milliseconds = 0; // negative, zero or NaN: no duration
    } else if (total >= static_cast<double>(MaxMilliseconds)) {
        // Infinity ends here too; converting a double outside the integer's range would be
        // undefined.
        milliseconds = MaxMilliseconds;
    } else {
        // For 1.15 minutes the total may fall just below 69,000; the tolerance of 0.000069 lifts
        // it over, giving 1:09.000. The cap takes effect from a total of 1,000,000 milliseconds.
        const double tolerance = std::fmin(total * 1e-9, 1e-3);
        milliseconds = static_cast<std::uint64_t>(std::floor(total + tolerance));
    }
    Distribute(duration, milliseconds * TicksPerMillisecond);
}

// The stored fields in image order, four bytes each.
constexpr std::size_t FieldSize = 4;
// This order is the byte layout of the image; changing it would make existing images read back
// into the wrong fields.
constexpr std::uint32_t CRelativeTime::*ImageFields[] = {&CRelativeTime::days, &CRelativeTime::hours,
                                                         &CRelativeTime::minutes, &CRelativeTime::seconds,
                                                         &CRelativeTime::milliseconds};
static_assert(std::size(ImageFields) * FieldSize == CRelativeTime::ImageSize);

} // namespace

std::uint64_t CRelativeTime::TickCount() const
{
    // A corrupt or absurd value saturates, so that it still compares as the
    // longest duration instead of wrapping to an arbitrary one.
    std::uint64_t ticks = days;
    bool overflow = false;
    // Each step turns the running total into the next smaller unit and adds that field: 1 day 2
    // hours gives 1 * 24 + 2 = 26 hours, then 26 * 60 minutes, and so on. The flag stays set once
    // any step overflows, so the wrapped totals of later steps do not matter.
    const auto step = [&](std::uint64_t factor, std::uint64_t add) {
        overflow |= __builtin_mul_overflow(ticks, factor, &ticks);
        overflow |= __builtin_add_overflow(ticks, add, &ticks);
    };
    step(24, hours);
    step(60, minutes);
    step(60, seconds);
    step(1'000, milliseconds);
    step(TicksPerMillisecond, 0);
    return overflow ? MaxTicks : ticks;
}

CRelativeTime& CRelativeTime::operator+=(const CRelativeTime& other)
{
    // Nothing is carried: 45 seconds plus 30 seconds stays 75 seconds until Scale is called.
    days += other.days;
    hours += other.hours;
    minutes += other.minutes;
    seconds += other.seconds;
    milliseconds += other.milliseconds;
    return *this;
}

CRelativeTime& CRelativeTime::operator-=(const CRelativeTime& other)
{
    // When no field needs to borrow, the layout is kept: 90 seconds minus 30 seconds is 60
    // seconds, not 1 minute.
    if (days >= other.days && hours >= other.hours && minutes >= other.minutes && seconds >= other.seconds &&
        milliseconds >= other.milliseconds) {
        days -= other.days;
        hours -= other.hours;
        minutes -= other.minutes;
        seconds -= other.seconds;
        milliseconds -= other.milliseconds;
    } else {
        // A field would wrap to about 2^32 (1 minute - 30 seconds would be
        // 136 years): go through the totals instead.
        const std::uint64_t mine = TickCount();
        const std::uint64_t theirs = other.TickCount();
        // 1 minute minus 30 seconds arrives here and gives 30 seconds. A larger subtrahend gives
        // zero, as durations are never negative.
        Distribute(*this, mine > theirs ? mine - theirs : 0);
    }
    return *this;
}

CRelativeTime CRelativeTime::operator*(std::int32_t factor) const
{
    // A negative factor gives the default-constructed duration, since the fields are unsigned.
    if (factor < 0) return CRelativeTime();
    const auto f = static_cast<std::uint32_t>(factor);
    return CRelativeTime(days * f, hours * f, minutes * f, seconds * f, milliseconds * f);
}

void CRelativeTime::Scale()
{
    Distribute(*this, TickCount());
}

void CRelativeTime::ScaleBy(const double& factor)
{
    // A double holds 53 significant bits, so totals above 2^53 ticks, about 28 years, may be
    // rounded here even with a factor of 1.
    const double scaled = static_cast<double>(TickCount()) * factor;
    std::uint64_t ticks = 0;
    // Written as a negation so that NaN, for which every comparison is false, also gives zero.
    if (!(scaled > 0.0)) {
        ticks = 0;
    } else if (scaled >= 18446744073709551616.0) { // 2^64: beyond any tick count
        ticks = MaxTicks;
    } else {
        // Fractions of a tick are cut off here and fractions of a millisecond in Distribute: 1
        // millisecond times 0.5 is 5,000 ticks and ends as zero.
        ticks = static_cast<std::uint64_t>(scaled);
    }
    Distribute(*this, ticks);
}

double CRelativeTime::DecimalDays() const
{
    return days + hours / 24.0 + minutes / 1'440.0 + seconds / 86'400.0 + milliseconds / MillisecondsPerDay;
}

double CRelativeTime::DecimalHours() const
{
    // The floating-point constants keep the products out of 32-bit integer arithmetic, where large
    // fields would wrap.
    return days * 24.0 + hours + minutes / 60.0 + seconds / 3'600.0 + milliseconds / MillisecondsPerHour;
}

double CRelativeTime::DecimalMinutes() const
{
    return days * 1'440.0 + hours * 60.0 + minutes + seconds / 60.0 + milliseconds / MillisecondsPerMinute;
}

double CRelativeTime::DecimalSeconds() const
{
    return days * 86'400.0 + hours * 3'600.0 + minutes * 60.0 + seconds + milliseconds / MillisecondsPerSecond;
}

double CRelativeTime::DecimalMilliseconds() const
{
    return days * MillisecondsPerDay + hours * MillisecondsPerHour + minutes * MillisecondsPerMinute +
           seconds * MillisecondsPerSecond + milliseconds;
}

double CRelativeTime::Decimal(const CRelativeTime& unit) const
{
    // Only the largest nonzero field of the unit counts, not its amount: a unit of 2 hours still
    // yields hours, not pairs of hours. An all-zero unit yields 0.
    if (unit.days != 0) return DecimalDays();
    if (unit.hours != 0) return DecimalHours();
    if (unit.minutes != 0) return DecimalMinutes();
    if (unit.seconds != 0) return DecimalSeconds();
    if (unit.milliseconds != 0) return DecimalMilliseconds();
    return 0.0;
}

void CRelativeTime::FromDecimalDays(double count)
{
    FromCount(*this, count, MillisecondsPerDay);
}

void CRelativeTime::FromDecimalHours(double count)
{
    FromCount(*this, count, MillisecondsPerHour);
}

void CRelativeTime::FromDecimalMinutes(double count)
{
    FromCount(*this, count, MillisecondsPerMinute);
}

void CRelativeTime::FromDecimalSeconds(double count)
{
    FromCount(*this, count, MillisecondsPerSecond);
}

void CRelativeTime::FromDecimalMilliseconds(double count)
{
    FromCount(*this, count, 1.0);
}

std::pair<double, int> CRelativeTime::LogicalDecimal() const
{
    // The unit follows from the fields as stored: 90 in minutes with no hours gives 90 minutes,
    // but 1.5 hours once Scale has run. A zero duration is reported in seconds.
    if (days != 0) return {DecimalDays(), Days};
    if (hours != 0) return {DecimalHours(), Hours};
    if (minutes != 0) return {DecimalMinutes(), Minutes};
    if (seconds != 0) return {DecimalSeconds(), Seconds};
    if (milliseconds != 0) return {DecimalMilliseconds(), Milliseconds};
    return {0.0, Seconds};
}

std::string CRelativeTime::str(const std::string&) const
{
    // The argument is ignored and milliseconds are left out. The fields are passed on uncarried,
    // so call Scale first if they may exceed clock range.
    std::string out;
    AppendNumber(out, days, 1);
    out += " days ";
    Detail::AppendClock(out, hours, minutes, seconds);
    return out;
}

CRelativeTime::Image CRelativeTime::ImageGet() const
{
    Image image{};
    // Field i starts at byte 4 * i, which puts the milliseconds in bytes 16 to 19.
    for (std::size_t i = 0; i < std::size(ImageFields); ++i)
        Detail::StoreU32(&image[i * FieldSize], this->*ImageFields[i]);
    return image;
}

void CRelativeTime::ImageSet(std::span<const std::uint8_t, ImageSize> image)
{
    // Values are taken as they stand, without carrying: an hours field of 30 stays 30, and
    // TickCount still counts it in full.
    for (std::size_t i = 0; i < std::size(ImageFields); ++i)
        this->*ImageFields[i] = Detail::LoadU32(&image[i * FieldSize]);
}

} // namespace Plintho::System::Time
