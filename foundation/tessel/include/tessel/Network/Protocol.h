// The transport of a network stream or server.
#pragma once

#include <cstdint>

namespace tessel::Network::Protocol {

/// 0 is TCP; every other value is refused with invalid_argument "Protocol".
enum Type : std::int32_t { TCP = 0 };

} // namespace tessel::Network::Protocol
