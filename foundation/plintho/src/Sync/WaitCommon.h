// The checks and the wait shared by the static waits of AWaitable and ASync.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync::Detail {

inline void MillisecondsCheck(int32_t milliseconds, const char* text)
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument(text));
}

/// One wait through the engine; `onFailure` runs before sync_error is thrown.
template <class OnFailure>
int Wait(const std::vector<std::shared_ptr<KernelObject>>& hints, int32_t milliseconds, bool all, OnFailure onFailure)
{
    int result = KernelObject::Wait(hints, milliseconds, all);
    if (result == KernelObject::Failed) {
        onFailure();
        throw sync_error();
    }
    return result;
}

} // namespace Plintho::Sync::Detail
