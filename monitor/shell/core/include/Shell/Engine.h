// What the monitor needs of the process's device engine: initialise it from a
// configuration document, its hardware description, its hardware devices and
// its points. Device access creates the engine through the registered factory:
// by default the acquisition engine (Orvik::Device::CHybrid); tests register
// fakes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xstl/handle.h"

namespace Orvik::HAL::Device {
class IDevice;
}
namespace Orvik::IO {
class AIO;
class AInput;
} // namespace Orvik::IO
namespace Orvik::Device {
class CHybrid;
}

namespace Orvik::Quorvane {

class IEngine {
public:
    virtual ~IEngine() = default;
    /// Reads the configuration document and builds devices and points;
    /// invalid_argument "file" when the file cannot be opened,
    /// version_conflict<float>, bad_checksum, io_error or invalid_argument
    /// for a damaged one.
    virtual void Initialize(const std::string& path) = 0;
    /// The text of the last hardware record read (settable: cleared before
    /// Initialize).
    virtual std::string HardwareDescriptionGet() const = 0;
    virtual void HardwareDescriptionSet(const std::string& text) = 0;
    /// The hardware devices in document order.
    virtual std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const = 0;
    /// Appends every point in ascending id.
    virtual void NodeEnumerate(std::vector<xstl::handle<IO::AIO>>& points) const = 0;
    /// Appends every input point in ascending id: by default the inputs of
    /// the acquisition engine behind this one (none for a fake without one).
    virtual void InputEnumerate(std::vector<xstl::handle<IO::AInput>>& inputs);
    /// The acquisition engine behind this one; null for a fake.
    virtual Device::CHybrid* HybridGet() { return nullptr; }
};

using EngineFactory = std::function<std::unique_ptr<IEngine>()>;

/// Registers the factory of new engines; an empty one restores the default.
/// Returns the previous one.
EngineFactory EngineFactorySet(EngineFactory factory);
std::unique_ptr<IEngine> EngineCreate();

} // namespace Orvik::Quorvane
