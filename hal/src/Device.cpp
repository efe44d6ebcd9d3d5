/*
 * Passes device updates and status lines on to attached observers. Status lines said while nobody
 * listens are kept up to a limit and replayed to the first listener that attaches. _statusMutex
 * guards the listener count, the kept lines and the delivery, so status observers run with it
 * held.
 */
#include "HAL/Device.h"

#include <utility>

namespace Orvik::HAL::Device {

IDevice::IDevice() : IdProperty(0), AliasProperty(std::string())
{
    DeviceSubject::publish(Aspect::Update);
    StatusSubject::publish(Aspect::Status);
}

IDevice::~IDevice() = default;

void IDevice::StatusUpdate(const std::string& text)
{
    std::lock_guard lock(_statusMutex);
    if (_statusListeners > 0) {
        notify(Aspect::Status, text);
    } else if (_unheard.size() < UnheardKept) {
        _unheard.push_back(text);
    } else {
        // The earliest lines are kept and later ones only counted. Two lines past the limit give
        // the listener all kept lines and a note saying 2.
        ++_unheardDropped;
    }
}

double IDevice::GetScanInterval()
{
    // Negative, so AInput::_RetryMilliseconds falls back to its minimum of 1000 ms.
    return -1.0;
}

void IDevice::LoadSettings(const std::string&) {}

void IDevice::attach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer)
{
    std::lock_guard lock(_statusMutex);
    StatusSubject::attach(std::move(aspect), observer);
    // The test sees the count before the increment, so only a listener that arrives when there is
    // none gets the kept lines.
    if (_statusListeners++ > 0) return;
    std::vector<std::string> unheard = std::exchange(_unheard, {});
    if (const std::size_t dropped = std::exchange(_unheardDropped, 0); dropped > 0)
        unheard.push_back("(" + std::to_string(dropped) + " further status lines were said before anyone listened.)\r\n");
    for (const std::string& line : unheard)
        (*observer)(line);
}

void IDevice::detach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer)
{
    std::lock_guard lock(_statusMutex);
    StatusSubject::detach(std::move(aspect), observer);
    // The count falls on every call, so each detach has to match an earlier attach. At zero, lines
    // are kept again.
    --_statusListeners;
}

void IDevice::attach(std::string aspect, xstl::unary_cmd<void, IDevice&>* observer)
{
    DeviceSubject::attach(std::move(aspect), observer);
}

void IDevice::detach(std::string aspect, xstl::unary_cmd<void, IDevice&>* observer)
{
    DeviceSubject::detach(std::move(aspect), observer);
}

void IDevice::notify(std::string aspect, const std::string& text) const
{
    StatusSubject::notify(std::move(aspect), text);
}

void IDevice::notify(std::string aspect, IDevice& device) const
{
    DeviceSubject::notify(std::move(aspect), device);
}

} // namespace Orvik::HAL::Device
