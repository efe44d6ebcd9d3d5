// The process's limit of open descriptors: raised for a listener's clients,
// while the programs the process starts get the limit it had before.
#pragma once

#include <cstdint>

namespace Plintho::Process {

/// Raises the soft limit of open descriptors to the hard one (a refusal
/// leaves it as it was); the soft limit after. The soft limit before the
/// first raise is kept for the programs the process starts.
std::uint64_t DescriptorLimitRaise();

/// The soft limit the process had before DescriptorLimitRaise first raised
/// it; the soft limit now when it never did.
std::uint64_t DescriptorLimitAtStartGet();

} // namespace Plintho::Process
