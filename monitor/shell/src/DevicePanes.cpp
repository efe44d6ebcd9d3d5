#include "Shell/DevicePanes.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "HAL/StandInUse.h"

namespace Orvik::Quorvane {

namespace {

// How long a reported interval counts.
CDevicePanes::Clock::duration Counts(float seconds)
{
    // An interval counts for twice its length, but at least CountsLeast: with a smaller minimum,
    // 10 seconds reported at time 0 still outweigh 2 seconds reported at time 5, and drop out at
    // time 20.
    const auto twice = std::chrono::duration_cast<CDevicePanes::Clock::duration>(
        std::chrono::duration<double>(2.0 * static_cast<double>(seconds)));
    return std::max<CDevicePanes::Clock::duration>(CDevicePanes::CountsLeast, twice);
}

} // namespace

HAL::Host::Message CDevicePanes::Report(const HAL::Host::Message& message, Clock::time_point now)
{
    if (const auto* mode = std::get_if<HAL::Host::SimulationStateMessage>(&message)) {
        if (!mode->standIn.empty()) return message;
        const std::vector<std::string> standIns = HAL::StandInsInUseGet();
        if (standIns.empty()) return message;
        return HAL::Host::SimulationStateMessage{false, standIns.front()};
    }
    const auto* interval = std::get_if<HAL::Host::ScanIntervalMessage>(&message);
    if (interval == nullptr) return message;
    _intervals.emplace_back(now, interval->seconds);
    std::erase_if(_intervals, [now](const auto& entry) { return now - entry.first >= Counts(entry.second); });
    float longest = interval->seconds;
    for (const auto& entry : _intervals)
        longest = std::max(longest, entry.second);
    return HAL::Host::ScanIntervalMessage{longest};
}

} // namespace Orvik::Quorvane
