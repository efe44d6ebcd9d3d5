// Where the channels of a device that simulates its readings start. The
// simulated converter (and a model 201 that runs simulated) starts each
// channel at its descriptor's value, in millivolts, and wanders from there a
// few microvolts a scan. A configuration that leaves those values at 0 mV
// starts a cold junction at absolute zero and a thermocouple below it; this
// gives each such channel a start at which its input reads a plausible value.
#pragma once

#include <cstdint>
#include <vector>

#include "config/Manager.h"

namespace Orvik::Device {

/// Whether the devices of a hardware kind start their simulated channels at
/// the descriptors' values: the simulated converter (0) and the model 201
/// (1), which simulates once its user chooses to go on without it.
bool SimulatesFromDescriptors(std::uint16_t kind);

/// Every input on such a device, its cold junction first, keeps a start other
/// than 0 mV at which it reads a plausible value (the demo's own starts
/// stay); an input at 0 mV, which is where a descriptor nobody set starts, or
/// at an implausible start gets one at which it reads 25 °C (a temperature or
/// a difference), 50 % (a humidity) or 100 ohms (a resistance), as its own
/// equation and gain give it, or failing that the nearest plausible value;
/// inputs on one channel share that channel's start. A voltage keeps its
/// start, as does an input that no start makes plausible (a thermocouple
/// whose cold junction is on real hardware). The ids of the inputs whose
/// start changed.
std::vector<std::uint16_t> SimulatedStartsSet(Config::CManager& document);

} // namespace Orvik::Device
