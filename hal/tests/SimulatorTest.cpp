/*
 * Tests the simulated device from its stored settings to the values it produces. Settings travel
 * as a 24-byte image inside a configuration block, which Configure reads and ExportSettings
 * writes. The static value and wait functions are tested directly with a seeded random source,
 * while the acquisition passes are observed through the status lines they send from another
 * thread. The settings dialog is driven without a window, by a recording host whose handler fills
 * in the fields and answers OK or Cancel.
 */
#include "HAL/Implementation/Simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "HAL/Config.h"
#include "HAL/Implementation/SimulatorDialog.h"
#include "HAL/RecordingHost.h"

namespace {

using namespace Orvik::HAL;
using Implementation::CRandom;
using Implementation::CSimulator;
using Implementation::CSimulatorDialog;
using Implementation::SimulatorSettings;
namespace Unit = Orvik::Unit;

// Copies the image into the vector of char that a configuration block holds as its parameters.
std::vector<char> Image(const SimulatorSettings& settings)
{
    const auto image = settings.ImageGet();
    return std::vector<char>(image.begin(), image.end());
}

Config::CManager Block(const std::vector<char>& parameters)
{
    // The 3 reappears in the alias "Hardware 3" after Configure. Input 1 is the channel that the
    // wandering test reads.
    Config::CManager block(3);
    block.analogInputs[1] = {0, 0, 0.0, 0.0};
    block.parameters = parameters;
    return block;
}

// Collects "status" lines.
class CStatus : public xstl::unary_cmd<void, const std::string&> {
public:
    void operator()(const std::string& text) override
    {
        // Lines arrive on the acquisition thread while the test thread waits or reads, so the lock
        // covers the append.
        std::lock_guard lock(mutex);
        lines.push_back(text);
        changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so lines that came earlier count too. After 30
        // seconds without enough lines the result is false, which fails a test instead of hanging
        // it.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() >= count; });
    }
    // The acquisition thread may add lines meanwhile: read a copy.
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex; // guards lines
    std::condition_variable changed;
    std::vector<std::string> lines;
};

} // namespace

TEST(Simulator, SettingsImageLayout)
{
    SimulatorSettings settings;
    const auto image = settings.ImageGet();
    // Two 8-byte doubles, one flag byte, three padding bytes and a 4-byte period make 24.
    static_assert(SimulatorSettings::Size == 24);
    // 280.0 and 340.0 as little-endian doubles, randomize 1, padding 0, period 400.
    const std::uint8_t expected[24] = {0, 0,    0,    0,    0, 0x80, 0x71, 0x40, 0,    0,    0, 0,
                                       0, 0x40, 0x75, 0x40, 1, 0,    0,    0,    0x90, 0x01, 0, 0};
    EXPECT_TRUE(std::equal(image.begin(), image.end(), expected));
    // FromImage gives an optional, so this comparison also fails when the image is refused.
    EXPECT_EQ(SimulatorSettings::FromImage(Image(settings)), settings);
    EXPECT_FALSE(SimulatorSettings::FromImage(std::vector<char>(23)).has_value());
    // Twice the right length is refused as well: the size must match exactly, and surplus bytes
    // are not ignored.
    EXPECT_FALSE(SimulatorSettings::FromImage(std::vector<char>(48)).has_value());
}

TEST(Simulator, ConfigureTakesA24ByteBlockAndKeepsSettingsOtherwise)
{
    CSimulator simulator;
    const SimulatorSettings chosen{10.0, 20.0, false, 0};
    simulator.Configure(Block(Image(chosen)));
    EXPECT_EQ(simulator.SettingsGet(), chosen);
    EXPECT_EQ(simulator.AliasProperty::get(), "Hardware 3");

    // A block of another size keeps what the device had (here from its dialog).
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    host->DialogHandlerSet([](Host::ISettingsDialog& dialog) {
        // FieldsSet returns a failure or nothing, so the negation answers OK when the fields were
        // accepted. The order is period, randomize, low, high, which gives the settings {1.0, 2.0,
        // false, 9} expected below.
        return !dynamic_cast<CSimulatorDialog&>(dialog).FieldsSet({"9", false, "1", "2"});
    });
    // No parameters at all, one byte too few, one too many, and two images' worth.
    for (std::size_t size : {0, 23, 25, 48}) {
        SCOPED_TRACE(size);
        CSimulator other;
        other.EditSettings();
        // The filler bytes are not zero, so any part of them taken as settings would differ from
        // the values set in the dialog.
        other.Configure(Block(std::vector<char>(size, '\x7f')));
        EXPECT_EQ(other.SettingsGet(), (SimulatorSettings{1.0, 2.0, false, 9}));
    }
}

