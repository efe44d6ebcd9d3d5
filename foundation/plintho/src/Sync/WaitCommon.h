// The checks and the waits shared by the static waits of AWaitable and ASync,
// and the creation check shared by the sync objects.
// Their exceptions are built only when thrown: a lock taken on every reading
// must not allocate.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"

namespace Plintho::Sync::Detail {

inline void MillisecondsCheck(int32_t milliseconds, const char* text)
{
    if (milliseconds < -1) throw std::invalid_argument(text);
}

/// The hint of a newly created object; none means the engine refused it.
inline std::shared_ptr<KernelObject> Created(std::shared_ptr<KernelObject> hint)
{
    if (!hint) throw sync_error();
    return hint;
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

/// As Wait on one object.
template <class OnFailure>
int WaitOne(const std::shared_ptr<KernelObject>& hint, int32_t milliseconds, OnFailure onFailure)
{
    int result = KernelObject::WaitOne(hint, milliseconds);
    if (result == KernelObject::Failed) {
        onFailure();
        throw sync_error();
    }
    return result;
}

} // namespace Plintho::Sync::Detail
