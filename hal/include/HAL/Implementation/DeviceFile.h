// The device file of a port (a serial port's terminal, a parallel port's
// ppdev file), as the profile or the standard names it. Only a character
// device is taken, and opening never waits (for carrier, for the other end of
// a FIFO): a wrong path gives its reason at once, never a port that hangs or
// reads an ordinary file as if an instrument sent it.
#pragma once

#include <string>

namespace Orvik::HAL::Implementation {

/// Opens `path` for reading and writing, non-blocking, close-on-exec and
/// without becoming the controlling terminal; -1 with the reason in `error`
/// ("not a character device" or the system's text) when it cannot.
int DeviceFileOpen(const std::string& path, std::string& error);

} // namespace Orvik::HAL::Implementation
