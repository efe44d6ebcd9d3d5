// A duration in days, hours, minutes, seconds and milliseconds.
//
// Stored as it stands in log manager documents, 20 bytes:
//   offset 0 days, 4 hours, 8 minutes, 12 seconds, 16 milliseconds
// each an unsigned 32-bit little-endian integer, no padding. A value need not
// be normalised: any field may exceed its natural range until Scale is applied.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <utility>

namespace Plintho::System::Time {

class CRelativeTime {
public:
    static constexpr std::size_t ImageSize = 20;
    using Image = std::array<std::uint8_t, ImageSize>;

    /// Unit codes of LogicalDecimal.
    enum Unit : int { Days = 0, Hours = 1, Minutes = 2, Seconds = 3, Milliseconds = 4 };

    constexpr CRelativeTime() = default;
    /// Stores the fields unchanged.
    constexpr explicit CRelativeTime(std::uint32_t days_, std::uint32_t hours_ = 0, std::uint32_t minutes_ = 0,
                                     std::uint32_t seconds_ = 0, std::uint32_t milliseconds_ = 0)
        : days(days_), hours(hours_), minutes(minutes_), seconds(seconds_), milliseconds(milliseconds_)
    {
    }

    /// The whole duration in 100-ns ticks; a total beyond 64 bits saturates.
    std::uint64_t TickCount() const;

    /// Compare the totals, so unnormalised values compare by what they mean.
    bool operator==(const CRelativeTime& other) const { return TickCount() == other.TickCount(); }
    std::strong_ordering operator<=>(const CRelativeTime& other) const { return TickCount() <=> other.TickCount(); }

    /// Field by field, without normalisation.
    CRelativeTime& operator+=(const CRelativeTime& other);
    /// Field by field while no field would go below 0; otherwise the
    /// difference of the totals, normalised, and 0 when other is the longer.
    CRelativeTime& operator-=(const CRelativeTime& other);
    CRelativeTime operator+(const CRelativeTime& other) const { return CRelativeTime(*this) += other; }
    CRelativeTime operator-(const CRelativeTime& other) const { return CRelativeTime(*this) -= other; }
    /// Every field multiplied, without normalisation; a negative factor gives 0.
    CRelativeTime operator*(std::int32_t factor) const;

    /// Normalises: hours below 24, minutes and seconds below 60, milliseconds below 1000.
    void Scale();
    /// Multiplies the total by factor (truncated to ticks) and normalises;
    /// a negative or NaN factor gives 0.
    void ScaleBy(const double& factor);

    /// The whole duration in one unit, from the fields as stored.
    double DecimalDays() const;
    double DecimalHours() const;
    double DecimalMinutes() const;
    double DecimalSeconds() const;
    double DecimalMilliseconds() const;
    /// The duration in the unit of unit's first non-zero field (days first);
    /// 0.0 for an all-zero unit.
    double Decimal(const CRelativeTime& unit) const;

    /// Set the duration from a count in one unit, truncated to whole
    /// milliseconds and normalised. Negative or NaN counts give 0.
    void FromDecimalDays(double count);
    void FromDecimalHours(double count);
    void FromDecimalMinutes(double count);
    void FromDecimalSeconds(double count);
    void FromDecimalMilliseconds(double count);

    /// The duration in its largest non-zero unit with that unit's code;
    /// (0.0, Seconds) when all fields are 0.
    std::pair<double, int> LogicalDecimal() const;

    /// "<days> days hh:mm:ss" from the fields as stored; the argument is not used.
    std::string str(const std::string& format = std::string()) const;

    /// The documents store the raw image themselves; these do nothing.
    void Read(std::istream&) {}
    void Write(std::ostream&) const {}

    /// The stored 20-byte image and back.
    Image ImageGet() const;
    void ImageSet(std::span<const std::uint8_t, ImageSize> image);

    std::uint32_t days = 0;
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
    std::uint32_t milliseconds = 0;
};

static_assert(sizeof(CRelativeTime) == CRelativeTime::ImageSize);
static_assert(offsetof(CRelativeTime, days) == 0 && offsetof(CRelativeTime, hours) == 4 &&
              offsetof(CRelativeTime, minutes) == 8 && offsetof(CRelativeTime, seconds) == 12 &&
              offsetof(CRelativeTime, milliseconds) == 16);

} // namespace Plintho::System::Time
