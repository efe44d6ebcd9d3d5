// The wizard's logic: the lines it finds, what it refuses, the summary.
#include <cmath>
#include <functional>
#include <string>

#include "CalibrationFixture.h"

namespace {

using namespace caltest;
using Orvik::Quorvane::Calibration::CCommentStore;
using Orvik::Quorvane::Calibration::CWizard;

// These tests call the wizard's logic directly, without a window. Inputs are checked, the points
// are begun with GatherBegin and acquired one by one, and the resulting line is applied to the
// inputs. Each checking step answers with a text, which is empty when the step is allowed and
// holds the refusal otherwise. The comments are declared before the wizard built on them, so they
// outlive it.
struct WizardRun {
    CCommentStore comments;
    std::unique_ptr<CWizard> wizard;

    // The reference is good until the next Start or the end of this object. The caller keeps the
    // list of inputs alive for the whole run.
    CWizard& Start(const Inputs& all, Unit::Type units)
    {
        wizard = std::make_unique<CWizard>(all, units, comments, FixedTime);
        return *wizard;
    }
};

// A calibration is the line slope * reading + offset, worked out in kelvin for temperatures and in
// percent for humidity, whatever units the reference was typed in.
TEST(Wizard, FindsTheLineAndTheNextConversionUsesIt)
{
    struct Case {
        const char* what;
        // A function and not a list, so that each case gets new inputs that carry no calibration
        // yet.
        std::function<Inputs()> inputs; // the calibrated input first, then a reference if any
        Unit::Type units;
        int mode;
        std::vector<double> typed;
        std::vector<double> after; // values fed to the input before each point (kelvin, %, or mV)
        double slope, offset;
        double fed;  // the reading fed after the calibration (kelvin or %)
        double next; // the value it then shows
    };
    // The references are 100 K apart and the readings 372 - 273 = 99 K. The offset is then 273.15
    // - 273 * 100 / 99, about -2.61, which takes a reading of 372 to 373.15.
    const double twoPointSlope = 100.0 / 99.0;
    const Case cases[] = {
        {"one point typed in °C",
         [] { return Inputs{Kelvin(1, "Oven", 273.05)}; },
         Unit::Celsius,
         CWizard::OnePoint,
         {0.0},
         {},
         1.0,
         0.1,
         273.05,
         273.15},
        {"one point typed in °F",
         [] { return Inputs{Kelvin(1, "Oven", 273.05)}; },
         Unit::Fahrenheit,
         CWizard::OnePoint,
         {32.0},
         {},
         1.0,
         0.1,
         273.05,
         273.15},
        {"two points typed in °C",
         [] { return Inputs{Kelvin(1, "Oven", 273.0)}; },
         Unit::Celsius,
         CWizard::TwoPoint,
         {0.0, 100.0},
         {273.0, 372.0},
         twoPointSlope,
         273.15 - twoPointSlope * 273.0,
         372.0,
         373.15},
        {"one point against a reference input",
         [] {
             // The reference input decides here and the typed 0 is not used: 300.0 - 299.5 gives
             // the offset 0.5.
             return Inputs{Kelvin(1, "Oven", 299.5), Kelvin(2, "Ref", 300.0)};
         },
         Unit::Kelvin,
         CWizard::OnePoint,
         {0.0},
         {},
         1.0,
         0.5,
         299.5,
         300.0},
        {"humidity",
         [] { return Inputs{Humidity(4, "Damp", 48.0)}; },
         Unit::Celsius,
         CWizard::OnePoint,
         {50.0},
         {},
         1.0,
         2.0,
         48.0,
         50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardRun run;
        const Inputs all = c.inputs();
        CWizard& wizard = run.Start(all, c.units);
        // The mode sets the number of points, which the loop below reads from the wizard.
        wizard.ModeSet(c.mode);
        ASSERT_EQ(wizard.InputCheck(all[0]), "");
        // The reference is named by its ID, and input 2 is the one the reference case brings
        // along.
        if (all.size() > 1) wizard.ReferenceChoose(2);
        ASSERT_EQ(wizard.SelectNextCheck(), "");
        wizard.GatherBegin();
        for (int k = 0; k < wizard.points; ++k) {
            // One-point cases feed nothing and use the reading the input was made with. For two
            // points the new reading has to be in place before Acquire takes it.
            if (!c.after.empty()) InputTest::Feed(*all[0], Unit::Kelvin, c.after[k], k + 2);
            ASSERT_EQ(wizard.Acquire(k, c.typed[k]), "");
        }
        // Asked after the last point, because it compares the points with each other.
        ASSERT_EQ(wizard.GatherNextCheck(), "");
        ASSERT_TRUE(wizard.CalibrationsApply());
        EXPECT_NEAR(Slope(*all[0]), c.slope, 1e-12);
        EXPECT_NEAR(Offset(*all[0]), c.offset, 1e-9);
        // A new calibration shows from the next conversion.
        const Unit::Type held = all[0]->UnitSupported(Unit::Percent) ? Unit::Percent : Unit::Kelvin;
        InputTest::Feed(*all[0], held, c.fed, 9);
        // The raw reading that was off before now shows the reference: 273.05 + 0.1 is 273.15 in
        // the first case.
        EXPECT_NEAR(all[0]->Get(held).first, c.next, 1e-9);
    }
}

// A difference converts by the factor 5/9 alone: 9 °F apart is 5 °C apart. Treated as a
// temperature, 9 °F would be about -12.8 °C, and the offset would be far off.
TEST(Wizard, DifferentialValuesAreDifferences)
{
    for (Unit::Type units : {Unit::Celsius, Unit::Fahrenheit}) {
        WizardRun run;
        auto differential = Differential(7, "Diff", 4.5);
        const Inputs all{differential};
        CWizard& wizard = run.Start(all, units);
        ASSERT_EQ(wizard.InputCheck(all[0]), "");
        wizard.GatherBegin();
        // Taken before the calibration is applied. The converted value is only close to 4.5, so
        // the expected offset is worked out from this reading and not from the number given above.
        const double reading = differential->Get(Unit::UserUncalibrated).first;
        ASSERT_NEAR(reading, 4.5, 0.01);
        ASSERT_EQ(wizard.Acquire(0, units == Unit::Celsius ? 5.0 : 9.0), "");
        ASSERT_TRUE(wizard.CalibrationsApply());
        EXPECT_EQ(Slope(*differential), 1.0);
        EXPECT_NEAR(Offset(*differential), 5.0 - reading, 1e-12);
        // The summary repeats the reference as it was typed, 9 in the °F run, although both runs
        // find the same line.
        EXPECT_NE(wizard.SummaryGet().find(units == Unit::Celsius ? "\r\n1: 5\r\n" : "\r\n1: 9\r\n"),
                  std::string::npos);
    }
}

// Each step returns the refusal of its last call, and no refusal may leave a calibration on an
// input. The results of the calls before it are not looked at.
TEST(Wizard, RefusalsChangeNothing)
{
    struct Case {
        const char* what;
        std::function<std::string(CWizard&, const Inputs&)> step;
        std::string refusal;
    };
    const Case cases[] = {
        {"equal readings",
         [](CWizard& w, const Inputs& all) {
             w.ModeSet(CWizard::TwoPoint);
             w.InputCheck(all[0]);
             w.GatherBegin();
             w.Acquire(0, 0.0);
             w.Acquire(1, 100.0);
             return w.GatherNextCheck();
         },
         "Input \"Oven\" reads the same at both points."},
        {"equal references",
         [](CWizard& w, const Inputs& all) {
             w.ModeSet(CWizard::TwoPoint);
             w.InputCheck(all[0]);
             w.GatherBegin();
             w.Acquire(0, 10.0);
             // The new reading makes the two points differ, so that the equal references alone are
             // the reason for the refusal.
             InputTest::Feed(*all[0], Unit::Kelvin, 280.0, 3);
             w.Acquire(1, 10.0);
             return w.GatherNextCheck();
         },
         "Both reference values are the same."},
        {"humidity with a thermocouple, at its check",
         [](CWizard& w, const Inputs& all) {
             // Checking the humidity input first leaves percent as the only unit, which the
             // temperature input then cannot read.
             w.InputCheck(all[1]);
             return w.InputCheck(all[0]);
         },
         "That input can't be used because it's units aren't compatible with the currently selected ones"},
        {"a voltmeter", [](CWizard& w, const Inputs& all) { return w.InputCheck(all[2]); },
         "That input can't be used because it's units aren't compatible with the currently selected ones"},
        {"differential with a thermocouple",
         [](CWizard& w, const Inputs& all) {
             w.InputCheck(all[0]);
             // Both inputs read temperature units, so the conflict between them is found when
             // leaving the page.
             w.InputCheck(all[3]);
             return w.SelectNextCheck();
         },
         "It is not possible to calibrate differential and\nother temperature inputs at the same time."},
        {"a differential against a temperature reference",
         [](CWizard& w, const Inputs& all) {
             w.InputCheck(all[3]);
             // Input 1 is an ordinary temperature input. The rule holds for the reference too, not
             // just for the inputs to be calibrated.
             w.ReferenceChoose(1);
             return w.SelectNextCheck();
         },
         "It is not possible to calibrate differential and\nother temperature inputs at the same time."},
        {"no reading yet",
         [](CWizard& w, const Inputs& all) {
             // This input was made without a reading, so there is nothing to acquire.
             w.InputCheck(all[4]);
             w.GatherBegin();
             return w.Acquire(0, 0.0);
         },
         "Readings aren't available from some of the inputs. Try to acquire again when they are."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardRun run;
        // The steps pick their inputs by position in this list, so its order must not change
        // without them.
        const Inputs all{Kelvin(1, "Oven", 273.0), Humidity(4, "Damp", 48.0), Voltmeter(3, "Volts"),
                         Differential(7, "Diff", 4.5), Make<Impl::CSolidState>(8, "Silent")};
        CWizard& wizard = run.Start(all, Unit::Celsius);
        EXPECT_EQ(c.step(wizard, all), c.refusal);
        // Looks at all five inputs and not just those the step used.
        for (const InputHandle& input : all)
            EXPECT_EQ(input->UserCalibrationGet(), InputTest::Identity());
        // Equal readings give the slope 100 / 0, and applying must refuse it even if the caller
        // ignores the check before. Equal references would give a finite slope of 0, so this is
        // asked for the one case alone.
        if (c.refusal == "Input \"Oven\" reads the same at both points.") {
            EXPECT_FALSE(wizard.CalibrationsApply()) << "a line that is not finite";
        }
    }
}

TEST(Wizard, UnitsFollowTheChosenInputs)
{
    WizardRun run;
    const Inputs all{Kelvin(1, "Oven", 273.0), Humidity(4, "Damp", 48.0)};
    CWizard& wizard = run.Start(all, Unit::Fahrenheit);
    // With nothing chosen, the set is everything that at least one input can show: the temperature
    // units and percent.
    const std::set<Unit::Type> start{Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Percent, Unit::Rankine};
    EXPECT_EQ(wizard.compatibleUnits, start);
    ASSERT_EQ(wizard.InputCheck(all[1]), "");
    EXPECT_EQ(wizard.compatibleUnits, std::set<Unit::Type>{Unit::Percent});
    // The old unit is no longer in the set, so the wizard moves to one that is.
    EXPECT_EQ(wizard.units, Unit::Percent);
    // Taking the input out opens the set again in full, so a choice can be undone.
    wizard.InputUncheck(all[1]);
    EXPECT_EQ(wizard.compatibleUnits, start);
    // Percent leaves the set with this tick, and the units go back to the Fahrenheit given at the
    // start.
    ASSERT_EQ(wizard.InputCheck(all[0]), "");
    wizard.UnitsChoose(Unit::Percent); // not compatible: ignored
    EXPECT_EQ(wizard.units, Unit::Fahrenheit) << "units leaving the set become the default units";
}

// The whole text is compared, line ends included, so a change to any wording of the summary has to
// be made here as well.
TEST(Wizard, SummaryOfAOnePointManualRun)
{
    WizardRun run;
    const Inputs all{Kelvin(1, "Oven", 273.05)};
    CWizard& wizard = run.Start(all, Unit::Celsius);
    ASSERT_EQ(wizard.InputCheck(all[0]), "");
    wizard.GatherBegin();
    ASSERT_EQ(wizard.Acquire(0, 0.0), "");
    // The reading 273.05 K appears as -0.1 in Celsius and the reference as the plain 0 that was
    // typed.
    EXPECT_EQ(wizard.SummaryGet(), "Calibration Type: Single Point Calibration.\r\n\r\n"
                                   "The following Inputs are to be calibrated: [alias, id]\r\n\r\n"
                                   "---|  [\"Oven\",1]\r\n   |\r\n   |-- Point 1 was -0.1\r\n\r\n\r\n"
                                   "Reference to be used: Manual value(s) [Celsius] = \r\n1: 0\r\n\r\n"
                                   "The selected inputs will now be calibrated\r\n"
                                   "to read the reference values at those temperatures.\r\n"
                                   "Press Finish to complete...");
    // The mode changes after a point was acquired, and the summary follows the mode: no readings
    // or references remain in it, but the input chosen before is still listed, now as alias:id.
    wizard.ModeSet(CWizard::LoadFile);
    // The summary only prints this path, so no such file has to exist.
    wizard.calibrationFile = "/x/a.cal";
    EXPECT_EQ(wizard.SummaryGet(), "Calibration Type: Load User Calibration.\r\n\r\n\r\n"
                                   "Calibration file to use:\r\n/x/a.cal\r\n"
                                   "The following inputs will be restored:\r\nOven:1\r\n\r\n\r\n"
                                   "Press Finish to complete...");
}

} // namespace
