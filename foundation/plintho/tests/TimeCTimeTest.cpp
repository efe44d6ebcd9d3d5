/*
 * Pins down the behaviour of a calendar time and its duration, mostly through tables of cases that
 * run from tick counts and ordering to arithmetic, text, parsing and the byte image. Inputs are
 * built by setting the fields directly, so values that are no date can be made as well. Results
 * are usually flattened into integer arrays before they are compared, because the type's own
 * equality goes by the instant and would miss a wrong day of week. Two tests read the real clock
 * and hold it against the C library's; one of them changes TZ, which belongs to the whole process,
 * so it confines the change to a short scope.
 */
#include "Plintho/System/Time.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectOrder.h"
#include "qvtest/EnvironmentSet.h"

namespace {

using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;
using TestSupport::ExpectOrder;
using TestSupport::Order;
using enum TestSupport::Order;

// Stores the arguments unchecked, which the impossible dates below rely on. The day of week comes
// last here and defaults to 0, although it is the third field in Fields: MakeTime(2014, 3, 5, 9,
// 7, 3, 250, 3) gives {2014, 3, 3, 5, 9, 7, 3, 250}.
CTime MakeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
               int dayOfWeek = 0)
{
    CTime t;
    t.year = year;
    t.month = month;
    t.dayOfWeek = dayOfWeek;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = millisecond;
    return t;
}

// Year, month, day of week, day, hour, minute, second, millisecond.
using Fields = std::array<std::int32_t, 8>;

