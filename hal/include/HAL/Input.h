// A device that delivers readings per channel.
#pragma once

#include <set>
#include <vector>

#include "HAL/Device.h"
#include "Plintho/System/Time.h"
#include "io/Unit.h"
#include "xstl/handle.h"

namespace Orvik::HAL::Device {

class IInput : public virtual IDevice {
public:
    /// A new device for the type code (HAL/Specifications.h); `id` and
    /// `settings` are not used: the device takes its id from Configure.
    /// An unknown code throws invalid_argument "ID".
    static xstl::handle<IInput> Create(short type, unsigned short id, const std::string& settings);

    IInput() = default;
    ~IInput() override = default;

    /// State of a digital channel.
    virtual bool GetState(unsigned short id) = 0;
    /// The latest reading of a channel in `units`, and when it was taken.
    virtual void GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                          Plintho::System::Time::CTime& time) = 0;
    virtual void SetChannelActive(unsigned short id, bool active, bool reconfigure) = 0;
    /// Channel ids in ascending order, all or only the active ones.
    virtual std::vector<unsigned short> EnumerateChannels(bool activeOnly) = 0;
    virtual std::set<Orvik::Unit::Type> GetUnits() = 0;
};

} // namespace Orvik::HAL::Device
