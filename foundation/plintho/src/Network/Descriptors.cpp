#include "Plintho/Network/Descriptors.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>

namespace Plintho::Network::Descriptors {

namespace {

/// Descriptors looked at one by one when the process's list cannot be read.
constexpr std::uint64_t ScanLimit = 1 << 16;

/// No soft limit kept yet.
constexpr std::uint64_t NoneKept = std::numeric_limits<std::uint64_t>::max();

// The soft limit before the first raise, for the programs the process starts:
// set once by the first LimitRaise that raises, read from any thread.
std::atomic<std::uint64_t> limitAtStart{NoneKept};

std::uint64_t SoftLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur;
}

} // namespace

std::uint64_t LimitRaise()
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
    return SoftLimit();
}

std::uint64_t LimitAtStartGet()
{
    const std::uint64_t kept = limitAtStart.load();
    return kept != NoneKept ? kept : SoftLimit();
}

std::uint64_t OpenCount()
{
    // The list holds the descriptor that reads it too.
    std::error_code error;
    std::uint64_t count = 0;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error))
        ++count;
    if (!error && count > 0) return count - 1;
    count = 0;
    for (std::uint64_t fd = 0; fd < std::min(SoftLimit(), ScanLimit); ++fd)
        count += ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
    return count;
}

Share ShareOf(std::uint64_t limit, std::uint64_t open)
{
    Share share;
    share.free = limit > open ? limit - open : 0;
    // The floor grows with the limit: a low limit still leaves clients a place.
    const std::uint64_t floor = std::min(KeptFloorLimit, limit / 4);
    share.kept = std::min(share.free, std::max(floor, share.free / 2));
    share.clients = share.free - share.kept;
    return share;
}

} // namespace Plintho::Network::Descriptors
