/*
 * Decides one pass from the two flags, looking at the stop first; the flags may change, the times
 * do not.
 */
#include "LogManager/LogSchedule.h"

namespace Orvik::Quorvane::Database {

ScheduleActions ScheduleStep(LogSchedule& schedule, bool running, const Plintho::System::Time::CTime& now)
{
    ScheduleActions actions;
    if (schedule.stopSet && schedule.stop <= now) {
        actions.stop = running;
        schedule.stopSet = false;
        // With the stop at 18:00, a start at 19:00 keeps its flag here for the next pass.
        if (schedule.startSet && schedule.start <= now && schedule.start <= schedule.stop) schedule.startSet = false;
        return actions;
    }
    if (schedule.startSet && schedule.start <= now && (!schedule.stopSet || schedule.stop >= now)) {
        actions.start = !running;
        schedule.startSet = false;
    }
    return actions;
}

} // namespace Orvik::Quorvane::Database
