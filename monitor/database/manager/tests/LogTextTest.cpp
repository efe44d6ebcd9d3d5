/*
 * Checks the texts of the log list's time and interval columns and the replaceable clock behind
 * LogNow. The expected strings are written out against fixed March 2024 times, so the first two
 * tests do not depend on the real time. The last test swaps the clock and puts the old one back.
 */
#include "LogManager/LogText.h"

#include <gtest/gtest.h>

#include "LogManager/LogClock.h"
#include "LogTimes.h"
#include "qvtest/CommaLocale.h"

namespace {

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

CTime At(int day, int hour, int minute, int second = 0)
{
    return logtest::At(3, day, hour, minute, second);
}

TEST(LogText, StartAndEndColumnInEveryCase)
{
    // The seconds 9 and 1 appear in none of the expected texts: the column stops at the minute.
    const CTime start = At(7, 14, 5, 9);
    const CTime stop = At(7, 16, 30, 1);
    const CTime delayedStart = At(8, 8, 0);
    const CTime delayedStop = At(8, 18, 0);
    struct Case {
        CTime start, stop;
        bool running;
        LogSchedule schedule;
        const char* text;
    };
    const Case cases[] = {
        {start, start, false, {}, "Left click the box to start logging, or right-click to schedule later."},
        {start, stop, true, {}, "03/07/2024 14:05 - < ...active... >"},
        {start, start, true, {}, "03/07/2024 14:05 - < ...active... >"},
        {start, stop, true, {false, {}, true, delayedStop}, "03/07/2024 14:05 - Scheduled: 03/08/2024 18:00"},
        {start, start, false, {true, delayedStart, false, {}}, "Scheduled: 03/08/2024 08:00 - ???"},
        {start, stop, false, {true, delayedStart, true, delayedStop}, "Scheduled: 03/08/2024 08:00 - 03/08/2024 18:00"},
        {start, start, false, {false, {}, true, delayedStop}, "??? - Scheduled: 03/08/2024 18:00"},
        {start, stop, false, {false, {}, true, delayedStop}, "03/07/2024 14:05 - Scheduled: 03/08/2024 18:00"},
        {start, stop, false, {}, "03/07/2024 14:05 - 03/07/2024 16:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogTimeText(c.start, c.stop, c.running, c.schedule), c.text);
}

TEST(LogText, IntervalColumnIsWrittenInTheCLocale)
{
    const qvtest::CommaLocaleScope comma;
    EXPECT_EQ(LogIntervalText(0, CRelativeTime(0, 0, 1)), "1 minutes");
    // 1 minute 40 seconds is 100 s, and 100 / 60 gives 1.66667 in six significant digits, with a
    // point despite the comma locale.
    EXPECT_EQ(LogIntervalText(0, CRelativeTime(0, 0, 1, 40)), "1.66667 minutes");
    EXPECT_EQ(LogIntervalText(0, CRelativeTime(0, 0, 0, 0, 250)), "250 milliseconds");
    EXPECT_EQ(LogIntervalText(0, CRelativeTime(2)), "2 days");
    // A nonzero first argument selects a mode text, and the two days passed along are ignored.
    EXPECT_EQ(LogIntervalText(1, CRelativeTime(2)), "Direct Mode");
    EXPECT_EQ(LogIntervalText(2, CRelativeTime(2)), "Remote Control Mode");
    EXPECT_EQ(FixedNotation(2.0015), "2.001500");
    EXPECT_EQ(LogFileName("/data/logs/run1.qvd"), "run1.qvd");
}

TEST(LogClock, TestsSetTheirOwnClock)
{
    const LogClock previous = LogClockSet([] { return At(7, 14, 5); });
    EXPECT_EQ(LogNow(), At(7, 14, 5));
    // Without this, later tests in the same process would still read 14:05.
    LogClockSet(previous);
    EXPECT_NE(LogNow(), At(7, 14, 5));
}

} // namespace
