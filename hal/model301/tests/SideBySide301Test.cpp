// Model 301 objects side by side on the one library of the process: each
// names its own USB device number in every call, and the library keeps one
// converter per number, so each object steps and reads only its own
// converter's channel and multiplexer.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include "Fixture301.h"

namespace {

using namespace Model301Test;

/// One count of the converter, in millivolts.
constexpr double Count = 10000.0 / 16777216.0;

using Converter = qvtest::TObservedDevice<CConverter301>;

TEST_F(Fixture301, FourConvertersEachReadTheirOwnChannel)
{
    constexpr int Converters = 4;
    constexpr int Passes = 15;
    const std::array<double, Converters> inputs{1.5, -2.25, 3.0, 4.75};
    for (int k = 0; k < Converters; ++k)
        lib.Input(k, 3, inputs[k]);
    std::atomic<int> wrong{0};
    std::array<std::unique_ptr<Converter>, Converters> converters;
    for (int k = 0; k < Converters; ++k) {
        converters[k] = std::make_unique<Converter>();
        // Channel k, sub-channels 2 and 3, on USB device k + 1.
        AD301Settings settings = FastSettings();
        settings.Set(A::DeviceNumber, static_cast<std::uint16_t>(k + 1));
        const auto channel = static_cast<std::uint16_t>(k);
        converters[k]->passes.ActionSet([&, k](int, Orvik::HAL::Device::IDevice& device) {
            const auto [unnamed, unnamedStored] = ValueOf(device, 1);
            const auto [named, namedStored] = ValueOf(device, 2);
            if (!unnamedStored || std::abs(unnamed - (1.0 + k + 2 / 16.0)) > 2 * Count) ++wrong;
            if (!namedStored || std::abs(named - inputs[k]) > 2 * Count) ++wrong;
        });
        converters[k]->device->Configure(Block({{channel, 2}, {channel, 3}}, settings));
    }
    for (auto& converter : converters)
        ASSERT_TRUE(converter->More(Passes));
    for (auto& converter : converters) {
        converter->passes.ActionSet(nullptr);
        // Every probe of every cycle delivered its readings.
        EXPECT_EQ(converter->status.Count("restarting the scan"), 0u);
        EXPECT_EQ(converter->status.Count("Signing on"), 1u);
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
