// The log settings dialog, its logic and the delayed log dialog, off screen,
// with tables for the device engine's inputs and scan intervals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

#include "LogManager/DelayedLogSettings.h"
#include "LogManager/LogClock.h"
#include "LogManager/LogIO.h"
#include "LogTimes.h"
#include "Plintho/Debug.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Quorvane::Database;
using Orvik::Ui::CScriptedUi;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;
namespace Unit = Orvik::Unit;

// Feeds the models in place of a device engine. Both tables are public, so a test can change what
// the engine reports between one model and the next.
class CTableSource : public ILogIOSource {
public:
    std::vector<LogIOInput> inputs;
    std::vector<double> scans;
    std::vector<LogIOInput> InputsGet() override { return inputs; }
    std::vector<double> ScanIntervalsGet() override { return scans; }
};

// The supported units keep this order, which is also the order of the unit list, so index 2 in it
// is Kelvin.
LogIOInput Input(std::uint16_t id, const std::string& alias, Unit::Type unit = Unit::Celsius, bool visible = true)
{
    return LogIOInput{id, alias, unit, {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Millivolts}, visible};
}

// Widgets are looked up by object name, which is the control id in decimal. EXPECT is used because
// gtest allows ASSERT only in functions returning void, so after a miss the test carries on with a
// null pointer.
template <class W> W* Child(QWidget& parent, int id)
{
    W* child = parent.findChild<W*>(QString::number(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

class LogDialogs : public testing::Test {
protected:
    LogDialogs() : ui(std::make_shared<CScriptedUi>()), scope(ui)
    {
        qvtest::Application();
        // Input 5 is hidden and gets no row, so rows 0, 1 and 2 stand for ids 3, 7 and 9. The
        // tests address channels by row but check them in info by id.
        source.inputs = {Input(3, "Oven top"), Input(5, "hidden", Unit::Celsius, false), Input(7, "Oven bottom"),
                         Input(9, "Switch", Unit::None)};
        // The arguments run days, hours, minutes, so the starting interval is one minute.
        info.interval = CRelativeTime(0, 0, 1);
    }
    // Runs after each test body, so a failure recorded by the scripted interface fails the test
    // even if nothing in the body looked for it.
    ~LogDialogs() override { EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString(); }

    // The default sets only the first statistic, as the other five elements become false. Passing
    // {} clears all six.
    CLogIOModel::Controls Controls(const std::string& interval, int unit, std::array<bool, 6> statistics = {true})
    {
        return CLogIOModel::Controls{interval, unit, statistics};
    }

    qvtest::CTempProfile profile;
    // Must stay declared before scope: members are built in declaration order, and scope is
    // constructed from this pointer.
    std::shared_ptr<CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    CTableSource source;
    // The models and dialogs write their changes straight into this object, so the tests read
    // results here rather than from the model.
    CQuorvaneDb::Info info;
};

TEST_F(LogDialogs, ProposedIntervalOpensAsDirectOnlyWhenADeviceScansAtIt)
{
    struct Case {
        const char* name;
        CRelativeTime interval;
        std::vector<double> scans;
        bool direct;
        std::string text;
        int unit;
    };
    // The match has a small tolerance in seconds: 2 against 2.0015 is accepted, 2 against 2.003 is
    // not. A direct match shows the device's own value with six decimals. Two minutes equals a 120
    // s scan exactly, yet stays timed because it is shown in minutes.
    const Case cases[] = {
        {"TwoSecondsAgainst2.0015", CRelativeTime(0, 0, 0, 2), {0.0, 2.0015}, true, "2.001500", 3},
        {"MillisecondsCompareInSeconds", CRelativeTime(0, 0, 0, 0, 250), {0.2505}, true, "0.250500", 3},
        {"TooFarOff", CRelativeTime(0, 0, 0, 2), {2.003}, false, "2", 3},
        {"MinutesAreNeverMatched", CRelativeTime(0, 0, 2), {120.0}, false, "2", 2},
        {"NoDevice", CRelativeTime(0, 0, 0, 2), {}, false, "2", 3},
        {"QuarterSecondShowsMilliseconds", CRelativeTime(0, 0, 0, 0, 250), {}, false, "250", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.interval = c.interval;
        // Set again for each case, because building the model resets the mode to 0, as checked at
        // the end of the loop.
        info.mode = 5;
        source.scans = c.scans;
        const CLogIOModel model(info, {}, source);
        EXPECT_EQ(model.DirectGet(), c.direct);
        EXPECT_EQ(model.IntervalEnabledGet(), !c.direct);
        EXPECT_EQ(model.IntervalTextGet(), c.text);
        EXPECT_EQ(model.IntervalUnitGet(), c.unit);
        EXPECT_EQ(info.mode, 0);
    }
}

TEST_F(LogDialogs, DirectTakesTheFirstScanIntervalOrOneSecond)
{
    source.scans = {0.0, 2.5, 7.0};
    CLogIOModel model(info, {}, source);
    // The leading 0.0 is passed over, so 2.5 is the first usable scan interval. The choice reaches
    // info at once, as 2 s and 500 ms, without waiting for Ok.
    model.DirectChoose();
    EXPECT_EQ(model.IntervalTextGet(), "2.500000");
    EXPECT_EQ(info.interval, CRelativeTime(0, 0, 0, 2, 500));

    source.scans.clear();
    CLogIOModel none(info, {}, source);
    EXPECT_FALSE(none.DirectGet());
    // With no scan interval to take, direct mode falls back to one second, and the interval box is
    // locked just as it is with a device.
    none.DirectChoose();
    EXPECT_EQ(none.IntervalTextGet(), "1.000000");
    EXPECT_FALSE(none.IntervalEnabledGet());
    none.TimedChoose();
    EXPECT_TRUE(none.IntervalEnabledGet());
}

TEST_F(LogDialogs, ChannelsAreCheckedInTheirRowsUnit)
{
    CLogIOModel model(info, {}, source);
    ASSERT_EQ(model.RowsGet().size(), 3u) << "the hidden input is not offered";
    EXPECT_FALSE(model.ReadOnlyGet());

    model.ChannelToggle(2); // an input without unit: stored as such, no throw
    EXPECT_EQ(info.channels.at(9), Unit::None);
    model.ChannelToggle(0);
    EXPECT_TRUE(model.UnitEdit(0, "Fahrenheit"));
    EXPECT_EQ(info.channels.at(3), Unit::Fahrenheit);
    // Row 1 is id 7, which was never toggled. The refused edit must not add an entry for it
    // either.
    EXPECT_FALSE(model.UnitEdit(1, "Kelvin")) << "an unchecked channel keeps its unit";
    EXPECT_EQ(info.channels.count(7), 0u);

    model.ChannelToggle(0); // out, and in again in the unit its row shows
    EXPECT_EQ(info.channels.count(3), 0u);
    model.ChannelToggle(0);
    EXPECT_EQ(info.channels.at(3), Unit::Fahrenheit);

    EXPECT_EQ(model.UnitsOffered(1), (std::vector<std::string>{"Celsius", "Fahrenheit", "Kelvin", "Millivolts"}));
    // Index 3 in the source is the switch, which is row 2 in the model because the hidden input is
    // skipped. Its only unit is now one the list cannot offer, hence the throw.
    source.inputs[3].supported = {Unit::Boolean};
    // A fresh Info is needed because info already holds channels, and a model built on such an
    // Info opens read-only.
    CQuorvaneDb::Info other;
    CLogIOModel boolean(other, {}, source);
    EXPECT_THROW(boolean.UnitsOffered(2), xstl::unavailable);
}

TEST_F(LogDialogs, SelectAllSelectsEveryChannelThenNone)
{
    CLogIOModel model(info, {}, source);
    // Starts from a mixed state: the first click must check the remaining rows, not flip each one,
    // which would drop row 1.
    model.ChannelToggle(1);
    model.SelectAllClick();
    EXPECT_EQ(info.channels.size(), 3u);
    EXPECT_TRUE(model.AllCheckedGet());
    model.SelectAllClick();
    EXPECT_TRUE(info.channels.empty());
    for (const auto& row : model.RowsGet())
        EXPECT_FALSE(row.checked);
}

TEST_F(LogDialogs, OkValidatesThenWritesTheInformation)
{
    CLogIOModel model(info, {}, source);
    EXPECT_EQ(model.Ok(Controls("1", 2)), std::string(CLogIOModel::NoChannelText));
    model.ChannelToggle(0);
    EXPECT_EQ(model.Ok(Controls("1", 2, {})), std::string(CLogIOModel::NoStatisticText));
    // A comma is not a decimal point, and "nan" is refused although C parsing functions accept it.
    // The range applies to the typed number before its unit: 0.001 and 1e11 themselves pass
    // further down.
    const std::pair<const char*, const char*> refused[] = {
        {"", CLogIOModel::NotANumberText},    {"1,5", CLogIOModel::NotANumberText},
        {"abc", CLogIOModel::NotANumberText}, {"nan", CLogIOModel::NotANumberText},
        {"0.0009", CLogIOModel::RangeText},   {"1.5e11", CLogIOModel::RangeText},
        {"-1", CLogIOModel::RangeText},
    };
    for (const auto& [text, message] : refused)
        EXPECT_EQ(model.Ok(Controls(text, 2)), std::string(message)) << text;

    // Surrounding blanks are ignored. Each statistic sets the bit of its position, so positions 1,
    // 3 and 5 give 2 + 8 + 32 = 42.
    EXPECT_EQ(model.Ok(Controls(" 1.15 ", 2, {false, true, false, true, false, true})), std::nullopt);
    EXPECT_EQ(info.interval, CRelativeTime(0, 0, 1, 9)) << "1.15 minutes is 69 s, not 68.999";
    EXPECT_EQ(info.statisticsMask, 2u + 8u + 32u);
    EXPECT_EQ(model.Ok(Controls("1e11", 4)), std::nullopt);
    // Unit 0 is days: 0.001 of 86400 s is 86.4 s, or 1 min 26 s 400 ms.
    EXPECT_EQ(model.Ok(Controls("0.001", 0)), std::nullopt);
    EXPECT_EQ(info.interval, CRelativeTime(0, 0, 1, 26, 400));
}

TEST_F(LogDialogs, AnIntervalLongerThanALogKeepsIsRefusedNotCut)
{
    CLogIOModel model(info, {}, source);
    model.ChannelToggle(0);
    const std::string tooLong = "Please enter an interval of at most 21350398 days.";
    // These numbers pass the plain range check and fail only once converted to days: 1e11 minutes
    // is about 69 million days. In seconds the same 1e11 is about 1.16 million days, so it is
    // accepted below.
    const std::pair<const char*, int> refused[] = {{"1e11", 0}, {"1e11", 1}, {"1e11", 2}, {"21350399", 0}};
    for (const auto& [text, unit] : refused) {
        EXPECT_EQ(model.Ok(Controls(text, unit)), tooLong) << text << " in unit " << unit;
        EXPECT_EQ(info.interval, CRelativeTime(0, 0, 1)) << "left as it was";
    }
    EXPECT_EQ(model.Ok(Controls("21350398", 0)), std::nullopt);
    EXPECT_EQ(info.interval, CRelativeTime(21350398, 0, 0));
    EXPECT_EQ(model.Ok(Controls("1e11", 3)), std::nullopt);
    EXPECT_EQ(info.interval.DecimalSeconds(), 1e11);
}

TEST_F(LogDialogs, ReadOnlyFormNamesRowsByTheirStoredAlias)
{
    // Channels already present at construction make the form read-only. Only those the engine
    // still offers get a row, so three stored channels give two rows.
    info.channels = {{7, Unit::Kelvin}, {3, Unit::Celsius}, {4, Unit::Celsius}}; // 4 is gone from the engine
    info.bath = 1;
    info.bathCount = 2;
    const std::map<std::uint16_t, std::string> stored = {{3, "top (stored)"}, {4, "lost"}, {7, "bottom (stored)"}};
    CLogIOModel model(info, stored, source);
    ASSERT_TRUE(model.ReadOnlyGet());
    ASSERT_EQ(model.RowsGet().size(), 2u);
    EXPECT_EQ(model.RowsGet()[0].alias, "top (stored)");
    EXPECT_EQ(model.RowsGet()[1].alias, "bottom (stored)");
    EXPECT_EQ(model.RowsGet()[1].unit, Unit::Kelvin);
    // Toggling, Select All and unit edits are all ignored here, so the three stored channels
    // survive, including 4, which has no row.
    model.ChannelToggle(0);
    model.SelectAllClick();
    EXPECT_FALSE(model.UnitEdit(1, "Celsius"));
    EXPECT_EQ(info.channels.size(), 3u);
    // An empty interval and no statistics would be refused in an editable form, but a read-only
    // one skips validation.
    EXPECT_EQ(model.Ok(Controls("", 2, {})), std::nullopt) << "OK closes";
}

TEST_F(LogDialogs, DialogShowsTheModelAndPassesClicksThrough)
{
    source.scans = {2.0015};
    info.interval = CRelativeTime(0, 0, 0, 2);
    CLogIO dialog(info, {}, source);
    EXPECT_EQ(dialog.windowTitle(), "Log Input/Output Settings");
    EXPECT_TRUE(Child<QRadioButton>(dialog, CLogIOModel::Direct)->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog, CLogIOModel::Interval)->text(), "2.001500");
    EXPECT_FALSE(Child<QLineEdit>(dialog, CLogIOModel::Interval)->isEnabled());
    Child<QRadioButton>(dialog, CLogIOModel::Timed)->click();
    EXPECT_TRUE(Child<QLineEdit>(dialog, CLogIOModel::Interval)->isEnabled());

    QTableWidget* channels = dialog.ChannelsGet();
    ASSERT_EQ(channels->rowCount(), 3);
    EXPECT_EQ(channels->horizontalHeaderItem(0)->text(), "Select All");
    channels->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(info.channels.size(), 3u);
    EXPECT_EQ(channels->item(1, 0)->checkState(), Qt::Checked);
    // Emitting the signal drives the dialog's handler without needing mouse positions. Row 1 is id
    // 7.
    emit channels->cellClicked(1, 0);
    EXPECT_EQ(channels->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(info.channels.count(7), 0u);

    QComboBox* units = dialog.UnitEditBegin(0);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->currentText(), "Celsius");
    // Qt sends activated only for a user's choice, so setting the index in code would not reach
    // the dialog. Emitting it leaves the box's current index alone, so the dialog has to use the
    // index passed.
    emit units->activated(2);
    EXPECT_EQ(channels->item(0, 2)->text(), "Kelvin");
    EXPECT_EQ(info.channels.at(3), Unit::Kelvin);

    channels->setCurrentCell(0, 1);
    // D moves one row down and R one column right, from cell (0, 1) to (1, 2).
    QTest::keyClick(channels, Qt::Key_D);
    QTest::keyClick(channels, Qt::Key_R);
    EXPECT_EQ(channels->currentRow(), 1);
    EXPECT_EQ(channels->currentColumn(), 2);

    // This was the only statistic checked, so clearing it makes the next accept fail.
    Child<QCheckBox>(dialog, CLogIOModel::Instantaneous)->setChecked(false);
    // The answer is queued first because the message box opens inside accept().
    ui->Answer(Orvik::Ui::Button::Ok);
    dialog.accept();
    EXPECT_EQ(ui->BoxTexts(), QStringList{CLogIOModel::NoStatisticText});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Child<QCheckBox>(dialog, CLogIOModel::Max)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Only Max is checked now, and its bit is 8.
    EXPECT_EQ(info.statisticsMask, 8u);
}

// The widest unit name shown in the Units column, as the list would draw it.
int UnitTextWidth(QTableWidget& channels)
{
    int widest = 0;
    // The size hint comes from the item delegate, so it covers the font and margins as well as the
    // text.
    for (int row = 0; row < channels.rowCount(); ++row)
        widest = std::max(widest, channels.sizeHintForIndex(channels.model()->index(row, 2)).width());
    return widest;
}

TEST_F(LogDialogs, EveryUnitNameFitsItsColumn)
{
    source.inputs = {Input(3, "Oven top", Unit::Fahrenheit), Input(7, "Oven bottom", Unit::Millivolts)};
    CLogIO dialog(info, {}, source);
    dialog.show();
    QTableWidget* channels = dialog.ChannelsGet();
    ASSERT_EQ(channels->rowCount(), 2);
    EXPECT_GE(channels->columnWidth(2), UnitTextWidth(*channels));
    // A unit picked in place that is wider than the ones shown widens the column too.
    emit channels->cellClicked(0, 0);
    // The click above checked row 0, which is needed because an unchecked channel keeps its unit.
    QComboBox* units = dialog.UnitEditBegin(0);
    ASSERT_NE(units, nullptr);
    const int widest = units->findText("Millivolts");
    ASSERT_GE(widest, 0);
    emit units->activated(widest);
    EXPECT_EQ(channels->item(0, 2)->text(), "Millivolts");
    EXPECT_GE(channels->columnWidth(2), UnitTextWidth(*channels));
}

TEST_F(LogDialogs, ReadOnlyDialogHidesCancelAndDisablesEverySetting)
{
    info.channels = {{3, Unit::Celsius}};
    CLogIO dialog(info, {{3, "top"}}, source);
    dialog.show();
    for (int id : {CLogIOModel::Timed, CLogIOModel::Direct, CLogIOModel::Interval, CLogIOModel::Instantaneous,
                   CLogIOModel::Spread, CLogIOModel::ModeGroup, CLogIOModel::IntervalGroup})
        EXPECT_FALSE(Child<QWidget>(dialog, id)->isEnabled()) << id;
    // isVisible is true only for widgets in a shown window, so without show() above this check
    // would pass whatever the dialog did.
    bool cancelShown = false;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().contains("Cancel") && button->isVisible()) cancelShown = true;
    EXPECT_FALSE(cancelShown);
    // In an editable dialog this click would uncheck the row; here it must stay checked.
    emit dialog.ChannelsGet()->cellClicked(0, 0);
    EXPECT_EQ(dialog.ChannelsGet()->item(0, 0)->checkState(), Qt::Checked);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

using logtest::At;

TEST_F(LogDialogs, DelayedSettingsCombineDateAndTimeFieldByField)
{
    // Fixes the time at 7 March 2024, 14:05:09, so the dialog's default date is known. The former
    // clock is kept and put back at the end, so later tests are not affected.
    const LogClock previous = LogClockSet([] { return At(3, 7, 14, 5, 9); });
    CDelayedLogSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), "Delayed Log Settings");
    EXPECT_EQ(Child<QDateEdit>(dialog, CDelayedLogSettings::StartDate)->date(), QDate(2024, 3, 7)) << "zero: now";
    EXPECT_FALSE(Child<QDateEdit>(dialog, CDelayedLogSettings::StartDate)->isEnabled());
    EXPECT_TRUE(Child<QDateEdit>(dialog, CDelayedLogSettings::StartDate)->calendarPopup());

    // 02:30 on the day clocks spring forward, and a Sunday (Qt's day 7).
    dialog.ScheduleSet(LogSchedule{true, At(3, 31, 2, 30), false, At(3, 8, 18, 0)});
    EXPECT_TRUE(Child<QTimeEdit>(dialog, CDelayedLogSettings::StartTime)->isEnabled());
    EXPECT_FALSE(Child<QTimeEdit>(dialog, CDelayedLogSettings::StopTime)->isEnabled());
    Child<QCheckBox>(dialog, CDelayedLogSettings::StopCheck)->click();
    EXPECT_TRUE(Child<QTimeEdit>(dialog, CDelayedLogSettings::StopTime)->isEnabled());
    // Only the date changes, so the stop time stays at 18:00 and the result is 1 April, 18:00.
    Child<QDateEdit>(dialog, CDelayedLogSettings::StopDate)->setDate(QDate(2024, 4, 1));
    const LogSchedule schedule = dialog.ScheduleGet();
    EXPECT_TRUE(schedule.startSet);
    EXPECT_TRUE(schedule.stopSet);
    // Where clocks jump from 2:00 to 3:00 that night, 02:30 does not exist, and a conversion
    // through local time could shift it. Reading date and time separately keeps it as entered.
    EXPECT_EQ(schedule.start.hour, 2);
    EXPECT_EQ(schedule.start.minute, 30);
    // The schedule counts Sunday as 0 where Qt counts it as 7; Monday is 1 in both, as the stop
    // date shows.
    EXPECT_EQ(schedule.start.dayOfWeek, 0);
    EXPECT_EQ(schedule.stop, At(4, 1, 18, 0));
    EXPECT_EQ(schedule.stop.dayOfWeek, 1);
    EXPECT_EQ(schedule.stop.millisecond, 0);
    LogClockSet(previous);
}

} // namespace
