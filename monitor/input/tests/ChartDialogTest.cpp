// The axis dialogs' logic and the chart bar's two buttons: the memory budget,
// the optimisation, the percent shown, OK and Cancel.
#include "Input/ChartDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeChartDocument.h"
#include "Input/ChartBarActions.h"
#include "Input/YAxisSettingsDlg.h"

namespace {

using namespace Orvik::Quorvane::Input;
using InputTest::FakeChartDocument;

// MemoryShare is 32 bits wide, so no budget may exceed this. Held in 64 bits to compare directly
// with the budgets.
constexpr std::int64_t ShareMost = std::numeric_limits<std::int32_t>::max();

// Sets the three fields directly and passes a memory query that returns 0, so the results do not
// depend on the machine running the test.
CChartMemory Memory(std::int64_t total, std::int64_t free, std::int32_t monitors)
{
    CChartMemory memory([] { return 0; });
    memory.ChartMemoryTotal = total;
    memory.ChartMemoryFree = free;
    memory.InputMonitorCount = monitors;
    return memory;
}

// At 2 % for each other monitor, 59 others would claim 118 % of the total, so the last case falls
// back to the minimum: 10 readings of 8 bytes, 80 in all.
TEST(ChartDialog, BudgetLeavesRoomForFurtherMonitors)
{
    struct Case {
        std::int32_t monitors;
        std::int64_t total, free;
        std::int32_t share;
        std::int64_t budget;
    };
    const Case cases[] = {
        {1, 1000000, 1000000, 0, 980000},          // 98 %
        {3, 1000000, 1000000, 0, 960000},          // 96 %
        {2, 1000000, 1000000, 0, 980000},          // 2 % for the one other
        {1, 1000000, 500000, 100000, 600000},      // free plus this chart's share is less
        {1, 64ll << 30, 64ll << 30, 0, ShareMost}, // one chart's share is an i32
        {60, 1000000, 1000000, 0, 80},             // nothing left: 10 readings of 1 series
    };
    for (const Case& c : cases) {
        // Asking for a budget can raise total and free, as the next test shows, so each case
        // starts from its own memory object.
        CChartMemory memory = Memory(c.total, c.free, c.monitors);
        ChartSettings s;
        s.MemoryShare = c.share;
        CChartDialog dialog(s, memory);
        EXPECT_EQ(dialog.BudgetGet(), c.budget) << c.monitors << " monitors, free " << c.free;
    }
}

TEST(ChartDialog, NoBudgetBecomesTenReadingsAddedToTotalAndFree)
{
    CChartMemory memory = Memory(0, 0, 1);
    ChartSettings s;
    s.SeriesCount = 4;
    CChartDialog dialog(s, memory);
    // 10 readings of 4 series at 8 bytes a value: 10 * 4 * 8 = 320. Total and free grow by the
    // same amount, so the minimum is also covered by the program-wide account.
    EXPECT_EQ(dialog.BudgetGet(), 320);
    EXPECT_EQ(memory.ChartMemoryTotal, 320);
    EXPECT_EQ(memory.ChartMemoryFree, 320);
}

TEST(ChartDialog, OptimisationFitsThePlotWidthAndTheScanInterval)
{
    CChartMemory memory = Memory(1ll << 30, 1ll << 30, 1);
    ChartSettings s; // 1 s scans shown in minutes, 1 scan a pixel, 500 pixels
    // The dialog keeps a reference to the settings, so its results are read straight from s.
    CChartDialog dialog(s, memory);
    dialog.OptimizeAutomatic(true);
    EXPECT_EQ(s.Decimals, 2);
    // 500 pixels of one 1 s scan each are 500 s, or 8.333 minutes, rounded to the two decimals
    // chosen above. The rounded value is what is stored, so it equals the text the controls show.
    EXPECT_EQ(s.Page, 8.33f);
    EXPECT_EQ(s.TickSpacing, 0.8f);
    EXPECT_EQ(s.Duration, 300.0f);
    EXPECT_EQ(s.UpdateInterval, static_cast<float>(1.0 / 60.0));
    // 300 minutes at one reading a second. At 8 bytes each that is 144000 bytes, far below the
    // budget here, so the duration is not shortened.
    EXPECT_EQ(s.PointCount(), 18000);
    const auto controls = dialog.ControlsGet();
    EXPECT_EQ(controls.page, "8.33");
    EXPECT_EQ(controls.tick, "0.8");
    EXPECT_EQ(controls.decimals, "2");

    ChartSettings off;
    off.ScrollEnabled = 0;
    // Copied before the dialog sees the record, since the dialog edits it in place.
    const ChartSettings untouched = off;
    CChartDialog unused(off, memory);
    unused.OptimizeAutomatic(false);
    EXPECT_EQ(off, untouched) << "a false flag does nothing";
    // Works on the same record, which the call with false has left at its starting values.
    CChartDialog still(off, memory);
    still.OptimizeAutomatic(true);
    EXPECT_EQ(off.Duration, off.Page) << "without scrolling the history is one page";

    // A small budget shortens the history to what it holds.
    CChartMemory tight = Memory(10000, 10000, 1);
    ChartSettings small;
    CChartDialog fitted(small, tight);
    fitted.OptimizeAutomatic(true);
    // The budget is 98 % of 10000, or 9800 bytes, which holds 1225 readings of 8 bytes. The
    // default 300 minutes would need 18000.
    EXPECT_LE(small.PointCount() * small.BytesPerReading(), fitted.BudgetGet());
    EXPECT_GT(small.PointCount(), 0);

    // However narrow the plot, a page and a tick spacing above 0.
    for (const std::int32_t width : {1, 20, 99}) {
        // One pixel is a single 1 s scan, about 0.017 minutes. A tenth of that is 0.00 at two
        // decimals, so plain rounding could leave a tick spacing of zero.
        ChartSettings narrow;
        narrow.PlotWidth = width;
        CChartDialog optimiser(narrow, memory);
        optimiser.OptimizeAutomatic(true);
        EXPECT_GT(narrow.Page, 0.0f) << width;
        EXPECT_GT(narrow.TickSpacing, 0.0f) << width;
        EXPECT_LE(narrow.TickSpacing, narrow.Page) << width;
    }
}

TEST(ChartDialog, PercentOfTheBudgetTheSettingsUse)
{
    struct Case {
        std::int32_t series;
        const char* text;
        int progress;
    };
    // 300 minutes of 1 s scans: 18000 readings.
    for (const Case& c : {Case{4, "57 %", 57}, Case{8, ">100 %", 100}}) {
        CChartMemory memory = Memory(1000000, 1000000, 1);
        ChartSettings s;
        s.SeriesCount = c.series;
        CChartDialog dialog(s, memory);
        const auto display = dialog.DisplayGet();
        EXPECT_EQ(display.percentText, c.text) << c.series << " series";
        EXPECT_EQ(display.progress, c.progress);
        // 2.5 pages are shown as the whole number 2.
        EXPECT_EQ(display.pagesText, "2"); // 300 / 120
        EXPECT_EQ(display.unitLabel, "Minute(s)");
    }
    // The optimisation button shows the figure, also above 100.
    CChartMemory memory = Memory(1000, 1000, 1);
    ChartSettings s;
    CChartDialog dialog(s, memory);
    dialog.OptimizeClicked();
    EXPECT_TRUE(dialog.DisplayGet().hardwareLimitEnabled);
    EXPECT_NE(dialog.DisplayGet().percentText, ">100 %");
}

TEST(ChartDialog, OkMovesTheShareOnceAndCancelChangesNothing)
{
    CChartMemory memory = Memory(1000000, 1000000, 1);
    FakeChartDocument document;
    document.settings.SeriesCount = 2;
    int runs = 0;
    // Stands in for a user who presses OK without editing. Ok returns a failure or nothing, so an
    // empty result is turned into true for the caller.
    const auto ok = [&](CChartDialog& dialog) {
        ++runs;
        return !dialog.Ok(dialog.ControlsGet()).has_value();
    };
    ASSERT_TRUE(XAxisSettingsEdit(document, memory, ok));
    EXPECT_EQ(document.notifications, 1);
    const std::int64_t afterOnce = memory.ChartMemoryFree;
    // The chart's share is taken out of free, so the two still add up to the original amount.
    EXPECT_EQ(afterOnce + document.settings.MemoryShare, 1000000);
    EXPECT_GT(document.settings.MemoryShare, 0);
    EXPECT_LE(document.settings.MemoryShare, 980000);
    // The settings have not changed, so the second OK must end with the same share. Taking it
    // without first returning the old one would lower free twice.
    ASSERT_TRUE(XAxisSettingsEdit(document, memory, ok));
    EXPECT_EQ(memory.ChartMemoryFree, afterOnce) << "the old share comes back first";

    const ChartSettings before = document.settings;
    const int stores = document.stores;
    // A callback that returns false plays Cancel. Settings, store count and free memory are
    // compared with the values from before both cancelled edits.
    EXPECT_FALSE(XAxisSettingsEdit(document, memory, [](CChartDialog&) { return false; }));
    EXPECT_FALSE(YAxisSettingsEdit(document, [](CYAxisSettingsDlg&) { return false; }));
    EXPECT_EQ(document.settings, before);
    EXPECT_EQ(document.stores, stores);
    EXPECT_EQ(memory.ChartMemoryFree, afterOnce);
    EXPECT_FALSE(document.yDecimals.has_value()) << "Cancel writes no profile value";
    EXPECT_FALSE(document.pending);
}

TEST(ChartDialog, HandlersKeepTheIntervalBetweenHardwareAndMemory)
{
    CChartMemory memory = Memory(1000000, 1000000, 1);
    ChartSettings s;
    s.SeriesCount = 4;
    s.PlotWidth = 100000; // the plot width does not bound the interval here
    CChartDialog dialog(s, memory);
    auto controls = dialog.ControlsGet();

    // Seconds: the same 300 now need 300 readings, far within the budget.
    controls.unit = "Second(s)";
    // An empty result means the choice was accepted. 300 readings of 4 series take 9600 bytes of
    // the 980000 available, so the scan interval is the limit.
    ASSERT_FALSE(dialog.UnitChosen(controls));
    EXPECT_EQ(s.TimeUnit, 0);
    EXPECT_TRUE(dialog.DisplayGet().hardwareLimitEnabled);

    // Days: 300 days of 1 s scans need far more than the budget, so the
    // interval is what memory allows.
    controls = dialog.ControlsGet();
    controls.unit = "Day(s)";
    ASSERT_FALSE(dialog.UnitChosen(controls));
    EXPECT_TRUE(dialog.DisplayGet().memoryUsedEnabled);
    EXPECT_FALSE(dialog.DisplayGet().hardwareLimitEnabled);
    // 300 days hold 25920000 scans of 1 s, but 980000 bytes hold only 30625 readings of 32 bytes.
    // The interval therefore has to stretch to roughly 846 s.
    EXPECT_GE(dialog.UpdateIntervalGet(), dialog.MemoryIntervalGet());
    EXPECT_EQ(dialog.DisplayGet().percentText, ">100 %");

    struct Refusal {
        const char* name;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*spoil)(CChartDialog::Controls&);
        CChartDialog::Control control;
        const char* message;
    };
    const Refusal refusals[] = {
        {"scans 6", [](auto& c) { c.scansPerPixel = "6"; }, CChartDialog::ScansPerPixel,
         "Please enter an integer between 1 and 5."},
        {"scans x", [](auto& c) { c.scansPerPixel = "x"; }, CChartDialog::ScansPerPixel,
         "Please enter an integer between 1 and 5."},
        {"duration 0", [](auto& c) { c.duration = "0"; }, CChartDialog::Duration,
         "Please enter a number greater than 0."},
        {"page 1,5", [](auto& c) { c.page = "1,5"; }, CChartDialog::Page, "Please enter a number greater than 0."},
        {"decimals 11", [](auto& c) { c.decimals = "11"; }, CChartDialog::DecimalPlaces,
         "Please enter an integer between 0 and 10."},
    };
    for (const Refusal& r : refusals) {
        const ChartSettings before = s;
        // Starts from valid controls each time, so the one spoiled field is the only possible
        // cause of the refusal. The "1,5" case shows that a number followed by other text is
        // refused, not read as 1.
        auto bad = dialog.ControlsGet();
        r.spoil(bad);
        const auto refused = dialog.Ok(bad);
        ASSERT_TRUE(refused) << r.name;
        EXPECT_EQ(refused->control, r.control) << r.name;
        EXPECT_EQ(refused->message, r.message) << r.name;
        EXPECT_EQ(s, before) << r.name << ": a refusal changes nothing";
    }
}

