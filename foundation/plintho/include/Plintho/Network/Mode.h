// How a network object acts when its socket is not ready.
#pragma once

#include <cstdint>

namespace Plintho::Network::Mode {

/// 0 blocking: every operation first waits, with the object's time-out, until
/// the socket is ready. Any other value: non-blocking, operations act at once
/// and report would-block in their result.
enum Type : std::int32_t { Blocking = 0, NonBlocking = 1 };

} // namespace Plintho::Network::Mode
