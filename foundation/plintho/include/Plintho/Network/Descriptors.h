// The process's open descriptors as a listener shares them with the rest of
// the program: their limit, raised as far as the system lets the process
// raise it, and how many are open now.
#pragma once

#include <cstdint>

#include <sys/resource.h>

namespace Plintho::Network::Descriptors {

/// The process's soft limit of open descriptors now; 0 when it cannot be
/// read. Inline, so the programs' starter (a static library the tools link
/// without any shared library of the suite) reads it the same way.
inline std::uint64_t LimitGet()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur;
}

/// Descriptors open in the process now.
std::uint64_t OpenCount();

/// How a listener shares the descriptors free under a limit between its
/// clients and the rest of the program (to open files, start threads and
/// show boxes): the program keeps half of them, and at least a quarter of
/// the limit, up to KeptFloorLimit; the clients may take the rest.
struct Share {
    std::uint64_t free = 0;
    std::uint64_t kept = 0;
    std::uint64_t clients = 0;
};
/// The most the program keeps for itself however small half the free is.
inline constexpr std::uint64_t KeptFloorLimit = 32;
/// The share under `limit` with `open` descriptors open.
Share ShareOf(std::uint64_t limit, std::uint64_t open);

} // namespace Plintho::Network::Descriptors