TEST(ChartDialog, ARepairedRecordGivesIntervalsAboveZeroAndCountsInRange)
{
    ChartSettings s;
    s.TimeUnit = 7;
    s.UpdateInterval = std::numeric_limits<float>::quiet_NaN();
    s.ScanInterval = 0.0f;
    s.PlotWidth = 0;
    // Has to run before the dialog uses the record: the unknown unit, NaN interval, zero scan
    // interval and zero width would otherwise enter its divisions. They become 1, 0.1, 1 and 500.
    s.Validate();
    CChartMemory memory = Memory(64ll << 30, 64ll << 30, 1);
    CChartDialog dialog(s, memory);
    EXPECT_GT(dialog.UpdateIntervalGet(), 0.0);
    dialog.OptimizeAutomatic(true);
    EXPECT_GT(s.UpdateInterval, 0.0f);
    EXPECT_GE(s.Decimals, 0);
    EXPECT_GE(s.PointCount(), 1);
    EXPECT_GE(dialog.MemoryPercentGet(), 0);
    // 98 % of 64 GiB is far above what a 32-bit share can hold, so the cap applies. Without it the
    // share stored by Ok could turn negative.
    EXPECT_LE(dialog.BudgetGet(), ShareMost);
    ASSERT_FALSE(dialog.Ok(dialog.ControlsGet()));
    EXPECT_GE(s.MemoryShare, 0);
    EXPECT_GT(s.UpdateIntervalTime(), Plintho::System::Time::CRelativeTime());

    // Scans of a microsecond over days: every derived integer still fits.
    ChartSettings extreme;
    // A page of 500 such scans is 500 microseconds, about 5.8e-9 days, which pushes the decimals
    // towards their limit of 10. The huge duration does the same for the reading count, which must
    // be bounded before it becomes an integer.
    extreme.ScanInterval = 1.0e-6f;
    extreme.TimeUnit = 3;
    extreme.Duration = 3.0e38f;
    CChartDialog far(extreme, memory);
    far.OptimizeAutomatic(true);
    EXPECT_LE(extreme.Decimals, kDecimalsMost);
    EXPECT_GE(extreme.PointCount(), 1);
    ASSERT_FALSE(far.Ok(far.ControlsGet()));
    EXPECT_LE(static_cast<std::int64_t>(extreme.MemoryShare), far.BudgetGet());
}

