// The messages the program sends its own main window (the hardware layer's
// are in HAL/HostServices.h). Each carries copies of its values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "HAL/HostServices.h"
#include "io/AIO.h"
#include "io/Unit.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane {

/// 0x468, posted by an input monitor's unit bar: the unit chosen.
struct UnitMessage {
    static constexpr std::uint32_t Code = 0x468;
    Unit::Type units = Unit::Celsius;
};

/// 0x46a, sent after an alias edit and by the workspace's load.
struct AliasMessage {
    static constexpr std::uint32_t Code = 0x46a;
    std::uint16_t id = 0;
    std::string alias;
};

/// 0x46b, posted by the real-time report: an input whose value changed. The
/// handle keeps the input alive until the message is handled.
struct ValueMessage {
    static constexpr std::uint32_t Code = 0x46b;
    xstl::handle<IO::AIO> input;
};

/// 0x407: answered with 1 and otherwise ignored.
struct ReservedMessage {
    static constexpr std::uint32_t Code = 0x407;
};

using ProgramMessage = std::variant<UnitMessage, AliasMessage, ValueMessage, ReservedMessage>;

} // namespace Orvik::Quorvane
