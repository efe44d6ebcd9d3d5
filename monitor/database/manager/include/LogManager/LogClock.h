// The log manager's "now": the local time by default; tests set their own
// clock. Read on the user-interface thread only.
#pragma once

#include <functional>

#include "Plintho/System/Time/CTime.h"

namespace Orvik::Quorvane::Database {

using LogClock = std::function<Plintho::System::Time::CTime()>;

/// The current local time as the log manager sees it.
Plintho::System::Time::CTime LogNow();
/// Replaces the clock; an empty one restores the local clock. Returns the
/// previous one.
LogClock LogClockSet(LogClock clock);

} // namespace Orvik::Quorvane::Database