TEST(YAxisSettingsDlg, OkValidatesSwapsAndStores)
{
    ChartSettings s;
    CYAxisSettingsDlg dialog(s);
    auto controls = dialog.ControlsGet();
    EXPECT_TRUE(controls.autoScale);
    // While auto scale is on, the limits are not open for editing, although the controls still
    // carry their stored values.
    EXPECT_FALSE(CYAxisSettingsDlg::LimitsEnabled(controls.autoScale));
    EXPECT_EQ(controls.maximum, "30");

    controls.autoScale = false;
    controls.minimum = "50";
    controls.maximum = "10";
    controls.decimals = "3";
    ASSERT_FALSE(dialog.Ok(controls));
    EXPECT_EQ(s.YMinimum, 10.0f);
    EXPECT_EQ(s.YMaximum, 50.0f);
    EXPECT_EQ(s.YAutoScale, 0);
    EXPECT_EQ(s.YDecimals, 3);

    const ChartSettings stored = s;
    // The decimals text is still the valid "3", so the equal limits are the only reason to refuse.
    controls.minimum = "12.5";
    controls.maximum = "12.5";
    const auto equal = dialog.Ok(controls);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->message, "Please enter distinct Min and Max Y Axis values");
    controls.minimum = "0";
    controls.decimals = "11";
    const auto decimals = dialog.Ok(controls);
    ASSERT_TRUE(decimals);
    EXPECT_EQ(decimals->control, CYAxisSettingsDlg::DecimalPlaces);
    EXPECT_EQ(decimals->message, "Please enter an integer between 0 and 10.");
    // Made valid again because Ok checks the decimals first and would otherwise never reach the
    // maximum. 1e39 parses as a double but exceeds the 3.4e38 bound.
    controls.decimals = "2";
    controls.maximum = "1e39";
    EXPECT_TRUE(dialog.Ok(controls)) << "beyond a float";
    EXPECT_EQ(s, stored) << "refusals store nothing";
}

TEST(YAxisSettingsDlg, ChartBarTakesDecimalsFromTheProfileAndMarksThemPending)
{
    FakeChartDocument document;
    document.yDecimals = 4;
    // A value no profile here supplies, so a callback that never ran would show up.
    int seen = -1;
    ASSERT_TRUE(YAxisSettingsEdit(document, [&](CYAxisSettingsDlg& dialog) {
        auto controls = dialog.ControlsGet();
        seen = std::stoi(controls.decimals);
        controls.decimals = "1";
        return !dialog.Ok(controls).has_value();
    }));
    // The 4 comes from the document's profile value, not from the settings record. After OK the
    // new value 1 is in both places.
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(document.settings.YDecimals, 1);
    EXPECT_EQ(document.yDecimals, 1);
    EXPECT_TRUE(document.pending);
    EXPECT_EQ(document.notifications, 0) << "stored without notification";
}

} // namespace
