// Delayed start and stop of one log: the times the user scheduled and the
// rule that decides, at each tick of the schedule timer, what is due.
// Times compare as local calendar times: users schedule calendar times.
#pragma once

#include "Plintho/System/Time/CTime.h"

namespace Orvik::Quorvane::Database {

struct LogSchedule {
    using CTime = Plintho::System::Time::CTime;

    bool startSet = false;
    CTime start;
    bool stopSet = false;
    CTime stop;

    bool operator==(const LogSchedule&) const = default;
};

/// What one pass asks of a log.
struct ScheduleActions {
    bool stop = false;  ///< stop the running log
    bool start = false; ///< start the idle log

    bool operator==(const ScheduleActions&) const = default;
};

/// One pass over one log at `now`. A due delayed stop stops a running log;
/// a due delayed start starts an idle one, but not in the pass in which a
/// stop was due: then it waits for the next pass, or is dropped when the
/// stop is not earlier than the start (its period is over). Every due flag
/// is cleared whatever the log does, so each delayed action fires once even
/// when the clock is set back.
ScheduleActions ScheduleStep(LogSchedule& schedule, bool running, const Plintho::System::Time::CTime& now);

} // namespace Orvik::Quorvane::Database
