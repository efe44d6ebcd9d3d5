#include "HAL/Device.h"

namespace Orvik::HAL::Device {

IDevice::IDevice() : IdProperty(0), AliasProperty(std::string())
{
    DeviceSubject::publish(Aspect::Update);
    StatusSubject::publish(Aspect::Status);
}

IDevice::~IDevice() = default;

void IDevice::StatusUpdate(const std::string& text)
{
    notify(Aspect::Status, text);
}

double IDevice::GetScanInterval()
{
    return -1.0;
}

void IDevice::LoadSettings(const std::string&) {}

void IDevice::attach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer)
{
    StatusSubject::attach(std::move(aspect), observer);
}

void IDevice::detach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer)
{
    StatusSubject::detach(std::move(aspect), observer);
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
