/*
 * Gives a device its id and alias from the configuration block and looks up its properties by
 * type, under the device lock. AInput and AOutput run this Configure before they enter their
 * channels.
 */
#include "HAL/Implementation/Device.h"

#include <stdexcept>

#include "HAL/Config.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

void ADevice::Configure(const Config::CManager& block)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // A block with id 3 yields the alias "Hardware 3".
    AliasProperty::set("Hardware " + std::to_string(block.id));
    IdProperty::set(block.id);
}

Property::CProperty& ADevice::GetProperty(const std::string& type)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto found = _Properties.find(type);
    if (found == _Properties.end()) throw std::invalid_argument("Type");
    // This is the device's own property object, not a copy.
    return *found->second;
}

std::vector<Property::CProperty> ADevice::GetProperties()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    std::vector<Property::CProperty> properties;
    for (const auto& [type, property] : _Properties)
        properties.push_back(*property);
    return properties;
}

} // namespace Orvik::HAL::Implementation
