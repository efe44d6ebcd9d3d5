// Calendar time (CTime) and durations (CRelativeTime) of the OS abstraction
// library.
#pragma once

#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"
