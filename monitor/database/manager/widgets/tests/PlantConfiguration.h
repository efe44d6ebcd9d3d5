// The configuration the log manager's tests run the device engine on: a
// simulated model 201 measuring inputs "Probe <id>" in volts.
#pragma once

#include <string>
#include <vector>

#include "config/Manager.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/StandIn.h"

namespace logtest {

inline void PlantWrite(const std::string& path, const std::vector<unsigned short>& ids)
{
    Orvik::Config::CManager document;
    Orvik::Config::Node::CHardware hardware = ConfigSamples::Hardware(0, false, 1);
    std::uint16_t channel = 0;
    for (const unsigned short id : ids) {
        hardware.block.analogInputs[id] = {channel++, 0, 1.5 * id, 0.0};
        Orvik::Config::Node::CInput input = ConfigSamples::Input(id, 0, 0, "Probe " + std::to_string(id));
        input.systemCalibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
        document.inputs.push_back(input);
    }
    hardware.block.parameters = qvtest::Image(qvtest::FastSettings());
    document.hardware.push_back(hardware);
    document.Write(path);
}

} // namespace logtest
