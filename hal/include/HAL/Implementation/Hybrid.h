// AHybrid: joins an input base and an output base into one device with one
// identity (the device bases are virtual).
#pragma once

#include <set>
#include <string>
#include <utility>

#include "HAL/Hybrid.h"

namespace Orvik::HAL::Implementation {

template <class I, class O> class AHybrid : public I, public O, public virtual Device::IHybrid {
public:
    /// Stops the input half, then the output half.
    ~AHybrid() override { AHybrid::_Stop(); }

    /// The input half's configuration (channel tables, thread), then the
    /// output half's.
    void Configure(const Config::CManager& block) override
    {
        I::Configure(block);
        O::Configure(block);
    }
    /// Asks the input half, then the output half.
    bool ChangeProperty(const std::string& type, unsigned short index) override
    {
        return I::ChangeProperty(type, index) || O::ChangeProperty(type, index);
    }
    std::set<Orvik::Unit::Type> GetInputUnits() override { return I::GetUnits(); }
    std::set<Orvik::Unit::Type> GetOutputUnits() override { return O::GetUnits(); }

protected:
    AHybrid() = default;
    /// Halves constructed with their unit lists.
    AHybrid(std::set<Orvik::Unit::Type> inputUnits, std::set<Orvik::Unit::Type> outputUnits)
        : I(std::move(inputUnits)), O(std::move(outputUnits))
    {
    }

    void _Stop() override
    {
        I::_Stop();
        O::_Stop();
    }
};

} // namespace Orvik::HAL::Implementation
