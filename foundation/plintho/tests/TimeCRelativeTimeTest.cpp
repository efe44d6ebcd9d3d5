/*
 * Pins down how a time span of five unsigned fields, days to milliseconds, behaves. Construction,
 * addition, multiplication, text and the byte image keep the fields as given, so 90 minutes stay
 * 90 minutes. Comparisons and the decimal getters work from the total, while Scale, ScaleBy and
 * the FromDecimal setters write the fields anew in carried form. Results that cannot be held are
 * clamped: below zero to an empty span, too large to the longest span that 64-bit ticks can
 * express. Most tests walk a table of cases and name the failing row in the message.
 */
#include "Plintho/System/Time.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectOrder.h"

namespace {

using Plintho::System::Time::CRelativeTime;
using TestSupport::ExpectOrder;
using TestSupport::Order;
using enum TestSupport::Order;

using Fields = std::array<std::uint32_t, 5>;

// Comparing spans with each other would hide a difference in form, since 90 minutes equal 1 hour
// 30. The array makes both the stored split and the total count, and prints readably on failure.
Fields FieldsOf(const CRelativeTime& r)
{
    return {r.days, r.hours, r.minutes, r.seconds, r.milliseconds};
}

// Largest value of a 32-bit field, used to push totals past what 64-bit ticks hold.
constexpr std::uint32_t Max32 = std::numeric_limits<std::uint32_t>::max();

TEST(CRelativeTime, ConstructorStoresFieldsUnchanged)
{
    EXPECT_EQ(FieldsOf(CRelativeTime()), (Fields{0, 0, 0, 0, 0}));
    // Values beyond the clock ranges, such as 99 hours or 5000 milliseconds, must not be carried
    // over by the constructor.
    EXPECT_EQ(FieldsOf(CRelativeTime(1, 99, 90, 3600, 5000)), (Fields{1, 99, 90, 3600, 5000}));
    // Ticks are 100 ns, 10'000 to a millisecond. Here 1 day 2:03:04.005 is 93'784'005 ms, or
    // 937'840'050'000 ticks. That no longer fits 32 bits, so the product starts from 1ULL.
    EXPECT_EQ(CRelativeTime(1, 2, 3, 4, 5).TickCount(), ((((1ULL * 24 + 2) * 60 + 3) * 60 + 4) * 1000 + 5) * 10'000);
}

TEST(CRelativeTime, ComparisonsGoByTotal)
{
    struct Case {
        CRelativeTime a;
        CRelativeTime b;
        Order order;
    };
    // Equal rows spell one total in two ways: 25 hours against 1 day 1 hour. The Greater row with
    // 1:29:59.999 lies one millisecond under 90 minutes, and comparing the hour fields first would
    // get it backwards.
    const std::vector<Case> cases = {
        {CRelativeTime(0, 25), CRelativeTime(1, 1), Equal},
        {CRelativeTime(0, 0, 90), CRelativeTime(0, 1, 30), Equal},
        {CRelativeTime(0, 0, 0, 0, 1000), CRelativeTime(0, 0, 0, 1), Equal},
        {CRelativeTime(0, 0, 90), CRelativeTime(0, 1, 29, 59, 999), Greater},
        {CRelativeTime(0, 0, 0, 59), CRelativeTime(0, 0, 1), Less},
        {CRelativeTime(), CRelativeTime(0, 0, 0, 0, 1), Less},
        {CRelativeTime(), CRelativeTime(), Equal},
        // A total beyond 64-bit ticks saturates instead of wrapping to a short one.
        {CRelativeTime(Max32), CRelativeTime(20'000'000), Greater},
    };
    for (const auto& c : cases)
        ExpectOrder(c.a, c.b, c.order);
}

TEST(CRelativeTime, FieldArithmetic)
{
    struct Case {
        const char* name;
        // A callable rather than a value, so that a row can also run the several statements a
        // compound assignment needs.
        std::function<CRelativeTime()> result;
        Fields expected;
    };
    // Subtraction has two outcomes. If no field drops below zero, each is subtracted alone: 62 - 3
    // gives 59 minutes. Otherwise the result comes from the totals in carried form: 1 day less 1
    // hour and 1 ms is 22:59:59.999. A negative total gives zero.
    const std::vector<Case> cases = {
        {"sum stays unnormalised",
         [] { return CRelativeTime(1, 2, 3, 4, 5) + CRelativeTime(1, 23, 59, 59, 999); },
         {2, 25, 62, 63, 1004}},
        {"+=",
         [] {
             CRelativeTime r(0, 0, 30);
             r += CRelativeTime(0, 0, 45);
             return r;
         },
         {0, 0, 75, 0, 0}},
        {"difference field by field",
         [] { return CRelativeTime(2, 25, 62, 63, 1004) - CRelativeTime(1, 2, 3, 4, 5); },
         {1, 23, 59, 59, 999}},
        // A field that would go below zero must not wrap to about 2^32.
        {"difference with a borrow",
         [] { return CRelativeTime(0, 0, 1) - CRelativeTime(0, 0, 0, 30); },
         {0, 0, 0, 30, 0}},
        {"-= with a borrow",
         [] {
             // The day must be broken up across all the lower fields, as every one of them except
             // milliseconds ends at its highest or near it through the borrow from a single day.
             CRelativeTime r(1);
             r -= CRelativeTime(0, 1, 0, 0, 1);
             return r;
         },
         {0, 22, 59, 59, 999}},
        {"longer subtracted gives zero",
         [] { return CRelativeTime(0, 0, 1) - CRelativeTime(0, 0, 0, 61); },
         {0, 0, 0, 0, 0}},
        {"times 3", [] { return CRelativeTime(1, 2, 30, 40, 500) * 3; }, {3, 6, 90, 120, 1500}},
        {"times 0", [] { return CRelativeTime(1, 2, 3, 4, 5) * 0; }, {0, 0, 0, 0, 0}},
        {"negative factor gives zero", [] { return CRelativeTime(1, 2, 3, 4, 5) * -2; }, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldsOf(c.result()), c.expected) << c.name;
}

TEST(CRelativeTime, ScaleAndScaleBy)
{
    struct Case {
        CRelativeTime value;
        double factor; // NaN: Scale
        Fields expected;
    };
    // NaN marks the rows that call Scale, as no useful factor in the table needs it.
    const double scale = std::nan("");
    // Max32 seconds plus Max32 milliseconds is about 4.3e12 ms, so the sum needs 64 bits before it
    // is split into 49'759 days and the rest. The ceiling 21'350'398 days 5:36:10.955 is 2^64 - 1
    // ticks cut to whole milliseconds; oversized fields and an infinite factor both end there.
    const std::vector<Case> cases = {
        {CRelativeTime(0, 0, 90), scale, {0, 1, 30, 0, 0}},
        {CRelativeTime(0, 25), scale, {1, 1, 0, 0, 0}},
        {CRelativeTime(0, 0, 0, 0, 86'400'000), scale, {1, 0, 0, 0, 0}},
        {CRelativeTime(0, 0, 0, 3661, 1500), scale, {0, 1, 1, 2, 500}},
        {CRelativeTime(3, 4, 5, 6, 7), scale, {3, 4, 5, 6, 7}},
        {CRelativeTime(0, 0, 0, Max32, Max32), scale, {49'759, 23, 31, 2, 295}},
        {CRelativeTime(0, Max32, Max32, Max32, Max32), scale, {21'350'398, 5, 36, 10, 955}}, // saturated
        {CRelativeTime(0, 1), 1.5, {0, 1, 30, 0, 0}},
        {CRelativeTime(0, 0, 90), 0.5, {0, 0, 45, 0, 0}},
        {CRelativeTime(0, 0, 0, 0, 1), 0.99999, {0, 0, 0, 0, 0}}, // truncated, not rounded
        {CRelativeTime(0, 0, 0, 0, 1), 1.99999, {0, 0, 0, 0, 1}},
        {CRelativeTime(0, 0, 0, 1), 0.0, {0, 0, 0, 0, 0}},
        {CRelativeTime(0, 0, 0, 1), -1.0, {0, 0, 0, 0, 0}},
        {CRelativeTime(0, 0, 0, 1), std::numeric_limits<double>::infinity(), {21'350'398, 5, 36, 10, 955}},
    };
    for (const auto& c : cases) {
        CRelativeTime r = c.value;
        // Tested with isnan because NaN compares unequal even to itself, so c.factor == scale
        // would be false for every row.
        if (std::isnan(c.factor))
            r.Scale();
        else
            r.ScaleBy(c.factor);
        EXPECT_EQ(FieldsOf(r), c.expected) << c.value.str() << " factor " << c.factor;
    }
    // Stands outside the table, where a NaN factor would select Scale instead. A NaN factor
    // empties the span, as zero and negative factors do.
    CRelativeTime r(0, 0, 0, 1);
    r.ScaleBy(std::nan(""));
    EXPECT_EQ(FieldsOf(r), (Fields{0, 0, 0, 0, 0}));
}

TEST(CRelativeTime, DecimalValuesFromTheFieldsAsStored)
{
    struct Case {
        CRelativeTime value;
        double days, hours, minutes, seconds, milliseconds;
    };
    // Each row gives one total in all five units, without a Scale beforehand: 90 stored minutes
    // read as 1.5 hours and 0.0625 days. Lower fields count as fractions, down to the single
    // millisecond added to 25 hours.
    const std::vector<Case> cases = {
        {CRelativeTime(0, 0, 90), 0.0625, 1.5, 90.0, 5400.0, 5'400'000.0},
        {CRelativeTime(1, 12), 1.5, 36.0, 2160.0, 129'600.0, 129'600'000.0},
        {CRelativeTime(0, 0, 0, 2, 500), 2.5 / 86'400, 2.5 / 3'600, 2.5 / 60, 2.5, 2500.0},
        {CRelativeTime(0, 25, 0, 0, 1), 25 / 24.0 + 1 / 86'400'000.0, 25.0 + 1 / 3'600'000.0, 1500.0 + 1 / 60'000.0,
         90'000.001, 90'000'001.0},
        {CRelativeTime(), 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const std::string what = c.value.str();
        EXPECT_DOUBLE_EQ(c.value.DecimalDays(), c.days) << what;
        EXPECT_DOUBLE_EQ(c.value.DecimalHours(), c.hours) << what;
        EXPECT_DOUBLE_EQ(c.value.DecimalMinutes(), c.minutes) << what;
        EXPECT_DOUBLE_EQ(c.value.DecimalSeconds(), c.seconds) << what;
        EXPECT_DOUBLE_EQ(c.value.DecimalMilliseconds(), c.milliseconds) << what;
    }
}

TEST(CRelativeTime, DecimalInTheUnitOfTheFirstNonZeroField)
{
    // The argument picks a unit and its amount plays no part: 7 days still gives 0.0625, not a
    // seventh of it, and 60 seconds gives 5400. Fields after the first non-zero one are ignored,
    // and an empty unit yields 0 rather than a division by zero.
    const CRelativeTime value(0, 1, 30);
    struct Case {
        CRelativeTime unit;
        double expected;
    };
    const std::vector<Case> cases = {
        {CRelativeTime(7, 1, 1, 1, 1), 0.0625},
        {CRelativeTime(0, 3, 9), 1.5},
        {CRelativeTime(0, 0, 1), 90.0},
        {CRelativeTime(0, 0, 0, 60, 5), 5400.0},
        {CRelativeTime(0, 0, 0, 0, 1), 5'400'000.0},
        {CRelativeTime(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(value.Decimal(c.unit), c.expected) << c.unit.str();
}

TEST(CRelativeTime, LogicalDecimalUsesTheLargestNonZeroField)
{
    struct Case {
        CRelativeTime value;
        std::pair<double, int> expected;
    };
    // The unit follows the stored fields, not the total: 90 minutes stay 90 in Minutes, though 1.5
    // hours would be the same span. An empty span has no such field and reports Seconds.
    const std::vector<Case> cases = {
        {CRelativeTime(), {0.0, CRelativeTime::Seconds}},
        {CRelativeTime(0, 0, 0, 2, 500), {2.5, CRelativeTime::Seconds}},
        {CRelativeTime(0, 0, 90), {90.0, CRelativeTime::Minutes}},
        {CRelativeTime(1, 12), {1.5, CRelativeTime::Days}},
        {CRelativeTime(0, 2, 30), {2.5, CRelativeTime::Hours}},
        {CRelativeTime(0, 0, 0, 0, 250), {250.0, CRelativeTime::Milliseconds}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.LogicalDecimal(), c.expected) << c.value.str();
    // The unit numbers run in field order, days first, so they match the positions in Fields.
    EXPECT_EQ(CRelativeTime::Days, 0);
    EXPECT_EQ(CRelativeTime::Milliseconds, 4);
}

// Binary floating point made 1.15 minutes 1:08.999; the count must truncate
// to the exact total, never round to nearest.
TEST(CRelativeTime, FromDecimalTruncatesTheExactTotal)
{
    using Setter = void (CRelativeTime::*)(double);
    struct Case {
        const char* name;
        Setter set;
        double count;
        Fields expected;
    };
    // Digits below a millisecond are dropped, so 0.0015 s gives 1 ms and 2.9 ms gives 2. Yet 1.15
    // min must give the full 69 s, although the nearest double lies slightly below 1.15. Cutting
    // the raw binary product could therefore lose a millisecond.
    const std::vector<Case> cases = {
        {"1.15 min", &CRelativeTime::FromDecimalMinutes, 1.15, {0, 0, 1, 9, 0}},
        {"1.5 min", &CRelativeTime::FromDecimalMinutes, 1.5, {0, 0, 1, 30, 0}},
        {"0.01 min", &CRelativeTime::FromDecimalMinutes, 0.01, {0, 0, 0, 0, 600}},
        {"90 min", &CRelativeTime::FromDecimalMinutes, 90.0, {0, 1, 30, 0, 0}},
        {"0.0015 s", &CRelativeTime::FromDecimalSeconds, 0.0015, {0, 0, 0, 0, 1}},
        {"2.7 s", &CRelativeTime::FromDecimalSeconds, 2.7, {0, 0, 0, 2, 700}},
        {"59.999 s", &CRelativeTime::FromDecimalSeconds, 59.999, {0, 0, 0, 59, 999}},
        {"0.0009 s", &CRelativeTime::FromDecimalSeconds, 0.0009, {0, 0, 0, 0, 0}},
        {"0.1 h", &CRelativeTime::FromDecimalHours, 0.1, {0, 0, 6, 0, 0}},
        {"25.5 h", &CRelativeTime::FromDecimalHours, 25.5, {1, 1, 30, 0, 0}},
        {"1.5 d", &CRelativeTime::FromDecimalDays, 1.5, {1, 12, 0, 0, 0}},
        {"0.1 d", &CRelativeTime::FromDecimalDays, 0.1, {0, 2, 24, 0, 0}},
        {"2.9 ms", &CRelativeTime::FromDecimalMilliseconds, 2.9, {0, 0, 0, 0, 2}},
        {"90061001 ms", &CRelativeTime::FromDecimalMilliseconds, 90'061'001.0, {1, 1, 1, 1, 1}},
        {"1000000000.9 ms", &CRelativeTime::FromDecimalMilliseconds, 1'000'000'000.9, {11, 13, 46, 40, 0}},
        // Counts the unsigned fields cannot hold.
        {"negative", &CRelativeTime::FromDecimalMinutes, -1.5, {0, 0, 0, 0, 0}},
        {"NaN", &CRelativeTime::FromDecimalSeconds, std::nan(""), {0, 0, 0, 0, 0}},
        {"infinite",
         &CRelativeTime::FromDecimalDays,
         std::numeric_limits<double>::infinity(),
         {21'350'398, 5, 36, 10, 955}},
    };
    for (const auto& c : cases) {
        CRelativeTime r(5, 5, 5, 5, 5); // every old field is replaced
        (r.*c.set)(c.count);
        EXPECT_EQ(FieldsOf(r), c.expected) << c.name;
    }
}

// Log intervals are stored as decimal counts and read back: every whole
// millisecond must survive the trip in every unit.
TEST(CRelativeTime, DecimalRoundTripKeepsEveryMillisecond)
{
    using Getter = double (CRelativeTime::*)() const;
    using Setter = void (CRelativeTime::*)(double);
    const std::vector<std::pair<Getter, Setter>> units = {
        {&CRelativeTime::DecimalDays, &CRelativeTime::FromDecimalDays},
        {&CRelativeTime::DecimalHours, &CRelativeTime::FromDecimalHours},
        {&CRelativeTime::DecimalMinutes, &CRelativeTime::FromDecimalMinutes},
        {&CRelativeTime::DecimalSeconds, &CRelativeTime::FromDecimalSeconds},
        {&CRelativeTime::DecimalMilliseconds, &CRelativeTime::FromDecimalMilliseconds},
    };
    // Every value up to 200 seconds, then about 400 samples across the rest of the range, where
    // testing each one would take too long.
    std::vector<std::uint32_t> counts;
    for (std::uint32_t ms = 0; ms <= 200'000; ++ms)
        counts.push_back(ms);
    // The step is not a multiple of 1000, so the millisecond part changes from sample to sample.
    // The last addition stays below 2^32, so the counter cannot wrap and loop for ever.
    for (std::uint32_t ms = 200'000; ms < 4'000'000'000u; ms += 9'999'991)
        counts.push_back(ms);
    for (std::size_t u = 0; u < units.size(); ++u) {
        int failures = 0;
        for (const std::uint32_t ms : counts) {
            CRelativeTime original(0, 0, 0, 0, ms);
            // The setters return carried fields, so the original must be carried too: 90'000 ms
            // comes back as 1 minute 30 and would otherwise differ field by field.
            original.Scale();
            CRelativeTime back;
            (back.*units[u].second)((original.*units[u].first)());
            // Each mismatch raises the count, but the first five per unit are printed, so a broken
            // unit does not flood the log.
            if (FieldsOf(back) != FieldsOf(original) && ++failures <= 5)
                ADD_FAILURE() << "unit " << u << ": " << ms << " ms came back as " << back.DecimalMilliseconds();
        }
        EXPECT_EQ(failures, 0) << "unit " << u;
    }
}

TEST(CRelativeTime, TextShowsTheFieldsAsStored)
{
    struct Case {
        CRelativeTime value;
        std::string expected;
    };
    // Milliseconds are left out without rounding, so 2:03.999 shows as 02:03. Two digits are a
    // minimum width: 100 hours print in full and are not carried into days.
    const std::vector<Case> cases = {
        {CRelativeTime(0, 0, 90), "0 days 00:90:00"},
        {CRelativeTime(12, 1, 2, 3, 999), "12 days 01:02:03"},
        {CRelativeTime(0, 100), "0 days 100:00:00"},
        {CRelativeTime(), "0 days 00:00:00"},
        {CRelativeTime(Max32, Max32, 0, 0, 0), "4294967295 days 4294967295:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.str(), c.expected);
        // The argument must not change the text.
        EXPECT_EQ(c.value.str("ignored"), c.expected);
    }
}

TEST(CRelativeTime, ByteImageIsLittleEndianInFieldOrder)
{
    // The seconds have four different bytes, so a swapped byte order shows. Hours and minutes
    // beyond their clock ranges prove that the image holds raw fields.
    const CRelativeTime value(60, 25, 90, 0x01020304, 0xFFFFFFFF);
    const CRelativeTime::Image expected = {60, 0, 0, 0, 25, 0, 0, 0, 90, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(value.ImageGet(), expected);
    EXPECT_EQ(CRelativeTime().ImageGet(), CRelativeTime::Image{});

    CRelativeTime back;
    // Reading the image back must restore 25 hours and 90 minutes as they were, without carrying.
    back.ImageSet(expected);
    EXPECT_EQ(FieldsOf(back), FieldsOf(value));
}

} // namespace
