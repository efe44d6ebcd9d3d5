// Scope lock on a CMutex.
#pragma once

#include <cstdint>

namespace Plintho::Sync {

class CMutex;

class CLock {
public:
    /// Waits for the mutex (-1: without limit). A wait that runs out leaves the
    /// mutex untaken; the lock then releases nothing.
    explicit CLock(const CMutex& mutex, int32_t milliseconds = -1);
    /// Releases the mutex when the wait took it (an abandoned mutex counts); never throws.
    ~CLock();

    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    const CMutex& _mutex;
    bool _acquired; // the wait took the mutex: release it once
};

} // namespace Plintho::Sync
