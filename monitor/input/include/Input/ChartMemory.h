// The chart memory budget all input monitors share: half of the machine's
// physical memory, of which each open monitor's chart history takes its
// MemoryShare. One object for the whole program, touched only on the user
// interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace Orvik::Quorvane::Input {

class CChartMemory {
public:
    /// Bytes of physical memory of the machine.
    using PhysicalMemory = std::function<std::uint64_t()>;

    /// The most one chart's history may take: MemoryShare is an i32 word.
    static constexpr std::int64_t ShareMost = std::numeric_limits<std::int32_t>::max();

    explicit CChartMemory(PhysicalMemory physical = SystemPhysicalMemory);

    /// The program's object.
    static CChartMemory& Program();
    /// sysconf's page count times page size; 0 when it cannot tell.
    static std::uint64_t SystemPhysicalMemory();

    /// A monitor document was made: counted, and the budget set to half of
    /// the physical memory when it is still 0.
    void MonitorConstructed();
    /// A monitor document went: uncounted, its share back in the free part.
    void MonitorDestroyed(std::int32_t share);
    /// A loaded document's share, clamped to 0..ShareMost, taken from the
    /// free part; the clamped share is what the document keeps and returns.
    std::int32_t ShareLoaded(std::int32_t share);

    std::int64_t ChartMemoryTotal = 0;
    std::int64_t ChartMemoryFree = 0;
    std::int32_t InputMonitorCount = 0;

private:
    PhysicalMemory _physical;
};

} // namespace Orvik::Quorvane::Input
