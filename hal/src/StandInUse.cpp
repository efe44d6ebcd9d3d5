#include "HAL/StandInUse.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace Orvik::HAL {

namespace {

std::mutex useLock;                         // guards use
std::map<const void*, std::string> use;     // device -> stand-in library

} // namespace

void StandInUseSet(const void* device, const std::string& path)
{
    std::lock_guard lock(useLock);
    if (path.empty())
        use.erase(device);
    else
        use[device] = path;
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
