// Times in a log database: local calendar time to the second, stored as the
// text "YYYY-MM-DD HH:MM:SS", which sorts as the times compare.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Orvik::Quorvane::Database {

struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const LogTime&) const = default;
};

std::string TimeTextFormat(const LogTime& time);
/// The calendar fields of a local time and back.
LogTime LogTimeFrom(std::chrono::local_seconds time);
std::chrono::local_seconds LogTimeSeconds(const LogTime& time);
/// The time of a stored text; none when the text is not of that form or not
/// a calendar time.
std::optional<LogTime> TimeTextParse(std::string_view text);

} // namespace Orvik::Quorvane::Database
