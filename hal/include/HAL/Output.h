// A device that accepts values per channel.
#pragma once

#include <set>

#include "HAL/Device.h"
#include "io/Unit.h"
#include "xstl/handle.h"

namespace Orvik::HAL::Device {

class IOutput : public virtual IDevice {
public:
    /// A new device for the type code: 0 simulator, 2 parallel digital I/O;
    /// any other code throws invalid_argument "ID".
    static xstl::handle<IOutput> Create(short type, unsigned short id, const std::string& settings);

    IOutput() = default;
    ~IOutput() override = default;

    virtual void SetState(unsigned short id, bool on) = 0;
    virtual void SetValue(unsigned short id, Orvik::Unit::Type units, double value) = 0;
    /// Flash rate of a digital output, in steps per second.
    virtual void SetRate(unsigned short id, float rate) = 0;
    virtual std::set<Orvik::Unit::Type> GetUnits() = 0;
};

} // namespace Orvik::HAL::Device
