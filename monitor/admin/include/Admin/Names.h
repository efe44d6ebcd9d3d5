// The names by which the configuration editor shows device, input and output
// types, the channel counts of each device type, and the text of a
// calibration polynomial.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HAL/Specifications.h"
#include "config/InputTypes.h"

namespace Orvik::Quorvane {

/// Device type codes run from 0 to this minus one.
inline constexpr int HardwareTypeCount = Config::HardwareTypeCount;
/// Input implementation codes run from 0 to this minus one.
inline constexpr int InputTypeCount = Config::InputTypeCount;

/// The device type's name; invalid_argument "implementation" for an unknown code.
std::string HardwareTypeName(int code);
/// The input type's name; "<unknown>" for an unknown code.
std::string InputImplementationName(int code);
/// The output type's name; "<unknown>" for an unknown code.
std::string OutputImplementationName(int code);
/// The channel counts of a device type; invalid_argument "implementation"
/// for an unknown code.
HAL::IID::CSpecifications SpecificationsGet(int code);

/// cn, then for k from n down to 1: variable, "^", k, " + ", c(k-1);
/// coefficients constant first, each with up to 6 significant digits;
/// "<empty>" for none.
std::string PolynomialText(const std::vector<double>& coefficients, const std::string& variable);

} // namespace Orvik::Quorvane
