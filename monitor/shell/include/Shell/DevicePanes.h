// Which reports of the hardware devices the device-status panes show. A
// report does not say which device sent it, and an instrument may have
// several devices reporting in turn; shown as they come, the panes would
// jump between the devices' states at every scan. The rule:
//
// - Scan interval: every scanning device reports its interval once a scan.
//   The pane shows the longest interval reported lately, an interval
//   counting until twice its own time (at least CountsLeast) has passed
//   without it being reported again: the time in which every input of the
//   instrument has a new value. Devices scanning in turn leave it steady; a
//   device that stops drops out of it.
// - Mode and connection: a device reports them once when it is configured,
//   signs on or falls back to simulation, never once a scan; the panes show
//   the mode and connection of the device that reported last, as reported.
//   But while any device of the process runs on one of our stand-in
//   libraries, the mode is that stand-in's, whichever device reported last:
//   a vendor's library or a simulation beside it never hides it.
//
// User-interface thread only.
#pragma once

#include <chrono>
#include <deque>
#include <utility>

#include "HAL/HostServices.h"

namespace Orvik::Quorvane {

class CDevicePanes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds CountsLeast{3000};

    /// A device's report at `now`: the message to show, a scan interval
    /// replaced by the longest one counting.
    HAL::Host::Message Report(const HAL::Host::Message& message, Clock::time_point now);

private:
    std::deque<std::pair<Clock::time_point, float>> _intervals; // reports that still count, oldest first
};

} // namespace Orvik::Quorvane
