/*
 * Runs ScheduleStep with made-up times, so no test waits for a real clock. A table covers single
 * passes, and the tests after it make several passes over one schedule, where the flags cleared by
 * one pass decide the next. The caller's part is played by hand: `running` is passed as it would
 * be once the requested action was carried out, or left unchanged to show that an action is not
 * repeated.
 */
#include "LogManager/LogSchedule.h"

#include <gtest/gtest.h>

#include "LogTimes.h"

namespace {

using Orvik::Quorvane::Database::LogSchedule;
using Orvik::Quorvane::Database::ScheduleActions;
using Orvik::Quorvane::Database::ScheduleStep;
using Plintho::System::Time::CTime;

CTime At(int day, int hour, int minute = 0)
{
    return logtest::At(3, day, hour, minute);
}

LogSchedule Both(const CTime& start, const CTime& stop)
{
    return LogSchedule{true, start, true, stop};
}

// A row holds the input of one pass and all it may change: the actions returned and both flags
// afterwards.
struct StepCase {
    const char* name;
    LogSchedule schedule;
    bool running;
    CTime now;
    ScheduleActions actions;
    bool startSetAfter;
    bool stopSetAfter;
};

TEST(LogSchedule, OnePassDecidesAsTheCasesSay)
{
    const CTime start = At(8, 8);
    const CTime stop = At(8, 18);
    // Rows with `now` equal to the start or the stop pin down that a time is due at its very
    // moment, not only after it.
    const StepCase cases[] = {
        {"NothingSet", {}, false, At(9, 0), {}, false, false},
        {"StartNotYetDue", {true, start, false, {}}, false, At(8, 7, 59), {}, true, false},
        {"StartDue", {true, start, false, {}}, false, start, {false, true}, false, false},
        {"StartDueWhileRunningClearsTheFlagOnly", {true, start, false, {}}, true, At(8, 9), {}, false, false},
        {"StartDueBeforeItsStop", Both(start, stop), false, At(8, 12), {false, true}, false, true},
        {"StopDue", {false, {}, true, stop}, true, stop, {true, false}, false, false},
        {"StopDueWhileIdleClearsTheFlagOnly", {false, {}, true, stop}, false, At(8, 19), {}, false, false},
        {"BothDueThePeriodIsOver", Both(start, stop), false, At(8, 19), {}, false, false},
        {"BothDueWhileRunningStopsOnly", Both(start, stop), true, At(8, 19), {true, false}, false, false},
        {"BothAtTheSameTimeIsNoPeriod", Both(start, start), false, start, {}, false, false},
        {"StartAfterTheStopWaitsForTheNextPass", Both(At(8, 19), stop), true, At(8, 20), {true, false}, true, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so the times can be compared with the untouched row below.
        LogSchedule schedule = c.schedule;
        EXPECT_EQ(ScheduleStep(schedule, c.running, c.now), c.actions);
        EXPECT_EQ(schedule.startSet, c.startSetAfter);
        EXPECT_EQ(schedule.stopSet, c.stopSetAfter);
        EXPECT_EQ(schedule.start, c.schedule.start) << "times stay as they were";
        EXPECT_EQ(schedule.stop, c.schedule.stop);
    }
}

TEST(LogSchedule, StartAfterTheStopFiresOnTheNextPass)
{
    LogSchedule schedule = Both(At(8, 19), At(8, 18));
    EXPECT_EQ(ScheduleStep(schedule, true, At(8, 20)), (ScheduleActions{true, false}));
    // The same minute again, but the log is now idle and the stop flag is clear, so the start left
    // over from the first pass fires.
    EXPECT_EQ(ScheduleStep(schedule, false, At(8, 20)), (ScheduleActions{false, true}));
    EXPECT_FALSE(schedule.startSet);
}

TEST(LogSchedule, EachActionFiresOnceWhateverTheClockDoes)
{
    // Set back an hour after the start fired, and again after the stop fired.
    LogSchedule schedule = Both(At(8, 8), At(8, 9));
    EXPECT_TRUE(ScheduleStep(schedule, false, At(8, 8)).start);
    // Neither time is due at 07:30. At 08:01 the start time has passed again, but its flag was
    // cleared at 08:00.
    EXPECT_EQ(ScheduleStep(schedule, true, At(8, 7, 30)), ScheduleActions{});
    EXPECT_EQ(ScheduleStep(schedule, true, At(8, 8, 1)), ScheduleActions{});
    EXPECT_TRUE(ScheduleStep(schedule, true, At(8, 9)).stop);
    // Idle again and past the start time, the log would restart here if the flag were still set.
    EXPECT_EQ(ScheduleStep(schedule, false, At(8, 8)), ScheduleActions{});
    EXPECT_EQ(ScheduleStep(schedule, false, At(8, 9, 30)), ScheduleActions{});

    // Forward a day past a due start: started once.
    LogSchedule forward{true, At(8, 8), false, {}};
    EXPECT_TRUE(ScheduleStep(forward, false, At(9, 8)).start);
    // The log is still given as idle, so only the cleared flag prevents a second start.
    EXPECT_EQ(ScheduleStep(forward, false, At(9, 8, 1)), ScheduleActions{});
}

TEST(LogSchedule, ATimeSkippedBySpringForwardFiresWhenTheClockPassesIt)
{
    // 31 March 2024, clocks go from 02:00 straight to 03:00 in much of Europe.
    CTime skipped = At(31, 2, 30);
    // No pass ever sees 02:30. The start fires at 03:00 because the rule asks whether the time has
    // been reached, not whether it equals the clock.
    LogSchedule schedule{true, skipped, false, {}};
    CTime before = At(31, 1, 59);
    before.second = 59;
    EXPECT_EQ(ScheduleStep(schedule, false, before), ScheduleActions{});
    EXPECT_TRUE(ScheduleStep(schedule, false, At(31, 3)).start);
    EXPECT_EQ(ScheduleStep(schedule, false, At(31, 3, 1)), ScheduleActions{});
}

} // namespace
