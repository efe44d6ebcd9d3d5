// ADigitalInput: an input device with digital positions; its state table is
// filled by the device class through _StateSet.
#pragma once

#include <map>

#include "HAL/Implementation/Input.h"

namespace Orvik::HAL::Implementation {

class ADigitalInput : public AInput {
public:
    /// invalid_argument "ID" for an id without entry or a position without state.
    bool GetState(unsigned short id) override;
    /// Boolean only (else invalid_argument "Type"): 1.0 or 0.0, time now.
    void GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                  Plintho::System::Time::CTime& time) override;

protected:
    ADigitalInput();

    void _Acquire(const Channels& channels) override;
    void _ConfigRecalculate(const Channels& channels) override;

    virtual bool _UnitCheck(Orvik::Unit::Type unit);
    /// Creates or replaces the state of a position.
    virtual void _StateSet(const ChannelKey& key, bool state);
    /// Reads the inputs and calls _StateSet.
    virtual void _InputsRead() = 0;

    /// Last state per position; guarded by _Lock.
    std::map<ChannelKey, bool> _States;
};

} // namespace Orvik::HAL::Implementation
