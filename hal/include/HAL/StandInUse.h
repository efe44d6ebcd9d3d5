// Which devices of this process run on one of our stand-in vendor libraries
// (HAL/StandIn/Mark.h) after signing on. A device on a stand-in says so in
// its simulation-state message, and the program on the device-status log;
// what the program records (a log's description) asks here, from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvik::HAL {

/// Records that `device` runs on the stand-in library at `path`; an empty
/// path takes the record back (the device is on hardware, or gone).
void StandInUseSet(const void* device, const std::string& path);
/// The stand-in libraries devices run on now: paths, sorted, each once.
std::vector<std::string> StandInsInUseGet();
/// Grows with every change of what StandInsInUseGet gives (never 0): a
/// caller asking often asks for the list only when this has moved.
std::uint64_t StandInUseChangesGet();
/// The device-status log's line for a device that signed on to the stand-in
/// at `path`.
std::string StandInStatusText(const std::string& path);

} // namespace Orvik::HAL
