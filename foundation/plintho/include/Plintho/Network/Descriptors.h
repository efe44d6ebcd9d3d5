// The process's open descriptors as a listener shares them with the rest of
// the program: their limit, raised as far as the system lets the process
// raise it, and how many are open now.
#pragma once

#include <cstdint>

namespace Plintho::Network::Descriptors {

/// Raises the soft limit of open descriptors to the hard one (a refusal
/// leaves it as it was); the soft limit after. The soft limit before the
/// first raise is kept for the programs the process starts.
std::uint64_t LimitRaise();

/// The soft limit the process had before LimitRaise first raised it; the
/// soft limit now when it never did.
std::uint64_t LimitAtStartGet();

/// Descriptors open in the process now.
std::uint64_t OpenCount();

} // namespace Plintho::Network::Descriptors
