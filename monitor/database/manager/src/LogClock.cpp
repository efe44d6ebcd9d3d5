/*
 * Keeps one replaceable clock in a function-local static, built on first use; while it is empty,
 * LogNow takes the local time.
 */
#include "LogManager/LogClock.h"

#include <utility>

namespace Orvik::Quorvane::Database {

namespace {

LogClock& Clock()
{
    static LogClock clock;
    return clock;
}

} // namespace

Plintho::System::Time::CTime LogNow()
{
    const LogClock& clock = Clock();
    return clock ? clock() : Plintho::System::Time::CTime(true);
}

LogClock LogClockSet(LogClock clock)
{
    return std::exchange(Clock(), std::move(clock));
}

} // namespace Orvik::Quorvane::Database
