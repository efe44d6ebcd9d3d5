// The scrambling chain of configuration document files: plain bytes p are
// stored as c[i] = p[i] ^ K[i % 96] ^ c[i-1], c[-1] = 0; unscrambling runs
// forward over the stored bytes. Header-only, so every program that exchanges
// configuration documents uses this one routine and the one key.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/ScrambleKey.h"

namespace Orvik::Config {

/// Scrambles `size` plain bytes in place.
inline void Scramble(char* bytes, std::size_t size, std::string_view key = ScrambleKey)
{
    if (key.empty()) return;
    unsigned char previous = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto stored = static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) ^
                                                       static_cast<unsigned char>(key[i % key.size()]) ^ previous);
        bytes[i] = static_cast<char>(stored);
        previous = stored;
    }
}

/// Unscrambles `size` stored bytes in place.
inline void Unscramble(char* bytes, std::size_t size, std::string_view key = ScrambleKey)
{
    if (key.empty()) return;
    unsigned char previous = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto stored = static_cast<unsigned char>(bytes[i]);
        bytes[i] = static_cast<char>(stored ^ static_cast<unsigned char>(key[i % key.size()]) ^ previous);
        previous = stored;
    }
}

} // namespace Orvik::Config
