// Model 401 objects side by side on the one library of the process: each
// hands the library a block of its own, and the library keeps one converter
// per block, so each object gets the rows of its own scan ranges.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include "Fixture401.h"

namespace {

using namespace Model401Test;

using Converter = qvtest::TObservedDevice<CConverter401>;

TEST_F(Fixture401, FourConvertersEachReadTheirOwnChannels)
{
    constexpr int Converters = 4;
    constexpr int Passes = 25;
    Address("10.0.0.2");
    for (int k = 0; k < Converters; ++k) {
        lib.Input(0, k, 0.1 * (k + 1), 0.0);
        lib.Input(1, k, -0.2 * (k + 1), 0.0);
    }
    std::atomic<int> wrong{0};
    std::array<std::unique_ptr<Converter>, Converters> converters;
    for (int k = 0; k < Converters; ++k) {
        converters[k] = std::make_unique<Converter>();
        converters[k]->passes.ActionSet([&, k](int, Orvik::HAL::Device::IDevice& device) {
            const auto [first, firstStored] = ValueOf(device, 1, Orvik::Unit::Volts);
            const auto [second, secondStored] = ValueOf(device, 2, Orvik::Unit::Volts);
            // A pass may come before the converter's first row.
            if (!firstStored && !secondStored) return;
            if (std::abs(first - 0.1 * (k + 1)) > 1e-12) ++wrong;
            if (std::abs(second + 0.2 * (k + 1)) > 1e-12) ++wrong;
        });
        // Sub-channel k of both A/D channels: each converter scans its own
        // ranges, k..k.
        const auto subchannel = static_cast<std::uint16_t>(k);
        converters[k]->device->Configure(Block({{0, subchannel}, {1, subchannel}}));
    }
    for (auto& converter : converters)
        ASSERT_TRUE(converter->More(Passes));
    for (int k = 0; k < Converters; ++k) {
        converters[k]->passes.ActionSet(nullptr);
        EXPECT_EQ(converters[k]->status.Count("Signing on"), 1u);
        EXPECT_TRUE(ValueOf(*converters[k]->device, 1).second) << "converter " << k << " read rows";
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
