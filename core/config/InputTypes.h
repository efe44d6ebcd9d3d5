// The input types of the configuration document as people meet them: the
// name of each implementation code, what an input of a type wants of its
// reference input and of the device it is wired to, and the name an input is
// shown and logged under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/Input.h"

namespace Orvik::Config {

/// Input implementation codes run from 0 to this minus one.
inline constexpr int InputTypeCount = 27;

/// The input type's name ("ThermocoupleK"); "<unknown>" for an unknown code.
std::string InputTypeName(int code);

/// Device type codes run from 0 to this minus one.
inline constexpr int HardwareTypeCount = 7;

/// The device type's name ("Simulator"); "<unknown>" for an unknown code.
std::string HardwareTypeName(int code);
/// The name after its article: "a Simulator", "an A/D converter model 201".
std::string HardwareTypeNamed(int code);

/// Whether a device of the type delivers a reading that an input of the
/// type converts. The engine reads a channel in the lowest unit the device
/// and the input both have, and the input's conversion must take that unit:
/// a converter gives millivolts (no on/off state and no temperature an
/// instrument sent), an instrument gives a thermocouple Celsius rather than
/// its emf, a digital line only on/off. `polynomials`: the document carries
/// the thermocouple polynomial table (its humidity probes are percentages).
bool DeviceServes(int deviceType, int code, bool polynomials);

/// The device types that serve the input type, as "a Parallel DIO", "a
/// Serial Instrument or a Tarvelo Serial Instrument"; "no device" when none.
std::string DevicesServingText(int code, bool polynomials);

/// The items as alternatives: "a", "a or b", "a, b or c".
std::string AlternativesText(const std::vector<std::string>& items);

/// What an input of a type does with its reference input.
enum class ReferenceRole {
    /// Nothing: the reference is only carried.
    None,
    /// Its cold junction, without which it has no reading (thermocouples).
    ColdJunction,
    /// Its reference probe, read once the monitor's differential references
    /// choose the probe over a fixed temperature (differential thermocouples).
    Probe,
    /// The current that excites it, optional (thermistors).
    Current,
};

ReferenceRole ReferenceRoleGet(int code);

/// Whether an input of type `candidate` can be the reference of an input
/// whose type has the role: a temperature for a cold junction or a probe
/// (differential thermocouples give a difference, not a temperature), a
/// resistor's current for a thermistor.
bool ReferenceServes(ReferenceRole role, int candidate);

/// The name input `inputs[index]` is shown and logged under: its own, or for
/// one without a name "Input " and its id, which no other input is called
/// (regardless of ASCII case, as a log's columns are told apart); the
/// other inputs' names are left as they are.
std::string InputNameGet(const std::vector<Node::CInput>& inputs, std::size_t index);

/// Whether two names are the same regardless of ASCII case.
bool NamesEqual(const std::string& a, const std::string& b);

} // namespace Orvik::Config
