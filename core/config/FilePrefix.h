// The 4-byte prefix in front of a configuration document's body: a number in
// 0..32767 that differs from save to save, so two saves of one document do
// not scramble to the same bytes. Readers skip it unread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <random>

namespace Orvik::Config {

inline constexpr std::size_t FilePrefixSize = 4;

namespace Detail {
// Distinguishes the prefixes of saves within one clock tick.
inline std::atomic<std::uint32_t> prefixCounter{0};
} // namespace Detail

/// A fresh prefix value in 0..32767.
inline std::uint32_t RandomPrefix()
{
    // A generator of our own: seeding the C library's would disturb its other users.
    std::minstd_rand generator(static_cast<std::uint32_t>(std::clock()) ^
                               (Detail::prefixCounter.fetch_add(1) * 0x9E3779B9u));
    return static_cast<std::uint32_t>(generator()) & 0x7FFFu;
}

} // namespace Orvik::Config
