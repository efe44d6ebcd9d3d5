// A configuration that runs without hardware or a vendor library: a model 201
// simulator (kind 0) scanning fast, with a type K thermocouple on a
// solid-state cold junction and a voltmeter. Its readings wander, so every
// scan notifies "value".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/Manager.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/StandIn.h"

namespace qvtest {

struct SampleIds {
    unsigned short thermocouple = 3;
    unsigned short coldJunction = 5;
    unsigned short voltmeter = 7;
};

/// An input record of the implementation `code`, visible, identity calibrated.
inline Orvik::Config::Node::CInput SampleInput(unsigned short id, short code, unsigned short reference = 0)
{
    Orvik::Config::Node::CInput record = ConfigSamples::Input(id, code, code, "Input " + std::to_string(id));
    record.reference = reference;
    record.connection = 1;
    record.userVisible = 1;
    record.systemCalibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
    return record;
}

/// The model 201 record of `kind` scanning the points' channels fast;
/// `millivolts` are the descriptors' starting values.
inline Orvik::Config::Node::CHardware SampleModel201(std::uint16_t kind, unsigned short id,
                                                     const std::vector<std::pair<unsigned short, double>>& millivolts)
{
    Orvik::Config::Node::CHardware record = ConfigSamples::Hardware(kind, false, id);
    std::uint16_t channel = 0;
    for (const auto& [key, value] : millivolts)
        record.block.analogInputs[key] = {channel++, 0, value, 0.0};
    record.block.parameters = Image(FastSettings());
    record.block.text = "model 201 #" + std::to_string(id);
    return record;
}

/// Thermocouple (type K, code 8) on its cold junction (code 3, 10 mV per
/// kelvin) and a voltmeter (code 0), on a simulated model 201 with id 1.
inline Orvik::Config::CManager HeadlessSample(std::uint16_t kind = 0, const SampleIds& ids = SampleIds())
{
    Orvik::Config::CManager document;
    document.hardware.push_back(
        SampleModel201(kind, 1, {{ids.thermocouple, 3.096}, {ids.coldJunction, 2981.5}, {ids.voltmeter, 1.5}}));
    Orvik::Config::Node::CInput junction = SampleInput(ids.coldJunction, 3);
    junction.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 100.0}}});
    document.inputs = {SampleInput(ids.thermocouple, 8, ids.coldJunction), junction, SampleInput(ids.voltmeter, 0)};
    return document;
}

} // namespace qvtest
