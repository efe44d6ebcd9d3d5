// The value types the device bases keep their channels in.
#pragma once

#include <compare>
#include <cstdint>
#include <map>

#include "Plintho/System/Time.h"

namespace Orvik::HAL::Implementation {

/// A physical input position, ordered by channel, then subchannel.
struct ChannelKey {
    std::uint16_t channel = 0;
    std::uint16_t subchannel = 0;
    auto operator<=>(const ChannelKey&) const = default;
};

/// Where a channel id lives and whether it is a digital channel.
struct ChannelEntry {
    std::uint16_t channel = 0;
    std::uint16_t subchannel = 0;
    bool digital = false;
};

/// The latest raw value of a position, in the device's working units, and
/// when it was taken.
struct Reading {
    double value = 0.0;
    Plintho::System::Time::CTime time;
};

/// The active flag of every configured position.
using Channels = std::map<ChannelKey, bool>;
/// Per-position parameters of the configuration block.
using ChannelValues = std::map<ChannelKey, double>;

} // namespace Orvik::HAL::Implementation