// Makes a failure print all eight numbers, and catches differences that == on two times passes
// over.
Fields FieldsOf(const CTime& t)
{
    return {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// The fields are unsigned, so a negative duration has no form here; the order is days down to
// milliseconds.
std::array<std::uint32_t, 5> FieldsOf(const CRelativeTime& r)
{
    return {r.days, r.hours, r.minutes, r.seconds, r.milliseconds};
}

// A tick is 100 nanoseconds. A day is 86,400,000 ms, hence the 864,000,000,000 ticks expected for
// 2 January 1601.
constexpr std::uint64_t TicksPerMs = 10'000;

TEST(CTime, DefaultIsZeroAndAcquireFlagReadsTheClock)
{
    EXPECT_EQ(FieldsOf(CTime()), Fields{});
    EXPECT_EQ(FieldsOf(CTime(false)), Fields{});

    const CTime now(true);
    EXPECT_NE(now.TickCount(), 0u) << now.str();
    // Arithmetic recomputes the day of week: the clock's must agree.
    EXPECT_EQ(now.dayOfWeek, (now + CRelativeTime()).dayOfWeek);
    // Adding nothing must also bring back the milliseconds and the date unchanged, so the clock
    // delivers a value that arithmetic accepts as a real date.
    EXPECT_EQ(FieldsOf(now + CRelativeTime()), FieldsOf(now));

    // Within a generous hour of the local time taken independently.
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    // tm counts years from 1900 and months from 0. Its second may be 60 in a leap second, which
    // CTime takes for no date with tick 0; without the cap at 59 the difference below would span
    // centuries.
    const CTime reference = MakeTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec < 60 ? local.tm_sec : 59);
    // The two are sorted first because earlier minus later yields a zero duration, and the check
    // below would then pass however far apart they were.
    const CTime later = now > reference ? now : reference;
    const CTime earlier = now > reference ? reference : now;
    EXPECT_LT(later - earlier, CRelativeTime(0, 1)) << now.str() << " vs " << reference.str();
}

// The clock reads the local time of the machine, its zone the TZ setting's,
// as the data exchange serves it: in a zone 5 hours 45 minutes ahead of
// UTC the minutes of the day are the zone's, not UTC's.
TEST(CTime, TheClockReadsTheLocalTimeOfTheZoneSet)
{
    // The zone of the test's own for the clock's read alone.
    const auto zoned = [](const auto& read) {
        // POSIX writes the offset with the sign reversed: -5:45 lies east of UTC, so local time is
        // UTC plus 5:45. The tzset that follows makes the C library take up the new value before
        // anything is read.
        const qvtest::CEnvironmentSet zone("TZ", "QVT-5:45");
        ::tzset();
        read();
    };
    CTime now;
    std::time_t seconds = 0;
    std::tm local{};
    zoned([&] {
        now = CTime(true);
        seconds = std::time(nullptr);
        // The conversion has to happen while the zone is set, since localtime_r goes by the
        // current one. gmtime_r further down does not depend on it and can run after the zone is
        // gone.
        ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    });
    ::tzset();
    const int minutes = now.hour * 60 + now.minute;
    const int expected = local.tm_hour * 60 + local.tm_min;
    // A minute may turn between the two reads.
    EXPECT_LE((minutes - expected + 24 * 60) % (24 * 60), 1) << now.str();
    std::tm utc{};
    ASSERT_NE(gmtime_r(&seconds, &utc), nullptr);
    // The offset is 345 minutes, so a clock serving UTC would give about 0 and fail. Adding a day
    // before the modulo covers a local date ahead of UTC's: 20:00 UTC is 1200 and 01:45 local is
    // 105, and 105 - 1200 + 1440 = 345.
    EXPECT_GT((minutes - (utc.tm_hour * 60 + utc.tm_min) + 24 * 60) % (24 * 60), 300) << now.str();
}

TEST(CTime, TickCountOfKnownInstants)
{
    struct Case {
        CTime time;
        std::uint64_t ticks;
    };
    // Ticks count from the start of 1601, so that instant and the zero value share tick 0. 1970
    // lies 134,774 days later, times 864,000,000,000 ticks a day. The last case adds one second,
    // 10,000,000 ticks, and shows that the day of week contributes nothing.
    const std::vector<Case> cases = {
        {CTime(), 0},
        {MakeTime(1601, 1, 1), 0},
        {MakeTime(1601, 1, 1, 0, 0, 0, 1), TicksPerMs},
        {MakeTime(1601, 1, 2), 864'000'000'000ULL},
        {MakeTime(1970, 1, 1), 116'444'736'000'000'000ULL},
        {MakeTime(1970, 1, 1, 0, 0, 1, 0, 4), 116'444'736'010'000'000ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.time.TickCount(), c.ticks) << c.time.str();
}

// Values that are no date all count as "not set": tick 0, equal to the zero value.
TEST(CTime, ImpossibleDatesHaveTickZero)
{
    // Nearly all cases put a single field just past its limit, so a failure points at one range
    // check. The years must lie within 1601 to 30827, and 1900 is no leap year because centuries
    // need to be divisible by 400.
    const std::vector<CTime> impossible = {
        MakeTime(2014, 0, 5),
        MakeTime(2014, 13, 5),
        MakeTime(2014, 2, 31),
        MakeTime(2013, 2, 29),
        MakeTime(1900, 2, 29),
        MakeTime(2014, 4, 31),
        MakeTime(2014, 3, 0),
        MakeTime(2014, 3, 5, 24),
        MakeTime(2014, 3, 5, 0, 60),
        MakeTime(2014, 3, 5, 0, 0, 60),
        MakeTime(2014, 3, 5, 0, 0, 0, 1000),
        MakeTime(1600, 12, 31),
        MakeTime(30828, 1, 1),
        MakeTime(-1, 3, 5),
        MakeTime(2014, -1, 5),
    };
    for (const auto& t : impossible) {
        EXPECT_EQ(t.TickCount(), 0u) << t.str();
        EXPECT_TRUE(t == CTime()) << t.str();
        // One millisecond into 1601 is the smallest time above tick 0 that the fields can express,
        // so an impossible date sorts before it.
        EXPECT_LT(t, MakeTime(1601, 1, 1, 0, 0, 0, 1)) << t.str();
    }
    // Leap days that do exist.
    EXPECT_NE(MakeTime(2000, 2, 29).TickCount(), 0u);
    EXPECT_NE(MakeTime(2012, 2, 29).TickCount(), 0u);
    // The last millisecond of the accepted range, the neighbour of the 30828 refused above.
    EXPECT_NE(MakeTime(30827, 12, 31, 23, 59, 59, 999).TickCount(), 0u);
}

TEST(CTime, ComparisonsGoByInstantOnly)
{
    struct Case {
        CTime a;
        CTime b;
        Order order;
    };
    // In the case with 65536 added, the year is 67550, whose low 16 bits are 2014 again, so both
    // sides name the same instant.
    const std::vector<Case> cases = {
        {CTime(), MakeTime(2014, 3, 5), Less},
        {CTime(), CTime(), Equal},
        {MakeTime(2014, 3, 5, 9, 7, 3, 250), MakeTime(2014, 3, 5, 9, 7, 3, 251), Less},
        {MakeTime(2014, 3, 5, 9, 7, 3, 250), MakeTime(2014, 3, 5, 9, 7, 3, 250), Equal},
        {MakeTime(2014, 1, 1), MakeTime(2013, 12, 31, 23, 59, 59, 999), Greater},
        {MakeTime(2014, 12, 1), MakeTime(2014, 2, 28), Greater},                           // month before day
        {MakeTime(2014, 3, 5, 0, 0, 0, 0, 3), MakeTime(2014, 3, 5, 0, 0, 0, 0, 6), Equal}, // day of week ignored
        {MakeTime(2014 + 65536, 3, 5), MakeTime(2014, 3, 5), Equal},                       // low 16 bits of each field
        {MakeTime(30827, 12, 31, 23, 59, 59, 999), MakeTime(2014, 3, 5), Greater},
    };
    for (const auto& c : cases)
        ExpectOrder(c.a, c.b, c.order);
}

TEST(CTime, ArithmeticAcrossMonthYearAndLeapBoundaries)
{
    struct Case {
        const char* name;
        CTime start;
        CRelativeTime delta;
        bool add;
        Fields expected;
    };
    // The starts leave the day of week at 0, so the third expected number proves that it is
    // computed from the result, with Sunday as 0: 29 February 2012 is a Wednesday, 3. In the last
    // case the days alone come to about 3.7e21 ticks, more than 64 bits hold, so the sum has to
    // stop at the end of the range instead of wrapping round to some early date.
    const std::vector<Case> cases = {
        {"into a leap day",
         MakeTime(2012, 2, 28, 23, 59, 59, 500),
         CRelativeTime(0, 0, 0, 1),
         true,
         {2012, 2, 3, 29, 0, 0, 0, 500}},
        {"past a leap day", MakeTime(2012, 2, 29, 12), CRelativeTime(1), true, {2012, 3, 4, 1, 12, 0, 0, 0}},
        {"no leap day in 2013", MakeTime(2013, 2, 28), CRelativeTime(1), true, {2013, 3, 5, 1, 0, 0, 0, 0}},
        {"no leap day in 1900", MakeTime(1900, 2, 28), CRelativeTime(1), true, {1900, 3, 4, 1, 0, 0, 0, 0}},
        {"leap day in 2000", MakeTime(2000, 2, 28), CRelativeTime(1), true, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {"no leap day in 2100", MakeTime(2100, 2, 28), CRelativeTime(1), true, {2100, 3, 1, 1, 0, 0, 0, 0}},
        {"into a new year",
         MakeTime(2013, 12, 31, 23, 59, 59, 999),
         CRelativeTime(0, 0, 0, 0, 1),
         true,
         {2014, 1, 3, 1, 0, 0, 0, 0}},
        {"a leap year of days", MakeTime(2012, 1, 1), CRelativeTime(366), true, {2013, 1, 2, 1, 0, 0, 0, 0}},
        {"unnormalised duration",
         MakeTime(2014, 3, 5, 23, 0),
         CRelativeTime(0, 0, 90),
         true,
         {2014, 3, 4, 6, 0, 30, 0, 0}},
        {"back into February",
         MakeTime(2014, 3, 1),
         CRelativeTime(0, 0, 0, 0, 1),
         false,
         {2014, 2, 5, 28, 23, 59, 59, 999}},
        {"back onto a leap day", MakeTime(2016, 3, 1, 6), CRelativeTime(0, 30), false, {2016, 2, 1, 29, 0, 0, 0, 0}},
        {"back into the old year",
         MakeTime(2013, 1, 1),
         CRelativeTime(0, 0, 0, 1),
         false,
         {2012, 12, 1, 31, 23, 59, 59, 0}},
        {"from the zero value", CTime(), CRelativeTime(0, 0, 0, 1), true, {1601, 1, 1, 1, 0, 0, 1, 0}},
        // Out of range results stop at the ends of the tick range.
        {"below 1601", CTime(), CRelativeTime(0, 0, 0, 1), false, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"beyond 30827",
         MakeTime(30827, 12, 31, 23, 59, 59, 999),
         CRelativeTime(1),
         true,
         {30827, 12, 5, 31, 23, 59, 59, 999}},
        {"beyond any tick count",
         MakeTime(2014, 3, 5),
         CRelativeTime(0xFFFFFFFF, 0xFFFFFFFF),
         true,
         {30827, 12, 5, 31, 23, 59, 59, 999}},
    };
    for (const auto& c : cases) {
        const CTime result = c.add ? c.start + c.delta : c.start - c.delta;
        EXPECT_EQ(FieldsOf(result), c.expected) << c.name;
        // The compound operators change their left side, so they work on a copy and must agree
        // with the binary ones, clamping included.
        CTime inPlace = c.start;
        if (c.add)
            inPlace += c.delta;
        else
            inPlace -= c.delta;
        EXPECT_EQ(FieldsOf(inPlace), c.expected) << c.name;
    }
}

TEST(CTime, DifferenceIsNormalisedAndNotWrappedAt32Bits)
{
    struct Case {
        const char* name;
        CTime later;
        CTime earlier;
        std::array<std::uint32_t, 5> expected;
    };
    // 60 days are 5,184,000,000 ms, more than the 4,294,967,295 that 32 bits hold. Over the leap
    // day, 500 ms lead to midnight, one whole day follows and 250 ms remain: 1 day and 750 ms. The
    // mixed case borrows a second: 5.001 - 3.999 = 1.002.
    const std::vector<Case> cases = {
        {"60 days", MakeTime(2012, 4, 28, 10), MakeTime(2012, 2, 28, 10), {60, 0, 0, 0, 0}},
        {"over a leap day",
         MakeTime(2012, 3, 1, 0, 0, 0, 250),
         MakeTime(2012, 2, 28, 23, 59, 59, 500),
         {1, 0, 0, 0, 750}},
        {"a common year", MakeTime(2012, 1, 1), MakeTime(2011, 1, 1), {365, 0, 0, 0, 0}},
        {"a leap year", MakeTime(2013, 1, 1), MakeTime(2012, 1, 1), {366, 0, 0, 0, 0}},
        {"mixed", MakeTime(2014, 3, 6, 10, 8, 5, 1), MakeTime(2014, 3, 5, 9, 7, 3, 999), {1, 1, 1, 1, 2}},
        {"equal", MakeTime(2014, 3, 5), MakeTime(2014, 3, 5), {0, 0, 0, 0, 0}},
        {"whole range", MakeTime(30827, 12, 31, 23, 59, 59, 999), MakeTime(1601, 1, 1), {10'674'941, 23, 59, 59, 999}},
        // Earlier minus later cannot be held by the unsigned fields: no duration.
        {"negative", MakeTime(2014, 3, 5), MakeTime(2014, 3, 5, 0, 0, 0, 1), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldsOf(c.later - c.earlier), c.expected) << c.name;
}

TEST(CTime, Text)
{
    struct Case {
        CTime time;
        std::string withDate;
        std::string withoutDate;
    };
    // Month, day and the time parts are padded to two digits, the year is not, which is why the
    // zero value reads 00/00/0. Milliseconds are dropped without rounding: 23:59:59.999 stays
    // 23:59:59.
    const std::vector<Case> cases = {
        {MakeTime(2014, 3, 5, 9, 7, 3, 250, 3), "03/05/2014 09:07:03", "09:07:03"},
        {CTime(), "00/00/0 00:00:00", "00:00:00"},
        {MakeTime(1601, 12, 31, 23, 59, 59, 999), "12/31/1601 23:59:59", "23:59:59"},
        {MakeTime(30827, 1, 1), "01/01/30827 00:00:00", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.str(), c.withDate);
        EXPECT_EQ(c.time.str(true), c.withDate);
        EXPECT_EQ(c.time.str(false), c.withoutDate);
    }
}

TEST(CTime, ParseReadsYearFirstAndKeepsWhatItCannotRead)
{
    // All eight values differ from one another, so a field that Parse left alone or filled from
    // the wrong place shows up in the result.
    const CTime before = MakeTime(1999, 11, 22, 1, 2, 3, 4, 6);
    struct Case {
        const char* text;
        Fields expected;
    };
    // Reading stops at the first part that does not fit, and what was read before it stays: with
    // "xx" as the month the year is 2014 already, while the readable time behind it is ignored.
    // The last number is a count of milliseconds, not a fraction, so ":25" gives 25. Ranges are
    // not checked (day 2014), and the day of week remains 6 even where the date changes.
    const std::vector<Case> cases = {
        {"2014/03/05 09:07:03:250", {2014, 3, 6, 5, 9, 7, 3, 250}},
        {"  2014/3/5   9:7:3:25 trailing", {2014, 3, 6, 5, 9, 7, 3, 25}},
        {"2014/03/05", {2014, 3, 6, 5, 1, 2, 3, 4}},
        {"2014/xx/05 09:07:03:250", {2014, 11, 6, 22, 1, 2, 3, 4}},
        {"2014-03-05 09:07:03:250", {2014, 11, 6, 22, 1, 2, 3, 4}}, // no '/': nothing after the year
        {"2014/03/05 09.07.03", {2014, 3, 6, 5, 9, 2, 3, 4}},
        {"03/05/2014 09:07:03", {3, 5, 6, 2014, 9, 7, 3, 4}}, // what str writes is not what Parse reads
        {"99999999999/03/05", {1999, 11, 6, 22, 1, 2, 3, 4}}, // out of range: kept
        {"", {1999, 11, 6, 22, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // Starts afresh for each text, since the fields left unread would otherwise carry over
        // from the case before.
        CTime t = before;
        t.Parse(c.text);
        EXPECT_EQ(FieldsOf(t), c.expected) << '"' << c.text << '"';
    }
}

TEST(CTime, ByteImageIsLittleEndianInFieldOrder)
{
    const CTime t = MakeTime(2014, 3, 5, 9, 7, 3, 250, 3);
    // Eight fields of four bytes, lowest byte first: 2014 is 0x07DE and becomes DE 07 00 00, and
    // 250 becomes FA 00 00 00. The day of week is the third group, ahead of the day.
    const CTime::Image expected = {0xDE, 0x07, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 5,    0, 0, 0,
                                   9,    0,    0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0xFA, 0, 0, 0};
    EXPECT_EQ(t.ImageGet(), expected);
    EXPECT_EQ(CTime().ImageGet(), CTime::Image{});

    CTime back;
    back.ImageSet(expected);
    EXPECT_EQ(FieldsOf(back), FieldsOf(t));

    // Every byte lands in its field, sign included.
    const CTime::Image raw = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00,
                              0x80, 0,    0,    0,    0,    1,    0,    0,    0,    2,    0,
                              0,    0,    3,    0,    0,    0,    0x78, 0x56, 0x34, 0x12};
    back.ImageSet(raw);
    // ImageSet takes values that are no date as they come: 01 02 03 04 becomes 0x04030201, and 10
    // 00 00 80 a negative number through its top bit. The parentheses around Fields keep the macro
    // from splitting its argument at the commas.
    EXPECT_EQ(FieldsOf(back), (Fields{0x04030201, -1, static_cast<std::int32_t>(0x80000010u), 0, 1, 2, 3, 0x12345678}));
    // Writing the image back must give the same bytes, so nothing is normalised or cut to 16 bits
    // on the way, unlike in comparisons.
    EXPECT_EQ(back.ImageGet(), raw);
}

} // namespace
