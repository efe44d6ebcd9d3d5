// Which devices of this process run on one of our stand-in vendor libraries
// (HAL/StandIn/Mark.h) after signing on, and which inputs each delivers. A
// device on a stand-in says so in its simulation-state message, and the
// program on the device-status log; a log asks here, from any thread, about
// the devices of the inputs it records.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Orvik::HAL {

/// A device signed on to a stand-in library.
struct StandInDevice {
    std::string path;                  ///< the library; empty: on hardware
    std::uint16_t id = 0;              ///< the device's id
    std::string alias;                 ///< the device's alias
    std::vector<std::uint16_t> inputs; ///< the ids of the inputs it delivers
    bool operator==(const StandInDevice&) const = default;
};

/// Records that `device` runs as `use` says; an empty path takes the record
/// back (the device is on hardware, or gone).
void StandInUseSet(const void* device, StandInDevice use);
/// The stand-in libraries devices run on now: paths, sorted, each once.
std::vector<std::string> StandInsInUseGet();
/// The devices on a stand-in now that deliver any of `inputs`, by device id.
std::vector<StandInDevice> StandInsOfInputsGet(const std::set<std::uint16_t>& inputs);
/// Grows with every change of what this module records (never 0): a caller
/// asking often asks again only when this has moved.
std::uint64_t StandInUseChangesGet();
/// The device-status log's line for a device that signed on to the stand-in
/// at `path`.
std::string StandInStatusText(const std::string& path);

} // namespace Orvik::HAL
