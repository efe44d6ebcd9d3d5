// A local calendar time to the millisecond, without zone or daylight saving.
//
// Stored as it stands in log manager documents, 32 bytes:
//   offset 0 year, 4 month, 8 day of week (0 Sunday), 12 day, 16 hour,
//   20 minute, 24 second, 28 millisecond
// each a 32-bit little-endian integer, no padding. All fields 0 is a time not
// yet set.
//
// Arithmetic and comparison go through a count of 100-ns ticks since
// 1 January 1601 in the proleptic Gregorian calendar.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "Plintho/System/Time/CRelativeTime.h"

namespace Plintho::System::Time {

class CTime {
public:
    static constexpr std::size_t ImageSize = 32;
    using Image = std::array<std::uint8_t, ImageSize>;

    /// All fields 0.
    constexpr CTime() = default;
    /// All fields 0, then from the local clock when acquire is set.
    explicit CTime(bool acquire);

    /// Fills all eight fields from the local clock.
    void Acquire();

    /// Ticks since 1 January 1601 from the low 16 bits of each field, the day
    /// of week ignored. 0 for the zero value and for every value that is no
    /// date between 1601 and 30827 (month 0, 31 February, hour 24, ...).
    std::uint64_t TickCount() const;

    bool operator==(const CTime& other) const { return TickCount() == other.TickCount(); }
    std::strong_ordering operator<=>(const CTime& other) const { return TickCount() <=> other.TickCount(); }

    /// Moves the time by the duration and recomputes all eight fields. The
    /// result stays between 1 January 1601 and the end of 30827.
    CTime& operator+=(const CRelativeTime& duration);
    CTime& operator-=(const CRelativeTime& duration);

    /// This minus earlier, in whole milliseconds, normalised; 0 when earlier
    /// is in fact the later one.
    CRelativeTime operator-(const CTime& earlier) const;

    /// "MM/DD/YYYY hh:mm:ss", or "hh:mm:ss" without the date.
    std::string str(bool withDate = true) const;
    /// Reads "year/month/day hour:minute:second:millisecond"; a field that
    /// cannot be read keeps its value, and so do the fields after it.
    void Parse(const std::string& text);

    /// The documents store the raw image themselves; these do nothing.
    void Read(std::istream&) {}
    void Write(std::ostream&) const {}

    /// The stored 32-byte image and back.
    Image ImageGet() const;
    void ImageSet(std::span<const std::uint8_t, ImageSize> image);

    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t dayOfWeek = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

static_assert(sizeof(CTime) == CTime::ImageSize);
static_assert(offsetof(CTime, year) == 0 && offsetof(CTime, month) == 4 && offsetof(CTime, dayOfWeek) == 8 &&
              offsetof(CTime, day) == 12 && offsetof(CTime, hour) == 16 && offsetof(CTime, minute) == 20 &&
              offsetof(CTime, second) == 24 && offsetof(CTime, millisecond) == 28);

CTime operator+(CTime time, const CRelativeTime& duration);
CTime operator-(CTime time, const CRelativeTime& duration);

} // namespace Plintho::System::Time
