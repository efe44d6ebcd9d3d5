// Thread priority levels. On Linux each level is a nice value relative to the
// process's own: lowest +10, below normal +5, normal 0, above normal -5,
// highest -10, time critical -20 (clamped to -20..19).
#pragma once

#include <cstdint>

namespace Plintho::Thread::Priority {

using Type = int32_t;

constexpr Type Lowest = 0;
constexpr Type BelowNormal = 1;
constexpr Type Normal = 2;
constexpr Type AboveNormal = 3;
constexpr Type Highest = 4;
constexpr Type TimeCritical = 5;

} // namespace Plintho::Thread::Priority
