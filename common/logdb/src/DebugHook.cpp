/*
 * Keeps one process-wide text callback that one function swaps, handing back the old one, and the
 * other calls under the same non-recursive mutex, so a hook must call neither.
 */
#include "LogDb/DebugHook.h"

#include <mutex>
#include <utility>

namespace Orvik::Quorvane::Database {

namespace {

// Guards the hook; held while it writes.
std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

DebugHook& CurrentHook()
{
    static DebugHook hook;
    return hook;
}

} // namespace

DebugHook DebugHookSet(DebugHook hook)
{
    std::lock_guard lock(HookMutex());
    return std::exchange(CurrentHook(), std::move(hook));
}

void DebugWrite(std::string_view text)
{
    std::lock_guard lock(HookMutex());
    if (CurrentHook()) CurrentHook()(text);
}

} // namespace Orvik::Quorvane::Database
