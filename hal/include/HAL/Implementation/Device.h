// ADevice: the identity and property part that every device class shares,
// and the device lock.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "HAL/Device.h"
#include "HAL/Property.h"
#include "Plintho/Sync/Mutex.h"
#include "xstl/handle.h"

namespace Orvik::HAL::Implementation {

class ADevice : public virtual Device::IDevice {
public:
    ~ADevice() override = default;

    /// Under the device lock: alias "Hardware <id>", then the block's id
    /// ("aspect.alias", then "aspect.id" are notified).
    void Configure(const Config::CManager& block) override;
    /// The property kept under `type`; invalid_argument "Type" when none is.
    Property::CProperty& GetProperty(const std::string& type) override;
    /// Copies of every property, in ascending type order.
    std::vector<Property::CProperty> GetProperties() override;

protected:
    ADevice() = default;

    /// Stops the device's threads; nothing here. Never called from a device
    /// thread or with the device lock held. The most derived device class
    /// calls it first thing in its destructor, so no thread runs on a
    /// half-destroyed device.
    virtual void _Stop() {}

    /// The device lock: every operation that touches device state holds it.
    /// Recursive for its owner.
    mutable Plintho::Sync::CMutex _Lock;
    /// The properties, by type; guarded by _Lock.
    std::map<std::string, xstl::handle<Property::CProperty>> _Properties;
};

} // namespace Orvik::HAL::Implementation
