#include "HAL/StandInUse.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace Orvik::HAL {

namespace {

std::mutex useLock;                         // guards use
std::map<const void*, std::string> use;     // device -> stand-in library
std::atomic<std::uint64_t> changes{1};      // moves after each change of use

} // namespace

void StandInUseSet(const void* device, const std::string& path)
{
    std::lock_guard lock(useLock);
    if (path.empty()) {
        if (use.erase(device) == 0) return;
    } else {
        auto [entry, added] = use.try_emplace(device, path);
        if (!added && entry->second == path) return;
        entry->second = path;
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
        for (const auto& [device, path] : use)
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::string StandInStatusText(const std::string& path)
{
    return "Stand-in library " + path + ": it simulates the converter without hardware.\r\n";
}

} // namespace Orvik::HAL
