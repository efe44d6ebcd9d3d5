// The socket states a network object waits for and reports, as bits.
#pragma once

#include <cstdint>

namespace Plintho::Network::State {

using Type = std::uint16_t;

inline constexpr Type Connect = 1; ///< a pending connect completed (reported once)
inline constexpr Type Close = 2;   ///< the connection was closed or hung up
inline constexpr Type Write = 4;   ///< ready to send
inline constexpr Type Read = 8;    ///< data (or the peer's end) to receive
inline constexpr Type Accept = 16; ///< a connection waits to be accepted

} // namespace Plintho::Network::State
