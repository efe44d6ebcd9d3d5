// The input types of the configuration document as people meet them: the
// name of each implementation code, what an input of a type wants of its
// reference input, and the name an input is shown and logged under.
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
