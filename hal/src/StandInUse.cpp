#include "HAL/StandInUse.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace Orvik::HAL {

namespace {

std::mutex useLock;                       // guards use
std::map<const void*, StandInDevice> use; // device -> its stand-in
std::atomic<std::uint64_t> changes{1};    // moves after each change of use

} // namespace

void StandInUseSet(const void* device, StandInDevice standIn)
{
    // Order is removed before the comparison below: {3, 1} and {1, 3} are stored alike.
    std::sort(standIn.inputs.begin(), standIn.inputs.end());
    std::lock_guard lock(useLock);
    if (standIn.path.empty()) {
        if (use.erase(device) == 0) return;
    } else {
        // try_emplace copies standIn here, so it is still whole for the comparison and the move.
        auto [entry, added] = use.try_emplace(device, standIn);
        if (!added && entry->second == standIn) return;
        entry->second = std::move(standIn);
    }
    changes.fetch_add(1, std::memory_order_release);
}

std::uint64_t StandInUseChangesGet()
{
    return changes.load(std::memory_order_acquire);
}

std::vector<std::string> StandInsInUseGet()
{
    std::vector<std::string> paths;
    {
        std::lock_guard lock(useLock);
        for (const auto& [device, standIn] : use)
            paths.push_back(standIn.path);
    }
    std::sort(paths.begin(), paths.end());
    // unique drops only neighbours, so this relies on the sort above.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<StandInDevice> StandInsOfInputsGet(const std::set<std::uint16_t>& inputs)
{
    std::vector<StandInDevice> devices;
    {
        std::lock_guard lock(useLock);
        for (const auto& [device, standIn] : use)
            if (std::any_of(standIn.inputs.begin(), standIn.inputs.end(),
                            [&inputs](std::uint16_t id) { return inputs.count(id) != 0; }))
                devices.push_back(standIn);
    }
    // The map runs in order of device address, which can differ between runs; sorting makes the
    // result repeatable.
    std::sort(devices.begin(), devices.end(), [](const StandInDevice& a, const StandInDevice& b) {
        return std::tie(a.id, a.path, a.alias) < std::tie(b.id, b.path, b.alias);
    });
    return devices;
}

std::string StandInStatusText(const std::string& path)
{
    return "Stand-in library " + path + ": it simulates the converter without hardware.\r\n";
}

} // namespace Orvik::HAL
