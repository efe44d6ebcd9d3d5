/*
 * Shares one engine and one status log among counted holders. Constructing an access object takes
 * a count on both and runs the loader when its engine count is the first; destroying the last one
 * detaches the log from the devices, then releases the log before the engine. Device text enters
 * through Log and waits in a bounded buffer until Take empties it, with a mutex between the two
 * threads.
 */
#include "Shell/DeviceAccess.h"

#include <locale>
#include <sstream>

#include "HAL/Device.h"
#include "Plintho/Debug.h"
#include "Shell/Engine.h"

namespace Orvik::Quorvane {

namespace {

// Process-wide state; touched on the user-interface thread only.
std::unique_ptr<IEngine> engine;
// Counts direct HybridAcquire calls as well as access objects, so each needs its own
// HybridRelease.
int engineCount = 0;
std::unique_ptr<CDeviceStatusDialog> statusLog;
int statusLogCount = 0;
DeviceLoader loader;

// The classic locale keeps digit grouping out of the number: an id of 4096 gives "1000". The
// callers add the "0x".
std::string IdText(const xstl::handle<HAL::Device::IDevice>& device)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::hex << device->HAL::Device::IDevice::IdProperty::get();
    return text.str();
}

// Whatever leaves the constructor gives back what step 1 took.
struct Held {
    // A constructor that throws never gets its destructor run, so this guard does the releases
    // until it is disarmed.
    bool armed = true;
    ~Held()
    {
        if (!armed) return;
        CDeviceAccess::StatusLogRelease();
        CDeviceAccess::HybridRelease();
    }
};

} // namespace

// ---- Status log -----------------------------------------------------------

CDeviceStatusDialog::CDeviceStatusDialog()
    : xstl::mem_cmd1_ref_t<void, const std::string&, CDeviceStatusDialog>(*this, &CDeviceStatusDialog::Log)
{
}

void CDeviceStatusDialog::Log(const std::string& text)
{
    std::string converted;
    converted.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    std::lock_guard lock(_mutex);
    _buffer += converted;
    // Drops from the front, so the newest text survives: with 1048570 characters waiting and 10
    // more added, the oldest 4 go. Added "\r" characters count too.
    if (_buffer.size() > BufferLimit) _buffer.erase(0, _buffer.size() - BufferLimit);
}

void CDeviceStatusDialog::Attach(const xstl::handle<HAL::Device::IDevice>& device)
{
    // The enabled line first: attaching hands the log what the device said
    // before anyone listened (its configuration, its sign-on).
    Log("\nDevice Engine enabled for device 0x" + IdText(device) + "\n");
    device->attach(HAL::Device::Aspect::Status, static_cast<xstl::unary_cmd<void, const std::string&>*>(this));
}

void CDeviceStatusDialog::Detach(const xstl::handle<HAL::Device::IDevice>& device)
{
    // Must pass the same base pointer as Attach did. Detaching first puts the disabled line after
    // what the device logged while attached.
    device->detach(HAL::Device::Aspect::Status, static_cast<xstl::unary_cmd<void, const std::string&>*>(this));
    Log("\nDevice Engine disabled for device 0x" + IdText(device) + "\n");
}

std::string CDeviceStatusDialog::Take()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_buffer, std::string());
}

// ---- Access ---------------------------------------------------------------

CDeviceAccess::CDeviceAccess()
{
    HybridAcquire();
    StatusLogAcquire();
    Held held;
    // The count already includes this object, so 2 or more means an earlier holder exists and the
    // loader is not run again.
    if (engineCount >= 2) {
        held.armed = false;
        return;
    }
    if (!loader) {
        const std::string reason = "Error: Application must be initialized before initializing device.";
        Plintho::Debug::Output(reason + "\n");
        throw device_access_error(reason);
    }
    // If the loader throws, held gives both counts back; at zero the engine is deleted, so the
    // next access starts with a new one.
    loader(*engine, *statusLog);
    held.armed = false;
}

DeviceLoader DeviceLoaderSet(DeviceLoader value)
{
    return std::exchange(loader, std::move(value));
}

CDeviceAccess::~CDeviceAccess()
{
    // Only the last holder detaches, and it must do so while both objects still exist, before the
    // releases below.
    if (engineCount == 1 && engine && statusLog) {
        try {
            for (const auto& device : engine->ConnectionEnumerate())
                statusLog->Detach(device);
        } catch (const std::exception&) {
            // A device that refuses the detach keeps nothing of ours alive
            // beyond the engine, which goes below.
        }
    }
    StatusLogRelease();
    HybridRelease();
}

Device::CHybrid* CDeviceAccess::HybridDevice()
{
    return engine ? engine->HybridGet() : nullptr;
}

IEngine* CDeviceAccess::EngineGet()
{
    return engine.get();
}

void CDeviceAccess::HybridAcquire()
{
    // Creation precedes the increment, so a factory that throws leaves the count as it was.
    if (!engine) engine = EngineCreate();
    ++engineCount;
}

int CDeviceAccess::HybridRelease()
{
    if (--engineCount == 0) engine.reset();
    return engineCount;
}

int CDeviceAccess::UseCount()
{
    return engineCount;
}

void CDeviceAccess::StatusLogAcquire()
{
    if (!statusLog) statusLog = std::make_unique<CDeviceStatusDialog>();
    ++statusLogCount;
}

void CDeviceAccess::StatusLogRelease()
{
    // The comparison sees the value before the decrement, so 1 means this was the last holder.
    if (statusLogCount-- == 1) statusLog.reset();
}

CDeviceStatusDialog* CDeviceAccess::StatusLog()
{
    return statusLog.get();
}

} // namespace Orvik::Quorvane
