#include "Plintho/Process/DescriptorLimit.h"

#include <atomic>
#include <limits>

#include <sys/resource.h>

#include "Plintho/Network/Descriptors.h"

namespace Plintho::Process {

namespace {

/// No soft limit kept yet.
constexpr std::uint64_t NoneKept = std::numeric_limits<std::uint64_t>::max();

// The soft limit before the first raise, for the programs the process starts:
// set once by the first raise, read from any thread. This library is static
// and linked into programs only, so a process holds one.
std::atomic<std::uint64_t> limitAtStart{NoneKept};

} // namespace

std::uint64_t DescriptorLimitRaise()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Kept before the raise; a later raise keeps the first value.
        std::uint64_t none = NoneKept;
        limitAtStart.compare_exchange_strong(none, limit.rlim_cur);
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    return Network::Descriptors::LimitGet();
}

std::uint64_t DescriptorLimitAtStartGet()
{
    // The limit first, the record after: the first raise records the limit
    // before it raises it, so a raise that comes between the two reads is
    // either not in the limit read or already in the record.
    const std::uint64_t now = Network::Descriptors::LimitGet();
    const std::uint64_t kept = limitAtStart.load();
    return kept != NoneKept ? kept : now;
}

} // namespace Plintho::Process
