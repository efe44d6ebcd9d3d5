// Aspect names of the I/O model and of the devices and buffers around it. One
// constant each, so observers and notifiers cannot drift apart.
#pragma once

#include "tessel/Property/alias.h"
#include "tessel/Property/id.h"

namespace Orvik::IO::Aspect {

inline constexpr const char* Alias = tessel::Property::AspectAlias; ///< "aspect.alias", with the owner
inline constexpr const char* Id = tessel::Property::AspectId;       ///< "aspect.id", with the owner
inline constexpr char Value[] = "value";                            ///< every point, after a value was stored
inline constexpr char Available[] = "available";                    ///< every point, input availability changes
inline constexpr char Calibration[] = "calibration";                ///< every point; no library notifies it
inline constexpr char Activity[] = "activity";                      ///< inputs, on activation
inline constexpr char Tolerance[] = "tolerance";                    ///< outputs, when the tolerance is set
inline constexpr char Update[] = "update";                          ///< reading buffers and hardware devices
inline constexpr char Status[] = "status";                          ///< hardware devices, with a status text

} // namespace Orvik::IO::Aspect
