// The timer bar, the unit bar and the offset averaging dialog without Qt,
// on clocks the tests move.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Input/OffsetDialog.h"
#include "Input/TimerBarCore.h"
#include "Input/UnitBarCore.h"
#include "xstl/command.h"

namespace {

namespace Unit = Orvik::Unit;
using namespace Orvik::Quorvane::Input;
using Plintho::System::Time::CTime;

// Runs the two bar cores and the dialog logic with plain variables and recorders in place of
// widgets. The timer bar reads its time through two callbacks, so changing a variable moves its
// clock: the elapsed part follows the steady one, the stamp after the "@" the local one. The unit
// bar reports through service callbacks and an attached observer, and the tests compare what these
// recorded after each call.
struct Clocks {
    std::chrono::steady_clock::time_point steady{};
    CTime local;
    CTimerBarCore Bar()
    {
        return CTimerBarCore([this] { return steady; }, [this] { return local; });
    }
};

// The day is fixed, so two results differ only in their time of day.
CTime At(int hour, int minute, int second)
{
    CTime time;
    time.year = 2026;
    time.month = 3;
    time.day = 29;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

class NonaryCounter : public xstl::nonary_cmd<void> {
public:
    void operator()() override { ++count; }
    int count = 0;
};

TEST(TimerBar, ElapsedInEachUnitFromTheSteadyClock)
{
    Clocks clocks;
    clocks.local = At(1, 59, 0);
    // Elapsed time counts from here, so the bar must exist before the steady variable moves. The
    // lambdas capture by reference; clocks is declared first and therefore outlives the bar.
    CTimerBarCore bar([&] { return clocks.steady; }, [&] { return clocks.local; });
    clocks.steady += std::chrono::seconds(75);
    clocks.local = At(2, 0, 15);
    bar.TimeUnitSet(1);
    // 75 / 60 = 1.25 minutes, and the same 75 seconds again as 00:01:15.
    EXPECT_EQ(bar.TextGet(), "1.25 minutes or 0 days 00:01:15 @ " + At(2, 0, 15).str(false));
    bar.TimeUnitSet(0);
    EXPECT_EQ(bar.TextGet().substr(0, 14), "75 seconds or ");
    bar.TimeUnitSet(2);
    // 75 / 3600 = 0.02083 hours and, below, 75 / 86400 = 0.00087 days, both rounded to four
    // decimals.
    EXPECT_EQ(bar.TextGet().substr(0, 13), "0.0208 hours ");
    bar.TimeUnitSet(3);
    EXPECT_EQ(bar.TextGet().substr(0, 12), "0.0009 days ");
    bar.TimeUnitSet(7);
    EXPECT_EQ(bar.TextGet().substr(0, 4), " or ") << "an unknown unit writes no first part";

    // The local clock jumps an hour (daylight saving): the elapsed time stays.
    clocks.local = At(3, 0, 15);
    bar.TimeUnitSet(1);
    EXPECT_EQ(bar.TextGet(), "1.25 minutes or 0 days 00:01:15 @ " + At(3, 0, 15).str(false));
}

TEST(TimerBar, ResetNotifiesOnceRestartNever)
{
    Clocks clocks;
    CTimerBarCore bar([&] { return clocks.steady; }, [&] { return clocks.local; });
    NonaryCounter reset;
    bar.attach(AspectReset, &reset);
    clocks.steady += std::chrono::seconds(30);
    bar.Restart();
    EXPECT_EQ(reset.count, 0);
    // No unit was set and the text shows days. The 30 seconds before the restart would read
    // 0.0003, so 0.0000 shows that the start moved.
    EXPECT_EQ(bar.TextGet().substr(0, 10), "0.0000 day");
    clocks.steady += std::chrono::seconds(30);
    bar.OnReset();
    EXPECT_EQ(reset.count, 1);
    EXPECT_EQ(bar.TextGet().substr(0, 10), "0.0000 day");
    // The counter is declared after the bar and destroyed before it, so it has to be detached
    // while both still live.
    bar.detach(AspectReset, &reset);
}

class UnitCounter : public xstl::unary_cmd<void, const Unit::Type> {
public:
    void operator()(const Unit::Type unit) override { announced.push_back(unit); }
    std::vector<Unit::Type> announced;
};

class UnitBar : public testing::Test {
protected:
    UnitBar() : bar(Services()) { bar.attach(AspectActiveUnit, &counter); }
    ~UnitBar() override { bar.detach(AspectActiveUnit, &counter); }

    CUnitBarCore::Services Services()
    {
        CUnitBarCore::Services services;
        services.fullName = [](Unit::Type unit) -> std::string {
            switch (unit) {
            case Unit::Celsius:
                return "Celsius";
            case Unit::Fahrenheit:
                return "Fahrenheit";
            case Unit::Kelvin:
                return "Kelvin";
            case Unit::Volts:
                return "Volts";
            default:
                return "Other";
            }
        };
        services.defaultUnits = [this] { return defaults; };
        services.post = [this](Unit::Type unit) { posted.push_back(unit); };
        services.timerRestart = [this] { ++restarts; };
        return services;
    }

    Unit::Type defaults = Unit::Kelvin;
    std::vector<Unit::Type> posted;
    int restarts = 0;
    UnitCounter counter;
    // Declared last: its services and its observer use the members above, which are thus built
    // before it and destroyed after it.
    CUnitBarCore bar;
};

TEST_F(UnitBar, FirstFillAnnouncesLaterRefillsOnlyWhenTheUnitWentAway)
{
    bar.ActiveUnitSet(Unit::Fahrenheit);
    // Drops whatever setting the unit announced. The posts and restarts are not cleared, so the
    // checks below allow just one of each for both calls together.
    counter.announced.clear();
    bar.UnitsSet({Unit::Volts, Unit::Celsius, Unit::Fahrenheit});
    ASSERT_EQ(bar.EntriesGet().size(), 3u);
    EXPECT_EQ(bar.EntriesGet()[0].first, "Celsius") << "sorted by name";
    // By name the order is Celsius, Fahrenheit, Volts, so the selection has to follow the active
    // unit to index 1.
    EXPECT_EQ(bar.EntriesGet()[bar.SelectionGet()].second, Unit::Fahrenheit);
    EXPECT_EQ(counter.announced, std::vector<Unit::Type>{Unit::Fahrenheit}) << "the first fill announces";
    EXPECT_EQ(posted, std::vector<Unit::Type>{Unit::Fahrenheit});
    EXPECT_EQ(restarts, 1);

    bar.UnitsSet({Unit::Celsius, Unit::Fahrenheit});
    EXPECT_EQ(counter.announced.size(), 1u) << "still there: nothing announced";
    EXPECT_EQ(posted.size(), 1u);

    // Gone: the "DefUnits" unit (Kelvin) when offered, else the first entry.
    bar.UnitsSet({Unit::Volts, Unit::Kelvin});
    EXPECT_EQ(bar.ActiveUnitGet(), Unit::Kelvin);
    EXPECT_EQ(posted.back(), Unit::Kelvin);
    bar.UnitsSet({Unit::Volts, Unit::Celsius});
    // Kelvin is not offered this time, so the first entry wins: first after sorting, not Volts,
    // which was passed first.
    EXPECT_EQ(bar.ActiveUnitGet(), Unit::Celsius);
    EXPECT_EQ(counter.announced, (std::vector<Unit::Type>{Unit::Fahrenheit, Unit::Kelvin, Unit::Celsius}));
    // One restart for each announcement; the refill that kept Fahrenheit added none.
    EXPECT_EQ(restarts, 3);
}

TEST_F(UnitBar, AUserChoiceAnnouncesPostsAndRestartsTheTimer)
{
    bar.UnitsSet({Unit::Celsius, Unit::Kelvin});
    // Filling the list has already restarted the timer, so the check compares against this count.
    const int before = restarts;
    bar.SelectionSet(0);
    // Setting the selection only moves it; this call makes the bar act on the entry at index 0,
    // which is Celsius.
    bar.OnUnitSelChange();
    EXPECT_EQ(bar.ActiveUnitGet(), Unit::Celsius);
    EXPECT_EQ(posted.back(), Unit::Celsius);
    EXPECT_EQ(restarts, before + 1);
}

TEST(OffsetDialog, TakesTwoToFiveHundred)
{
    const struct {
        const char* text;
        bool taken;
    } cases[] = {{"1", false}, {"2", true}, {"500", true}, {"501", false}, {"x", false}};
    for (const auto& c : cases) {
        // A new dialog for each case, so a refused text can be seen to leave the coefficient at
        // its initial value. An empty result means the text was taken.
        COffsetDialog dialog;
        const auto refused = dialog.Ok(c.text);
        EXPECT_EQ(!refused.has_value(), c.taken) << c.text;
        if (refused) {
            EXPECT_EQ(*refused, "Please enter an integer between 2 and 500.");
            EXPECT_EQ(dialog.CoefficientGet(), COffsetDialog::Initial);
        }
    }
}

} // namespace
