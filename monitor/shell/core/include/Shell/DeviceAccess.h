// Counted access to the process's one device engine and its device-status
// log. The first access object creates the engine and has it loaded by the
// program's loader (the monitor's reads the configuration document named in
// the profile, asking to fix a missing path); the last one deletes both.
// Access objects live on the user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::HAL::Device {
class IDevice;
}
namespace Orvik::Device {
class CHybrid;
}

namespace Orvik::Quorvane {

class IEngine;

/// Why the first access failed; its text is what the user was shown after
/// "Error initializing Device: ".
class device_access_error : public std::runtime_error {
public:
    explicit device_access_error(const std::string& reason) : std::runtime_error(reason) {}
};

/// The device-status log: the observer of every hardware device's "status".
/// Log runs on the devices' threads (under their subject lock) and only
/// appends to a buffer; the status window takes the text on its own thread.
class CDeviceStatusDialog : public xstl::mem_cmd1_ref_t<void, const std::string&, CDeviceStatusDialog> {
public:
    /// At most this many characters wait in the buffer; older ones are dropped.
    static constexpr std::size_t BufferLimit = 1 << 20;

    CDeviceStatusDialog();
    /// Appends the text, every "\n" preceded by "\r".
    void Log(const std::string& text);
    /// Attaches to the device's "status" and logs the enabled line.
    void Attach(const xstl::handle<HAL::Device::IDevice>& device);
    /// Detaches and logs the disabled line.
    void Detach(const xstl::handle<HAL::Device::IDevice>& device);
    /// Takes everything logged since the last call.
    std::string Take();

private:
    std::mutex _mutex; // guards _buffer
    std::string _buffer;
};

/// Loads a new engine for its first user: initialises it, attaches the
/// status log to its devices. Throws device_access_error (after the user was
/// told) or passes other exceptions on.
using DeviceLoader = std::function<void(IEngine& engine, CDeviceStatusDialog& log)>;

/// Replaces the loader; returns the previous one. Without a loader no
/// program was set up: the first access fails with device_access_error
/// "Error: Application must be initialized before initializing device.".
DeviceLoader DeviceLoaderSet(DeviceLoader loader);

class CDeviceAccess {
public:
    /// Acquires the engine and the log; the first user has the loader load
    /// the engine. Its failures pass on, and then nothing is held.
    CDeviceAccess();
    ~CDeviceAccess();
    CDeviceAccess(const CDeviceAccess&) = delete;
    CDeviceAccess& operator=(const CDeviceAccess&) = delete;

    /// The acquisition engine; null before the first access object (and
    /// under a test's fake engine).
    static Device::CHybrid* HybridDevice();
    /// The engine as the monitor reaches it.
    static IEngine* EngineGet();
    static void HybridAcquire();
    static int HybridRelease();
    static int UseCount();
    static void StatusLogAcquire();
    static void StatusLogRelease();
    static CDeviceStatusDialog* StatusLog();
};

} // namespace Orvik::Quorvane
