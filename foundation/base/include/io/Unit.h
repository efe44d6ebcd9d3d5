// Unit codes of the I/O model. The numbers are stored wherever units are saved
// (configuration documents, log databases, profile), so they never change.
// Header-only: the hardware layer names its units with the same codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>

#include "xstl/exceptions.h"

namespace Orvik::Unit {

enum Type : std::int32_t {
    Boolean = 0, ///< on/off: 0 false, anything else true
    Celsius = 1,
    Fahrenheit = 2,
    Kelvin = 3,
    Milliamps = 4,
    Millivolts = 5,
    Ohms = 6,
    Percent = 7,
    Rankine = 8,
    Volts = 9,
    None = 10,
    // Value queries of the calibrated inputs only; in no supported set and
    // never stored as a point's units.
    UserUncalibrated = 256,     ///< before the user calibration
    ConversionCalibrated = 257, ///< with the conversion calibration only
};
static_assert(sizeof(Type) == 4);

/// The units both sets hold, ordered by code. Throws unavailable
/// "compatible units not available" when there are none.
inline std::set<Type> UnitsCompatible(const std::set<Type>& first, const std::set<Type>& second)
{
    std::set<Type> common;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                          std::inserter(common, common.end()));
    xstl::ThrowUnavailableUnless(!common.empty(), xstl::unavailable("compatible units not available"));
    return common;
}

} // namespace Orvik::Unit
