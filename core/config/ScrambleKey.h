// The key of the configuration document's scrambling chain: one value for
// every program that reads or writes configuration documents. The build may
// set another one through the CMake cache variable QV_SCRAMBLE_KEY, whose
// default is read from the line below (keep it on one line, in quotes).
#pragma once

#include <string_view>

#ifndef QV_SCRAMBLE_KEY
// clang-format off
#define QV_SCRAMBLE_KEY "cXevC*-SmlZNFAHexab1IWARVfZ2kLL0tAa*OMZ!/yWg3c=lKqDaGlU@X:6y2gTwzEkGT1uRABUCm,3l.ijLYlrS^TT+hTtx"
// clang-format on
#endif

namespace Orvik::Config {

inline constexpr std::string_view ScrambleKey = QV_SCRAMBLE_KEY;

namespace Detail {
constexpr bool AllPrintable(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
} // namespace Detail

static_assert(ScrambleKey.size() == 96, "the scrambling key has 96 characters");
static_assert(Detail::AllPrintable(ScrambleKey), "the scrambling key is printable ASCII");

} // namespace Orvik::Config
