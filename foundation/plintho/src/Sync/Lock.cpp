#include "Plintho/Sync/Lock.h"

#include "Plintho/Sync/Mutex.h"

namespace Plintho::Sync {

CLock::CLock(const CMutex& mutex, int32_t milliseconds) : _mutex(mutex), _acquired(mutex.Acquire(milliseconds)) {}

CLock::~CLock()
{
    if (!_acquired) return;
    try {
        _mutex.Release();
    } catch (...) {
        // Only a mutex released behind the lock's back gets here; a destructor must not throw.
    }
}

} // namespace Plintho::Sync
