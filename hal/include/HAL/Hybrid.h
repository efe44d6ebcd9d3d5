// A device that is both input and output, with one identity.
#pragma once

#include <set>

#include "HAL/Input.h"
#include "HAL/Output.h"

namespace Orvik::HAL::Device {

class IHybrid : public virtual IInput, public virtual IOutput {
public:
    /// A new device for the type code: 0 simulator, 2 parallel digital I/O;
    /// any other code throws invalid_argument "ID".
    static xstl::handle<IHybrid> Create(short type, unsigned short id, const std::string& settings);

    IHybrid() = default;
    ~IHybrid() override = default;

    virtual std::set<Orvik::Unit::Type> GetInputUnits() = 0;
    virtual std::set<Orvik::Unit::Type> GetOutputUnits() = 0;
};

} // namespace Orvik::HAL::Device
