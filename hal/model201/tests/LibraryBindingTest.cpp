// Two model 201 objects on the one library of the process: the library holds
// the blocks of whichever object pointed it at them last, so each object
// points it at its own again before using it, and the one it holds lets go
// of it when destroyed. Without that the survivor's next use would read and
// write the freed blocks of the other.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConverterFixture.h"
#include "HAL/Model201/AD201Dialog.h"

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

INSTANTIATE_TEST_SUITE_P(DestroyedObject, LibraryBindingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Second") : std::string("First");
                         });

} // namespace
