// A mutex, recursive for its owner. A mutex whose owner ends while holding it
// is abandoned: the next wait acquires it and reports the abandonment.
#pragma once

#include <string>

#include "Plintho/Sync/ASync.h"

namespace Plintho::Sync {

class CMutex : public ASync {
public:
    /// Creates the mutex, owned by the calling thread when `initialOwner` is
    /// set. A name that exists gives the existing mutex; a name held by a
    /// semaphore or signal throws sync_error. Names are per process and
    /// `inheritable` has no effect here.
    explicit CMutex(const std::string& name = std::string(), bool initialOwner = false, bool inheritable = true);
    CMutex(const CMutex& other);
    CMutex& operator=(const CMutex& other);
    ~CMutex() override;

    /// Gives up one hold; sync_error when the calling thread does not own it.
    void Release() const;

    /// The existing mutex of that name; xstl::unavailable when there is none.
    static CMutex Open(const std::string& name, bool inheritable = true);
    static bool AvailabilityGet(const std::string& name);

private:
    friend class CLock;

    CMutex(const std::string& name, Hint hint);

    /// Waits for the mutex; true when the caller owns it afterwards (also when abandoned).
    bool Acquire(int32_t milliseconds) const;
};

} // namespace Plintho::Sync
