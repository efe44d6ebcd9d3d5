#include "Plintho/Network/Descriptors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>

namespace Plintho::Network::Descriptors {

namespace {

/// Descriptors looked at one by one when the process's list cannot be read.
constexpr std::uint64_t ScanLimit = 1 << 16;

} // namespace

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
    for (std::uint64_t fd = 0; fd < std::min(LimitGet(), ScanLimit); ++fd)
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
