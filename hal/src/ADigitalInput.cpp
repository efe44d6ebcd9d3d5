/*
 * Keeps the last known state of each digital channel and answers queries by id. Each acquisition
 * pass calls _InputsRead, and _StateSet stores a state under the same lock that the queries take.
 */
#include "HAL/Implementation/DigitalInput.h"

#include <stdexcept>

#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

ADigitalInput::ADigitalInput() : AInput({Orvik::Unit::Boolean, Orvik::Unit::Percent}) {}

bool ADigitalInput::GetState(unsigned short id)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto entry = _Ids.find(id);
    if (entry == _Ids.end()) throw std::invalid_argument("ID");
    auto state = _States.find({entry->second.channel, entry->second.subchannel});
    // A configured id also ends here until a first state has been stored for its channel.
    if (state == _States.end()) throw std::invalid_argument("ID");
    return state->second;
}

void ADigitalInput::GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                             Plintho::System::Time::CTime& time)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (units != Orvik::Unit::Boolean) throw std::invalid_argument("Type");
    // States are stored without a time, so the caller gets the time of the query.
    time.Acquire();
    // GetState takes _Lock a second time, which relies on the lock being recursive.
    value = GetState(id) ? 1.0 : 0.0;
}

void ADigitalInput::_Acquire(const Channels&)
{
    _InputsRead();
}

void ADigitalInput::_ConfigRecalculate(const Channels&) {}

bool ADigitalInput::_UnitCheck(Orvik::Unit::Type unit)
{
    return unit == Orvik::Unit::Boolean;
}

void ADigitalInput::_StateSet(const ChannelKey& key, bool state)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _States[key] = state;
}

} // namespace Orvik::HAL::Implementation
