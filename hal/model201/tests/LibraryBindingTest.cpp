// Model 201 objects on the one library of the process: the library holds the
// blocks of whichever object pointed it at them last, so each object points
// it at its own again before using it, keeps it there for a whole run of
// calls (a scan to its last reading), and the one it holds lets go of it when
// destroyed. Without that one object's scan would land in another's blocks,
// and the survivor's next use would read and write the freed blocks of the
// other.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ConverterFixture.h"
#include "HAL/Model201/AD201Dialog.h"
#include "TempPath.h"

namespace {

using namespace Model201Test;
using Orvik::HAL::Implementation::CAD201Dialog;

std::size_t Occurrences(const std::string& text, const std::string& word)
{
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

/// A simulated device with its own passes.
struct Simulated {
    explicit Simulated(const Orvik::HAL::Config::CManager& block) : device(std::make_unique<CConverter201>(true))
    {
        device->RandomSeed(201);
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        device->Configure(block);
    }
    /// Waits for `count` more passes.
    bool More(int count) { return passes.WaitFor(passes.Count() + count); }
    /// Reconfigures (the library is asked for the scan interval again) and
    /// waits until that has run.
    bool Reconfigured()
    {
        device->LoadSettings("");
        // The pass running now may have begun before the request; the one
        // after it has not.
        return More(2);
    }

    CPasses passes;
    std::unique_ptr<CConverter201> device;
};

// true: the object configured second (which the library holds) is destroyed;
// false: the first, after it has taken the library back.
class LibraryBindingTest : public ConverterFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(LibraryBindingTest, SurvivorKeepsScanningOnItsOwnBlocks)
{
    const bool secondGoes = GetParam();
    // Blocks that give different scan intervals, so that a library asked with
    // the wrong one shows; at rates the dialog takes (up to 1024 Hz).
    AD201Settings faster = FastSettings();
    faster.Set(A::ScanRate, 1000.0f);
    AD201Settings slower = faster;
    slower.Set(A::Averaging, 4);
    auto first = std::make_unique<Simulated>(Block({{0, 0}}, faster));
    ASSERT_TRUE(first->More(2));
    auto second = std::make_unique<Simulated>(Block({{0, 0}, {1, 0}}, slower));
    ASSERT_TRUE(second->More(2));
    const double firstInterval = first->device->GetScanInterval();
    const double secondInterval = second->device->GetScanInterval();
    ASSERT_GT(firstInterval, 0.0);
    ASSERT_GT(secondInterval, firstInterval);

    if (!secondGoes) {
        // The first takes the library back; then it is the one let go of.
        ASSERT_TRUE(first->Reconfigured());
        EXPECT_EQ(first->device->GetScanInterval(), firstInterval) << "asked with its own block";
        std::swap(first, second);
    }
    const double survivorInterval = secondGoes ? firstInterval : secondInterval;
    Simulated& survivor = *first;

    lib.CallLogClear();
    second.reset();
    EXPECT_EQ(lib.CallLog(), "SetPtrs") << "the object the library held lets go of it, and only that";

    // The dialog's recalculation and a reconfiguration of the survivor each
    // use the library; it must hold the survivor's blocks again.
    {
        CAD201Dialog dialog(*survivor.device);
        EXPECT_FALSE(dialog.Init());
        EXPECT_EQ(dialog.MinimumGet(), CAD201Dialog::Cut5(survivorInterval));
    }
    ASSERT_TRUE(survivor.Reconfigured());
    EXPECT_EQ(survivor.device->GetScanInterval(), survivorInterval);
    EXPECT_EQ(Occurrences(lib.CallLog(), "SetPtrs"), 2u) << "pointed back once: " << lib.CallLog();

    // Readings go on arriving.
    double value = 0.0;
    Plintho::System::Time::CTime before;
    survivor.device->GetValue(1, Orvik::Unit::Millivolts, value, before);
    ASSERT_TRUE(survivor.More(3));
    Plintho::System::Time::CTime after;
    survivor.device->GetValue(1, Orvik::Unit::Millivolts, value, after);
    EXPECT_FALSE(after == before) << "a newer reading";
    EXPECT_TRUE(survivor.device->SimulationGet());
    EXPECT_EQ(debug.Text().find("Acquisition error"), std::string::npos);
}

/// A real converter with its own passes and "status" lines.
struct Real {
    explicit Real(const Orvik::HAL::Config::CManager& block) : device(std::make_unique<CConverter201>(false))
    {
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        device->attach(Orvik::HAL::Device::Aspect::Status, &status);
        device->Configure(block);
    }
    ~Real() { device.reset(); }
    bool More(int count) { return passes.WaitFor(passes.Count() + count); }

    CPasses passes;
    CStatusLines status;
    std::unique_ptr<CConverter201> device;
};

using SideBySideTest = ConverterFixture;

TEST_F(SideBySideTest, ASimulatedDialogNeverDisturbsARealConvertersScans)
{
    lib.Input(0, 0, 2.25);
    Real real(Block({{0, 0}}));
    Simulated simulated(Block({{1, 0}}));
    ASSERT_TRUE(real.More(2));
    for (int opened = 0; opened < 10; ++opened) {
        CAD201Dialog dialog(*simulated.device);
        EXPECT_FALSE(dialog.Init());
        ASSERT_TRUE(real.More(2));
    }
    EXPECT_EQ(real.status.Count("failure!"), 0u) << lib.CallLog();
    EXPECT_EQ(real.status.Count("Signing on"), 1u) << "signed on once";
    double value = 0.0;
    Plintho::System::Time::CTime time;
    real.device->GetValue(1, Orvik::Unit::Millivolts, value, time);
    EXPECT_EQ(value, 2.25);
}

TEST_F(SideBySideTest, FourRealConvertersEachReadTheirOwnChannel)
{
    constexpr int Count = 4;
    constexpr int Passes = 25;
    const std::array<double, Count> inputs{1.5, 2.25, 3.0, 4.75}; // whole counts of 1/1024 mV
    for (int k = 0; k < Count; ++k)
        lib.Input(k, 3, inputs[k]);
    std::atomic<int> wrong{0};
    std::array<std::unique_ptr<Real>, Count> converters;
    for (int k = 0; k < Count; ++k) {
        // Channel k, sub-channels 2-3: the blocks differ in codes and size.
        converters[k] =
            std::make_unique<Real>(Block({{static_cast<std::uint16_t>(k), 2}, {static_cast<std::uint16_t>(k), 3}}));
        converters[k]->passes.ActionSet([&, k](int, Orvik::HAL::Device::IDevice& device) {
            double value = 0.0;
            Plintho::System::Time::CTime time;
            dynamic_cast<Orvik::HAL::Device::IInput&>(device).GetValue(2, Orvik::Unit::Millivolts, value, time);
            if (value != inputs[k] || time.year == 0) ++wrong;
            dynamic_cast<Orvik::HAL::Device::IInput&>(device).GetValue(1, Orvik::Unit::Millivolts, value, time);
            if (value != 1.0 + k + 2 / 16.0) ++wrong;
        });
    }
    for (auto& converter : converters)
        ASSERT_TRUE(converter->More(Passes));
    for (auto& converter : converters) {
        EXPECT_EQ(converter->status.Count("failure!"), 0u);
        EXPECT_EQ(converter->status.Count("Signing on"), 1u);
        converter->passes.ActionSet(nullptr);
    }
    EXPECT_EQ(wrong.load(), 0);
}

// A real converter's wait for its next scan runs before the library is
// called and without the device lock: the library is not asked for a scan
// that is not due, the device answers meanwhile, and a stop ends the wait.
TEST_F(SideBySideTest, TheWaitForTheNextScanIsOutsideTheLibrary)
{
    const std::string path = TempPath("slow.qvh");
    std::ofstream(path) << "0\n1\n2\n1027\n3000\n";
    lib.Pacing(1);
    Real real(Block({{0, 0}}));
    ASSERT_TRUE(real.More(1));
    real.device->LoadSettings(path);
    for (int i = 0; i < 600 && real.device->GetScanInterval() != 3000.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(real.device->GetScanInterval(), 3000.0);
    lib.CallLogClear();
    // Longer than the stand-in ever sleeps in a scan that is not due yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_LE(Occurrences(lib.CallLog(), "GetOneScan"), 1u) << lib.CallLog();
    double value = 0.0;
    Plintho::System::Time::CTime time;
    real.device->GetValue(1, Orvik::Unit::Millivolts, value, time);
    const auto stopping = std::chrono::steady_clock::now();
    real.device.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, Patience);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(DestroyedObject, LibraryBindingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Second") : std::string("First");
                         });

} // namespace
