// The device engine's interface: what the monitoring program reaches through
// its one engine object (CHybrid) and what the input and output halves share.
#pragma once

#include <string>
#include <vector>

#include "HAL/Device.h"
#include "xstl/handle.h"

namespace Orvik::Device {

class IDevice {
public:
    IDevice() = default;
    IDevice(const IDevice&) = delete;
    IDevice& operator=(const IDevice&) = delete;
    virtual ~IDevice() = default;

    /// Builds devices and points from the configuration document at `path`
    /// and starts acquisition.
    virtual void Initialize(const std::string& path) = 0;
    /// Writes every device's current settings into its hardware record of
    /// the document at `path`.
    virtual void Store(const std::string& path) = 0;
    /// The hardware devices, sharing ownership.
    virtual const std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const = 0;
};

} // namespace Orvik::Device
