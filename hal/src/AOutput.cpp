/*
 * Records which channel and subchannel each output id stands for, after ADevice::Configure has set
 * the identity. Unlike AInput, it starts no thread.
 */
#include "HAL/Implementation/Output.h"

#include <utility>

#include "HAL/Config.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

// The units are value-initialised: a const member has no default initialiser.
AOutput::AOutput() : _Units() {}

AOutput::AOutput(std::set<Orvik::Unit::Type> units) : _Units(std::move(units)) {}

void AOutput::Configure(const Config::CManager& block)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    ADevice::Configure(block);
    for (const auto& [key, descriptor] : block.analogOutputs)
        _Ids[key] = {descriptor.channel, descriptor.subchannel, false};
    // Both kinds share _Ids, so an id present in both tables ends up as the digital one, which is
    // entered last.
    for (const auto& [key, descriptor] : block.digitalOutputs)
        _Ids[key] = {descriptor.channel, descriptor.subchannel, true};
}

std::set<Orvik::Unit::Type> AOutput::GetUnits()
{
    return _Units;
}

bool AOutput::ChangeProperty(const std::string&, unsigned short)
{
    return false;
}

} // namespace Orvik::HAL::Implementation
