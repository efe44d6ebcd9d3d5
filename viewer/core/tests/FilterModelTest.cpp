/*
 * Tests the filter model without a database. ScanOf makes up the scan of a log, a CDbFilterModel
 * is built from it and from profile defaults, and the tests set its public fields or click its
 * rows. Prepare then either returns the text of a refusal, or returns nothing and fills the
 * FilterPlan, which the tests compare value by value.
 */
#include <bit>

#include <gtest/gtest.h>

#include "Viewer/FilterModel.h"
#include "Viewer/Units.h"

namespace {

namespace V = Orvik::Quorvane::Viewer;
using Orvik::Quorvane::Database::LogTime;

// Gives each input as many columns as infoType has bits set, starting at column 3: with infoType
// 9, four inputs lie at columns 3, 5, 7 and 9. IDs count from 1, and the scan claims ten rows over
// two days.
V::ScanResult ScanOf(const std::vector<std::int32_t>& units, std::uint32_t infoType = 1)
{
    V::ScanResult scan;
    scan.total = 10;
    scan.first = LogTime{2024, 1, 1, 12, 0, 0};
    scan.last = LogTime{2024, 1, 3, 12, 0, 0};
    scan.infoType = infoType;
    std::int32_t column = 3;
    for (std::size_t k = 0; k < units.size(); ++k) {
        scan.inputs.push_back({static_cast<std::int32_t>(k + 1), "i" + std::to_string(k), units[k], column});
        column += std::popcount(infoType);
    }
    return scan;
}

// Gives "-" for an index outside the list, so a case can expect no selection without reading past
// the end.
std::string Selected(const std::vector<std::string>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : "-";
}

// One temperature input brings all four temperature units into the Y list, while Ohms or Volts
// need an input of their own and Boolean is not listed. Without profile values the unit with the
// most inputs is selected: two Rankine inputs win over one Celsius.
TEST(FilterModelTest, AxisListsFollowTheLogsUnitsAndTheProfile)
{
    using L = std::vector<std::string>;
    struct Case {
        std::vector<std::int32_t> units;
        V::FilterDefaults defaults;
        L y, y2;
        std::string ySelected, y2Selected;
    };
    const L temps = {"Celsius", "Fahrenheit", "Kelvin", "Rankine"};
    const Case cases[] = {
        // Kelvin and Fahrenheit tie: Kelvin comes first; no other unit: Y2 None.
        {{V::Fahrenheit, V::Kelvin}, {}, temps, {"None"}, "Kelvin", "None"},
        {{V::Rankine, V::Rankine, V::Celsius, V::Ohms, V::Volts, V::Volts},
         {},
         {"Celsius", "Fahrenheit", "Kelvin", "Rankine", "Ohms", "Volts"},
         {"Ohms", "Volts", "None"},
         "Rankine",
         "Volts"},
        // Profile values in the lists win; one outside the unit table is absent.
        {{V::Celsius, V::Ohms},
         {1, V::Fahrenheit, V::NoUnit},
         {"Celsius", "Fahrenheit", "Kelvin", "Rankine", "Ohms"},
         {"Ohms", "None"},
         "Fahrenheit",
         "None"},
        {{V::Celsius, V::Ohms},
         {1, 42, 42},
         {"Celsius", "Fahrenheit", "Kelvin", "Rankine", "Ohms"},
         {"Ohms", "None"},
         "Celsius",
         "Ohms"},
        // The preferred other unit not in the list: no Y2 selection.
        {{V::Celsius, V::Boolean, V::Ohms, V::Boolean},
         {},
         {"Celsius", "Fahrenheit", "Kelvin", "Rankine", "Ohms"},
         {"Ohms", "None"},
         "Celsius",
         "-"},
        // Percent and Boolean tie: Percent; no temperatures: no Y2, profile not read.
        {{V::Percent, V::Boolean, V::MilliAmps},
         {1, V::MilliAmps, std::nullopt},
         {"Percent", "MilliAmps"},
         {},
         "Percent",
         "-"},
        {{V::Boolean}, {}, {}, {}, "-", "-"},
        {{}, {}, {}, {}, "-", "-"},
    };
    for (const Case& c : cases) {
        const V::CDbFilterModel model("/x/log.qvd", ScanOf(c.units), c.defaults, false);
        EXPECT_EQ(model.yList, c.y);
        EXPECT_EQ(model.y2List, c.y2);
        EXPECT_EQ(Selected(model.yList, model.yIndex), c.ySelected);
        EXPECT_EQ(Selected(model.y2List, model.y2Index), c.y2Selected);
    }
    // The first default is the X choice and shows up as xIndex; the caption has the file name
    // without its folder.
    const V::CDbFilterModel model("/x/log.qvd", ScanOf({V::Celsius}), {5, {}, {}}, true);
    EXPECT_EQ(model.xIndex, 5);
    EXPECT_EQ(model.CaptionGet(), "Database Filter - log.qvd");
    EXPECT_EQ(model.TotalText(), "10");
}

TEST(FilterModelTest, OkRefusesWithTheTexts)
{
    V::FilterPlan plan;
    V::CDbFilterModel boolean("/x.qvd", ScanOf({V::Boolean}), {}, false);
    EXPECT_EQ(boolean.Prepare(plan), "Please select Y-axis units.");

    V::CDbFilterModel model("/x.qvd", ScanOf({V::Celsius, V::Ohms}), {}, false);
    // The scan holds ten rows, so N may run from 1 to 10: 0 and 11 miss by one, and 10 is accepted
    // below.
    for (const char* n : {"0", "11", "-1"}) {
        model.nText = n;
        EXPECT_EQ(model.Prepare(plan), "Invalid Filter number. Please Re-enter") << n;
    }
    model.nText = "x";
    EXPECT_EQ(model.Prepare(plan), "Please enter an integer.");
    model.nText = "10";
    EXPECT_EQ(model.Prepare(plan), std::nullopt);

    model.HeaderClick(); // every row unchecked
    EXPECT_EQ(model.Prepare(plan), "Please select some inputs");
    // Checks the rows again, so that the empty statistics alone cause the next refusal.
    model.HeaderClick();
    model.statistics = {};
    EXPECT_EQ(model.Prepare(plan), "Please select some inputs");

    // Y2 "Ohms" wants an Ohms input; Y Celsius wants a temperature.
    V::CDbFilterModel mismatch("/x.qvd", ScanOf({V::Celsius, V::Ohms}), {1, V::Celsius, V::Ohms}, false);
    // Unchecks the Ohms row, which leaves Y2 without an input. The click is taken back before row
    // 0 goes, so each refusal concerns one axis.
    mismatch.RowClick(1);
    EXPECT_EQ(mismatch.Prepare(plan), "Input units and Axis Units do not match up");
    mismatch.RowClick(1);
    mismatch.RowClick(0);
    EXPECT_EQ(mismatch.Prepare(plan), "Input units and Axis Units do not match up");
}

TEST(FilterModelTest, SelectionAxesAndUnits)
{
    // Kelvin on a Celsius axis, Volts on MilliVolts (Y2), Percent unplotted, None with Y2 None.
    V::CDbFilterModel model("/x.qvd", ScanOf({V::Kelvin, V::Volts, V::Percent, V::Celsius}, 1 | 8),
                            {1, V::Celsius, V::MilliVolts}, false);
    ASSERT_EQ(Selected(model.y2List, model.y2Index), "Percent"); // no MilliVolts input; Percent ties Volts
    model.y2Index = 0;                                           // "Volts"
    V::FilterPlan plan;
    ASSERT_EQ(model.Prepare(plan), std::nullopt);
    // The selected list has an entry for each of the four inputs, but the flags run over the
    // series: three selected inputs times two statistics give six, so the Volts pair sits at 2 and
    // 3.
    EXPECT_EQ(plan.data.selected, (std::vector<std::int32_t>{1, 1, 0, 1}));
    EXPECT_EQ(plan.data.seriesCount, 6);
    EXPECT_EQ(plan.data.yFlags, (std::vector<std::int32_t>{1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(plan.data.y2Flags, (std::vector<std::int32_t>{0, 0, 1, 1, 0, 0}));
    // The chart data carries the unit shown on the axis, whereas the request keeps the log's own
    // Kelvin beside the Celsius to convert to.
    EXPECT_EQ(plan.data.inputs[0].unit, V::Celsius);
    EXPECT_EQ(plan.data.statisticsMinusOne, 1);
    ASSERT_EQ(plan.request.inputs.size(), 3u);
    EXPECT_EQ(plan.request.inputs[0].place.units, V::Kelvin);
    EXPECT_EQ(plan.request.inputs[0].place.dataColumn, 3);
    EXPECT_EQ(plan.request.inputs[0].axisUnit, V::Celsius);
    EXPECT_EQ(plan.request.mask, 9u);

    V::CDbFilterModel none("/x.qvd", ScanOf({V::Celsius, V::NoUnit}), {}, false);
    ASSERT_EQ(Selected(none.y2List, none.y2Index), "None");
    // The same plan is filled again, so Prepare must replace the old lists, not append. The input
    // without a unit counts as selected though neither axis flags it.
    ASSERT_EQ(none.Prepare(plan), std::nullopt);
    EXPECT_EQ(plan.data.selected, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(plan.data.yFlags, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(plan.data.y2Flags, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(plan.data.y2Unit, V::NoUnit);
}

TEST(FilterModelTest, DatesOnlyNarrowTheRange)
{
    using namespace std::chrono;
    V::CDbFilterModel model("/x.qvd", ScanOf({V::Celsius}), {}, true);
    EXPECT_EQ(model.StartGet(), (LogTime{2024, 1, 1, 12, 0, 0}));
    EXPECT_EQ(model.EndGet(), (LogTime{2024, 1, 3, 12, 0, 0}));
    model.startDate = year(2023) / 12 / 1; // earlier: no effect
    model.endDate = year(2024) / 1 / 2;    // earlier: narrows
    model.endTime = hours(8);
    EXPECT_EQ(model.StartGet(), (LogTime{2024, 1, 1, 12, 0, 0}));
    EXPECT_EQ(model.EndGet(), (LogTime{2024, 1, 2, 8, 0, 0}));
    // Only the date changes; the time of day stays the first row's 12:00.
    model.startDate = year(2024) / 1 / 2;
    EXPECT_EQ(model.StartGet(), (LogTime{2024, 1, 2, 12, 0, 0}));
    EXPECT_TRUE(model.rounding);
    EXPECT_EQ(model.RoundingCaption(), "Round");

    V::ScanResult gaps = ScanOf({V::Celsius});
    gaps.gaps = true;
    // Built with true like the model above, yet gaps in the log turn rounding off and lock it.
    const V::CDbFilterModel gapped("/x.qvd", gaps, {}, true);
    EXPECT_EQ(gapped.RoundingCaption(), "Gaps Present");
    EXPECT_FALSE(gapped.rounding);
    EXPECT_FALSE(gapped.RoundingEnabled());
}

} // namespace
