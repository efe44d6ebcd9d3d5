// The texts of the log list: the start and end column, the interval column
// and how a log file is copied. Numbers are written in the C locale, whatever the user's.
#pragma once

#include <cstdint>
#include <string>

#include "LogManager/LogSchedule.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"

namespace Orvik::Quorvane::Database {

/// A time as the list shows it: "MM/DD/YYYY hh:mm", its text cut before its
/// last ':'.
std::string LogTimeCut(const std::string& text);
std::string LogTimeCut(const Plintho::System::Time::CTime& time);

/// The start and end column of a log from its start and stop times, whether
/// it runs and its delayed start and stop.
std::string LogTimeText(const Plintho::System::Time::CTime& start, const Plintho::System::Time::CTime& stop,
                        bool running, const LogSchedule& schedule);
/// "start - stop", both cut.
std::string LogPeriodText(const Plintho::System::Time::CTime& start, const Plintho::System::Time::CTime& stop);
/// The start and end column of a running log that is losing readings, and why.
std::string LogLossText(const Plintho::System::Time::CTime& start, const std::string& why);

/// How the log file at `path` is copied whole, while the log runs or once it
/// is stopped.
std::string LogCopyHint(const std::string& path, bool running);

/// The interval column: "Direct Mode" (mode 1), "Remote Control Mode" (2), or
/// the interval in its largest unit ("1.66667 minutes").
std::string LogIntervalText(std::int32_t mode, const Plintho::System::Time::CRelativeTime& interval);

/// A number in the default stream notation of the C locale ("1.66667").
std::string DefaultNotation(double value);
/// A number with 6 decimals, as "%f" writes it in the C locale ("2.001500"),
/// by the programs' one rule for fixed decimals (Text::FixedText).
std::string FixedNotation(double value);

/// The name of a log file: what follows its last '/'.
std::string LogFileName(const std::string& path);

} // namespace Orvik::Quorvane::Database
