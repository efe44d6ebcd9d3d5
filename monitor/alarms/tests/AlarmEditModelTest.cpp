// The editor pages' logic: both pages on one probe, stepping with wrap,
// the command text, thresholds, units and entries the set lacks.
#include "Alarms/AlarmEditModel.h"

#include <gtest/gtest.h>

#include <sstream>

#include "AlarmSupport.h"
#include "Alarms/AlarmFile.h"
#include "qvtest/CommaLocale.h"

namespace {

using namespace AlarmTest;
using Page = CAlarmEditModel::Page;

// Three probes, each with its High and Low alarm at the defaults. Index and id differ (index 2 is
// id 5), so a mix-up of the two shows.
class EditModel : public ::testing::Test {
protected:
    EditModel()
    {
        alarms[{AlarmType::High, 1}] = AlarmDefault(AlarmType::High, Unit::Celsius);
        alarms[{AlarmType::Low, 1}] = AlarmDefault(AlarmType::Low, Unit::Celsius);
        alarms[{AlarmType::High, 2}] = AlarmDefault(AlarmType::High, Unit::Volts);
        alarms[{AlarmType::Low, 2}] = AlarmDefault(AlarmType::Low, Unit::Volts);
        alarms[{AlarmType::High, 5}] = AlarmDefault(AlarmType::High, Unit::Celsius);
        alarms[{AlarmType::Low, 5}] = AlarmDefault(AlarmType::Low, Unit::Celsius);
    }
    std::vector<xstl::handle<AIO>> probes{Temperature(1, "Oven"), Voltmeter(2, "Meter"), Temperature(5, "Door")};
    AlarmSet alarms;
};

TEST_F(EditModel, SteppingWrapsAtBothEnds)
{
    // The sum of start and delta wraps over three probes: 1 - 4 = -3 lands on 0, and 1 + 5 = 6
    // also lands on 0, so a delta larger than the list must work too.
    const struct {
        std::size_t from;
        int delta;
        std::size_t to;
    } cases[] = {{0, 1, 1}, {2, 1, 0}, {0, -1, 2}, {1, -4, 0}, {1, 5, 0}};
    for (const auto& c : cases) {
        CAlarmEditModel model(alarms, probes);
        // A new model stands at index 0 and is walked to the start of the case. Step returns a
        // message when it refuses the page, so an empty result means that it moved.
        for (std::size_t i = 0; i < c.from; ++i)
            ASSERT_FALSE(model.Step(AlarmType::High, model.Load(AlarmType::High), 1));
        EXPECT_FALSE(model.Step(AlarmType::High, model.Load(AlarmType::High), c.delta));
        EXPECT_EQ(model.ProbeIndexGet(), c.to) << c.from << " " << c.delta;
    }
}

// A loaded Page is a copy: what is changed in it reaches the alarms through Store or Step. The
// probe index is shared, so a step from one page moves the other as well.
TEST_F(EditModel, BothPagesShowTheSameProbeAndKeepChanges)
{
    CAlarmEditModel model(alarms, probes);
    EXPECT_EQ(model.ProbeIdGet(), 1) << "starts at the first probe";
    Page high = model.Load(AlarmType::High);
    EXPECT_EQ(high.probeName, "Oven");
    high.threshold = "250.5";
    // Mode 0 is stored as fireOnce true and mode 1 as false; both directions are checked below.
    high.fireMode = 0;
    ASSERT_FALSE(model.Store(AlarmType::High, high));
    Page low = model.Load(AlarmType::Low);
    EXPECT_EQ(low.threshold, "0");
    low.enabled = true;
    // Step stores the page given to it before it moves, which is why {Low, 1} is found switched on
    // later without a Store for it.
    ASSERT_FALSE(model.Step(AlarmType::Low, low, 1));
    EXPECT_EQ(model.Load(AlarmType::High).probeName, "Meter");
    ASSERT_FALSE(model.Step(AlarmType::High, model.Load(AlarmType::High), -1));
    high = model.Load(AlarmType::High);
    EXPECT_EQ(high.threshold, "250.5");
    EXPECT_EQ(high.fireMode, 0);
    EXPECT_TRUE(model.AlarmsGet().at({AlarmType::High, 1}).fireOnce);
    EXPECT_TRUE(model.AlarmsGet().at({AlarmType::Low, 1}).on);
    high.fireMode = 1;
    ASSERT_FALSE(model.Store(AlarmType::High, high));
    EXPECT_FALSE(model.AlarmsGet().at({AlarmType::High, 1}).fireOnce) << "\"Fire always\" clears fire once";
}

// Blanks around the text and between path and arguments go, those inside the arguments stay. A
// leading quote lets the path hold blanks up to the next quote, or up to the end of the text if
// there is none.
TEST_F(EditModel, CommandText)
{
    const struct {
        const char* text;
        const char* path;
        const char* arguments;
    } cases[] = {
        {"notepad c:\\x.txt", "notepad", "c:\\x.txt"},
        {"  prog a   b  ", "prog", "a   b"},
        {"", "", ""},
        {"   ", "", ""},
        {"prog", "prog", ""},
        {"\"/home/me/my programs/x\" -v", "/home/me/my programs/x", "-v"},
        {"\"/home/me/my programs/x\"-v", "/home/me/my programs/x", "-v"},
        {"\"/unclosed path", "/unclosed path", ""},
    };
    for (const auto& c : cases) {
        CAlarmEditModel model(alarms, probes);
        Page page = model.Load(AlarmType::High);
        page.command = c.text;
        ASSERT_FALSE(model.Store(AlarmType::High, page)) << c.text;
        const Alarm& alarm = model.AlarmsGet().at({AlarmType::High, 1});
        EXPECT_EQ(alarm.actionPath, c.path) << c.text;
        EXPECT_EQ(alarm.arguments, c.arguments) << c.text;
        // Shown again, the text stores the same.
        Page again = model.Load(AlarmType::High);
        ASSERT_FALSE(model.Store(AlarmType::High, again));
        EXPECT_EQ(model.AlarmsGet().at({AlarmType::High, 1}), alarm) << again.command;
    }
}

// Each case has one field that is refused and one that would pass, so the message can come from
// the bad field alone. "1e999" is beyond the range of a double, and "12,5" is no number unless the
// user's locale has a decimal comma.
TEST_F(EditModel, RefusedFieldsStoreNothing)
{
    const struct {
        const char* threshold;
        const char* command;
        const char* message;
    } cases[] = {
        {"abc", "prog", "Please enter a number."},
        {"nan", "prog", "Please enter a number."},
        {"1e999", "prog", "Please enter a number."},
        {"12,5", "prog", "Please enter a number."},
        {"12", "prog a;b", "Semicolons may not be used in an alarm command."},
        {"12", "my\"prog a", "Double quotes may not be used in the path of an alarm command."},
        {"12", "/bin/\"x\" a", "Double quotes may not be used in the path of an alarm command."},
        {"12", "prog a\nb", "Line breaks may not be used in an alarm command."},
        {"12", "prog a\rb", "Line breaks may not be used in an alarm command."},
    };
    for (const auto& c : cases) {
        CAlarmEditModel model(alarms, probes);
        Page page = model.Load(AlarmType::High);
        page.threshold = c.threshold;
        page.command = c.command;
        EXPECT_EQ(model.Store(AlarmType::High, page), std::optional<std::string>(c.message)) << c.threshold;
        // The step stores first and stops at the same message, so the index stays at 0 and the set
        // stays equal to the one the model was given.
        EXPECT_EQ(model.Step(AlarmType::High, page, 1), std::optional<std::string>(c.message));
        EXPECT_EQ(model.ProbeIndexGet(), 0u) << "a refused page stays";
        EXPECT_EQ(model.AlarmsGet(), alarms);
    }
}

// Loading a page and storing it untouched must change nothing, even for values the page has no
// control for: the second action number is 2^31, and its path begins and ends with blanks.
TEST_F(EditModel, ThePagesKeepWhatTheFileHoldsAndShowTheThresholdAsSaved)
{
    // Alarms as the file reads them: a threshold of many digits, an empty
    // path before arguments, a path with blanks, an action beyond the three.
    std::istringstream text("1\tHi\ttrue\tfalse\t25.1234567891 \u00B0C\t2\t\"\"\t-x %v\r\n"
                            "1\tLow\tfalse\ttrue\t-0.000123456789 \u00B0C\t2147483648\t\"  /my tools/x  \"\ta b\r\n");
    const AlarmFileContent content = AlarmFileParse(text, "a.qva");
    ASSERT_TRUE(content.errors.empty());
    // Replaces the two default alarms of probe 1; the other probes keep theirs.
    for (const auto& [key, alarm] : content.alarms)
        alarms[key] = alarm;
    CAlarmEditModel model(alarms, probes);
    for (std::int32_t type : {AlarmType::High, AlarmType::Low}) {
        const Page page = model.Load(type);
        ASSERT_FALSE(model.Store(type, page));
        EXPECT_EQ(model.AlarmsGet().at({type, 1}), alarms.at({type, 1})) << page.command;
    }
    EXPECT_EQ(model.Load(AlarmType::High).threshold, "25.1234567891");

    // A threshold typed with many digits is saved as the page shows it.
    Page high = model.Load(AlarmType::High);
    // Seven significant digits: a number written with a stream's default of six would come back as
    // 0.123457, on the page and in the file.
    high.threshold = "0.1234567";
    ASSERT_FALSE(model.Store(AlarmType::High, high));
    EXPECT_EQ(model.Load(AlarmType::High).threshold, "0.1234567");
    EXPECT_NE(AlarmFileText(model.AlarmsGet()).find("\t0.1234567 \u00B0C\t"), std::string::npos);
}

TEST_F(EditModel, AThresholdTakesTheUsersDecimalSeparator)
{
    // Has to be a named object: a temporary would end with this statement, before the first
    // threshold is stored.
    qvtest::CommaLocaleScope german;
    if (!german.system) GTEST_SKIP() << "no German locale on this system";
    CAlarmEditModel model(alarms, probes);
    // The point stays valid beside the comma, so both texts store 25.5.
    for (const char* typed : {"25,5", "25.5"}) {
        Page high = model.Load(AlarmType::High);
        high.threshold = typed;
        ASSERT_FALSE(model.Store(AlarmType::High, high)) << typed;
        EXPECT_EQ(model.AlarmsGet().at({AlarmType::High, 1}).threshold, 25.5) << typed;
    }
    Page high = model.Load(AlarmType::High);
    // A point that groups thousands is not skipped: the text is refused rather than read as 1.234
    // or 1234.5.
    high.threshold = "1.234,5";
    EXPECT_EQ(model.Store(AlarmType::High, high), std::optional<std::string>("Please enter a number."));
}

// The default takes its unit from the input and leaves the number as it is: 100 in Fahrenheit, not
// 212 as a conversion from Celsius would give.
TEST_F(EditModel, EntriesTheSetLacksGetTheDefaults)
{
    probes[0]->DefUnitsSet(Unit::Fahrenheit);
    CAlarmEditModel model(AlarmSet(), probes);
    const Page high = model.Load(AlarmType::High);
    EXPECT_EQ(high.threshold, "100");
    EXPECT_EQ(high.unitName, "Fahrenheit");
    EXPECT_FALSE(high.enabled);
    EXPECT_EQ(high.action, AlarmAction::Command);
    EXPECT_EQ(high.fireMode, 1);
    EXPECT_EQ(model.Load(AlarmType::Low).threshold, "0");
    // Two entries for three probes: High and Low of the probe shown. The probes that were not
    // visited get none.
    EXPECT_EQ(model.AlarmsGet().size(), 2u);
}

// A voltmeter whose thresholds are in Celsius. The unit list has no such entry, so the page shows
// an empty name, and storing that empty name must leave the unit alone; a name picked from the
// list replaces it.
TEST_F(EditModel, AUnitTheProbeLacksIsKeptUnlessOneIsPicked)
{
    alarms[{AlarmType::High, 2}].thresholdUnit = Unit::Celsius;
    alarms[{AlarmType::Low, 2}].thresholdUnit = Unit::Celsius;
    CAlarmEditModel model(alarms, probes);
    // Moves from index 0 to the voltmeter, which has id 2.
    ASSERT_FALSE(model.Step(AlarmType::High, model.Load(AlarmType::High), 1));
    for (std::int32_t type : {AlarmType::High, AlarmType::Low}) {
        Page page = model.Load(type);
        EXPECT_EQ(page.unitNames, (std::vector<std::string>{"Millivolts", "Volts"}));
        EXPECT_EQ(page.unitName, "");
        ASSERT_FALSE(model.Store(type, page));
        EXPECT_EQ(model.AlarmsGet().at({type, 2}).thresholdUnit, Unit::Celsius);
        page.unitName = "Millivolts";
        ASSERT_FALSE(model.Store(type, page));
        EXPECT_EQ(model.AlarmsGet().at({type, 2}).thresholdUnit, Unit::Millivolts);
    }
}

// With an empty list there is no index to wrap to. Step must still accept the page without a
// message and without adding an entry for it.
TEST_F(EditModel, WithoutProbesThereIsNothingToShow)
{
    CAlarmEditModel model(alarms, {});
    EXPECT_FALSE(model.HasProbes());
    EXPECT_EQ(model.Load(AlarmType::High).probeName, "");
    EXPECT_FALSE(model.Step(AlarmType::High, Page(), 1));
    EXPECT_EQ(model.AlarmsGet(), alarms);
}

} // namespace