TEST(Simulator, ExportReplacesTheImage)
{
    CSimulator simulator;
    simulator.Configure(Block(Image({1.0, 2.0, false, 7})));
    Config::CManager block = Block(Image({1.0, 2.0, false, 7}));
    simulator.ExportSettings(block);
    // Exporting twice must not append: the block already held an image and its size has to stay
    // 24.
    simulator.ExportSettings(block);
    ASSERT_EQ(block.parameters.size(), SimulatorSettings::Size);
    // A block stored this way configures the next device the same.
    CSimulator next;
    next.Configure(block);
    EXPECT_EQ(next.SettingsGet(), simulator.SettingsGet());
}

TEST(Simulator, FirstValueRanges)
{
    CRandom random(7);
    const SimulatorSettings defaults;
    for (int i = 0; i < 2000; ++i) {
        const double kelvin = CSimulator::FirstValueGet(defaults, Unit::Kelvin, random);
        // The span of 60 between 280 and 340 adds whole steps of 0 to 59, so 340 itself is not
        // reached.
        EXPECT_TRUE(kelvin >= 280.0 && kelvin <= 339.0 && kelvin == std::trunc(kelvin)) << kelvin;
        const double mv = CSimulator::FirstValueGet(defaults, Unit::Millivolts, random);
        // Voltages ignore the low and high settings and lie around zero.
        EXPECT_TRUE(mv >= -5000.0 && mv <= 4999.0) << mv;
        const double volts = CSimulator::FirstValueGet(defaults, Unit::Volts, random);
        // The same range as for millivolts, divided by 1000; the small allowance covers rounding.
        EXPECT_TRUE(volts >= -5.0 && volts <= 4.999 + 1e-9) << volts;
        const double percent = CSimulator::FirstValueGet(defaults, Unit::Percent, random);
        // Percent is the value relative to the high end: 280 / 340 gives about 82.4 and 339 / 340
        // about 99.7.
        EXPECT_TRUE(percent >= 280.0 / 3.4 - 1e-9 && percent <= 339.0 / 3.4 + 1e-9) << percent;
    }
    struct Case {
        SimulatorSettings settings;
        Unit::Type units;
        double value;
    };
    // Each of these leaves no whole step to add, so the result is exactly the low end whatever the
    // random source gives.
    const Case fixed[] = {
        {{300.0, 300.0, true, 400}, Unit::Kelvin, 300.0},    // low = high
        {{300.0, 300.5, true, 400}, Unit::Kelvin, 300.0},    // span below 1
        {{350.0, 300.0, true, 400}, Unit::Kelvin, 350.0},    // low above high
        {{5.0, 0.0, true, 400}, Unit::Percent, 5.0},         // high 0: no division
        {{0.0, std::nan(""), true, 400}, Unit::Kelvin, 0.0}, // not a number: no span
    };
    for (const Case& c : fixed)
        EXPECT_EQ(CSimulator::FirstValueGet(c.settings, c.units, random), c.value);
    // A huge range does not overflow.
    const double wide = CSimulator::FirstValueGet({0.0, 1e300, true, 400}, Unit::Kelvin, random);
    EXPECT_TRUE(wide >= 0.0 && wide <= 32767.0);
}

TEST(Simulator, ValuesWanderSlowlyFromTheLastOne)
{
    CRandom random(11);
    for (int i = 0; i < 2000; ++i) {
        const double next = CSimulator::NextValueGet(300.0, random);
        // A step from 300 goes down by at most 0.045 and up by at most 0.0441; the two limits
        // differ slightly.
        EXPECT_GE(next, 300.0 - 300.0 * 0.00015 - 1e-9);
        EXPECT_LE(next, 300.0 + 300.0 * 0.000147 + 1e-9);
    }

    CSimulator simulator;
    simulator.RandomSeed(1);
    // With low equal to high the first value is 300 exactly, whatever the seed.
    simulator.Configure(Block(Image({300.0, 300.0, false, 1000})));
    double value = 0.0;
    Plintho::System::Time::CTime time;
    simulator.GetValue(1, Unit::Kelvin, value, time);
    EXPECT_EQ(value, 300.0);
    EXPECT_NE(time.year, 0);
    // Later calls walk from the last value whatever the units.
    simulator.GetValue(1, Unit::Millivolts, value, time);
    // One step moves 300 by at most 0.045, within the 0.05 allowed. A fresh first value in
    // millivolts could lie anywhere from -5000 to 4999.
    EXPECT_NEAR(value, 300.0, 0.05);
}

