/*
 * Keeps the memory budget that all input monitors' charts share: the first monitor sets it to half
 * the physical memory, and each monitor's share is taken from the free part when loaded and
 * returned when destroyed.
 */
#include "Input/ChartMemory.h"

#include <algorithm>
#include <unistd.h>

namespace Orvik::Quorvane::Input {

CChartMemory::CChartMemory(PhysicalMemory physical) : _physical(std::move(physical)) {}

CChartMemory& CChartMemory::Program()
{
    static CChartMemory memory;
    return memory;
}

std::uint64_t CChartMemory::SystemPhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

void CChartMemory::MonitorConstructed()
{
    ++InputMonitorCount;
    // A total of 0, from a failed query, is asked for again by the next monitor.
    if (ChartMemoryTotal != 0) return;
    const std::uint64_t half = (_physical ? _physical() : 0) / 2;
    ChartMemoryTotal = static_cast<std::int64_t>(
        std::min<std::uint64_t>(half, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    ChartMemoryFree = ChartMemoryTotal;
}

void CChartMemory::MonitorDestroyed(std::int32_t share)
{
    --InputMonitorCount;
    // Clamped exactly as in ShareLoaded, so a negative share neither takes nor returns anything.
    ChartMemoryFree += std::clamp<std::int64_t>(share, 0, ShareMost);
}

std::int32_t CChartMemory::ShareLoaded(std::int32_t share)
{
    const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(share, 0, ShareMost));
    ChartMemoryFree -= clamped;
    return clamped;
}

} // namespace Orvik::Quorvane::Input
