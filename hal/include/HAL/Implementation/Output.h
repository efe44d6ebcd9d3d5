// AOutput: the output frame: the output table of the configuration block and
// the unit list.
#pragma once

#include <map>
#include <set>
#include <string>

#include "HAL/Implementation/Channels.h"
#include "HAL/Implementation/Device.h"
#include "HAL/Output.h"

namespace Orvik::HAL::Implementation {

class AOutput : public virtual ADevice, public virtual Device::IOutput {
public:
    ~AOutput() override = default;

    /// ADevice::Configure, then the analog and digital output tables.
    void Configure(const Config::CManager& block) override;
    std::set<Orvik::Unit::Type> GetUnits() override;
    /// No choice is accepted.
    bool ChangeProperty(const std::string& type, unsigned short index) override;

protected:
    AOutput();
    explicit AOutput(std::set<Orvik::Unit::Type> units);

    const std::set<Orvik::Unit::Type> _Units;
    /// The outputs as the configuration block lists them; guarded by _Lock.
    std::map<unsigned short, ChannelEntry> _Ids;
};

} // namespace Orvik::HAL::Implementation