TEST(Simulator, SameSeedSameValues)
{
    CRandom first(42);
    CRandom second(42);
    for (int i = 0; i < 100; ++i) {
        const auto value = first.Next();
        EXPECT_EQ(value, second.Next());
        EXPECT_TRUE(value >= 0 && value <= CRandom::Maximum);
    }
}

TEST(Simulator, WaitLengths)
{
    CRandom random(3);
    // Without randomize the wait is the period itself. With it the wait is drawn from below the
    // period, and a period of 0 gives 0 in both modes.
    EXPECT_EQ(CSimulator::WaitGet({280.0, 340.0, false, 400}, random), 400u);
    EXPECT_EQ(CSimulator::WaitGet({280.0, 340.0, true, 0}, random), 0u);
    EXPECT_EQ(CSimulator::WaitGet({280.0, 340.0, false, 0}, random), 0u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(CSimulator::WaitGet({280.0, 340.0, true, 400}, random), 400u);
}

TEST(Simulator, PassesReportTheirWaitAndStopEndsALongOne)
{
    CStatus status;
    auto simulator = std::make_unique<CSimulator>();
    // Attached before Configure, so that the line of the first pass is not missed. The observer is
    // declared before the simulator and therefore outlives it.
    simulator->attach(Device::Aspect::Status, &status);
    simulator->Configure(Block(Image({280.0, 340.0, false, 4000000})));
    ASSERT_TRUE(status.WaitFor(1));
    // The first pass already waits by the block's settings.
    EXPECT_EQ(status.Lines()[0], "Simulated acquisition waiting 4000000 milliseconds...\r\n");
    // The pass is in a wait of 4000 seconds, over an hour. Destroying the simulator must cut that
    // short, and running it on another thread lets the test put a limit on it.
    auto stopped = std::async(std::launch::async, [&] { simulator.reset(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(Simulator, PeriodZeroPassesWithoutWaiting)
{
    CStatus status;
    CSimulator simulator;
    simulator.attach(Device::Aspect::Status, &status);
    simulator.Configure(Block(Image({280.0, 340.0, true, 0})));
    // Five lines show that passes keep following each other, not just that a first one ran.
    ASSERT_TRUE(status.WaitFor(5));
    // The loop runs over a copy, which stays unchanged while the acquisition thread goes on adding
    // lines.
    for (const std::string& line : status.Lines())
        EXPECT_EQ(line, "Simulated acquisition waiting 0 milliseconds...\r\n");
    // Passes are still running here, so the observer is taken off before either object is
    // destroyed.
    simulator.detach(Device::Aspect::Status, &status);
}

TEST(Simulator, OutputsIgnoreEveryCommand)
{
    CSimulator simulator;
    simulator.Configure(Block(Image(SimulatorSettings())));
    auto& output = static_cast<Device::IOutput&>(simulator);
    // Channel 99 is not in the block, and neither it nor the extreme value or negative rate may
    // raise an error.
    EXPECT_NO_THROW(output.SetValue(99, Unit::Kelvin, 1e300));
    EXPECT_NO_THROW(output.SetState(99, true));
    EXPECT_NO_THROW(output.SetRate(99, -1.0f));
    const std::set<Unit::Type> units{Unit::Kelvin, Unit::Percent, Unit::Volts, Unit::Millivolts};
    EXPECT_EQ(simulator.GetInputUnits(), units);
    EXPECT_EQ(simulator.GetOutputUnits(), units);
    EXPECT_FALSE(simulator.ChangeProperty("Connection", 0));
    EXPECT_EQ(simulator.GetSettingsFile(), "");
}

TEST(Simulator, EditSettingsThroughTheHost)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    CSimulator simulator;
    SimulatorSettings shown{};
    host->DialogHandlerSet([&](Host::ISettingsDialog& dialog) {
        // Casting to a reference throws if the host is handed another kind of dialog, so a mix-up
        // cannot pass unnoticed.
        auto& logic = dynamic_cast<CSimulatorDialog&>(dialog);
        shown = logic.SettingsGet();
        return !logic.FieldsSet({"250", true, "100", "200"});
    });
    simulator.EditSettings();
    EXPECT_EQ(shown, SimulatorSettings());
    EXPECT_EQ(simulator.SettingsGet(), (SimulatorSettings{100.0, 200.0, true, 250}));
    // Checked before the second EditSettings call, so the list holds just one template number.
    EXPECT_EQ(host->Dialogs(), std::vector<std::int32_t>{172});

    host->DialogHandlerSet([](Host::ISettingsDialog& dialog) {
        // The fields are valid and accepted by the dialog object; answering false is what keeps
        // them from reaching the simulator.
        dynamic_cast<CSimulatorDialog&>(dialog).FieldsSet({"1", false, "1", "2"});
        return false; // Cancel
    });
    simulator.EditSettings();
    EXPECT_EQ(simulator.SettingsGet(), (SimulatorSettings{100.0, 200.0, true, 250}));
}

TEST(SimulatorDialog, StartsAtZeroAndShowsTheSettings)
{
    CSimulatorDialog dialog;
    EXPECT_EQ(dialog.SettingsGet(), (SimulatorSettings{0.0, 0.0, false, 0}));
    dialog.SettingsSet({280.0, 340.5, true, 400});
    const auto fields = dialog.FieldsGet();
    EXPECT_EQ(fields.period, "400");
    EXPECT_TRUE(fields.randomize);
    // Whole numbers are shown without a decimal point or trailing zeros.
    EXPECT_EQ(fields.low, "280");
    EXPECT_EQ(fields.high, "340.5");
}

TEST(SimulatorDialog, RangeChecksInExchangeOrder)
{
    struct Case {
        CSimulatorDialog::Fields fields;
        std::optional<CSimulatorDialog::Control> refused;
    };
    // Fields are period, randomize, low, high. The period runs from 0 to 4000000 in whole numbers
    // and the ends from 0 to 400, limits included; surrounding spaces and a plus sign are
    // accepted.
    const Case cases[] = {
        {{"0", false, "0", "400"}, std::nullopt},
        {{"4000000", true, " 12.5 ", "+3"}, std::nullopt},
        {{"4000001", false, "0", "0"}, CSimulatorDialog::Period},
        {{"-1", false, "0", "0"}, CSimulatorDialog::Period},
        {{"1.5", false, "0", "0"}, CSimulatorDialog::Period},
        {{"", false, "0", "0"}, CSimulatorDialog::Period},
        {{"10", false, "400.01", "0"}, CSimulatorDialog::Low},
        {{"10", false, "-0.5", "0"}, CSimulatorDialog::Low},
        {{"10", false, "abc", "0"}, CSimulatorDialog::Low},
        {{"10", false, "nan", "0"}, CSimulatorDialog::Low},
        {{"10", false, "5", "1e3"}, CSimulatorDialog::High},
        {{"10", false, "5", "3,5"}, CSimulatorDialog::High},
        // The low end is checked before the period, the period before the high end.
        {{"x", false, "x", "x"}, CSimulatorDialog::Low},
        {{"x", false, "1", "x"}, CSimulatorDialog::Period},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.period + "|" + c.fields.low + "|" + c.fields.high);
        CSimulatorDialog dialog;
        // These differ from the zeros a new dialog starts with, so a refusal that reset the values
        // would show.
        dialog.SettingsSet({1.0, 2.0, false, 3});
        const auto failure = dialog.FieldsSet(c.fields);
        // Stops the test on a mismatch, so that the expected control is read below only when there
        // is one.
        ASSERT_EQ(failure.has_value(), c.refused.has_value());
        if (failure) {
            EXPECT_EQ(failure->control, *c.refused);
            EXPECT_FALSE(failure->message.empty());
            EXPECT_EQ(dialog.SettingsGet(), (SimulatorSettings{1.0, 2.0, false, 3})); // nothing changed
        }
    }
    CSimulatorDialog dialog;
    ASSERT_FALSE(dialog.FieldsSet({"4000000", true, " 12.5 ", "+3"}));
    EXPECT_EQ(dialog.SettingsGet(), (SimulatorSettings{12.5, 3.0, true, 4000000}));
}
