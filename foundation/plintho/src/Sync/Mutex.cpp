/*
 * Puts an exception-throwing face on the engine's mutexes: a false or null result from
 * KernelObject becomes a thrown error here, and a timeout becomes false. Ownership belongs to the
 * calling thread, so Acquire and its matching Release must run on the same one.
 */
#include "Plintho/Sync/Mutex.h"

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"
#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync {

CMutex::CMutex(const std::string& name, bool initialOwner, bool /*inheritable*/)
    : ASync(name, Detail::Created(KernelObject::MutexCreate(name, initialOwner)))
{
}

CMutex::CMutex(const std::string& name, Hint hint) : ASync(name, std::move(hint)) {}

CMutex::CMutex(const CMutex& other) = default;

CMutex& CMutex::operator=(const CMutex& other) = default;

CMutex::~CMutex() = default;

void CMutex::Release() const
{
    // Holds are counted: after three successful Acquires, the first two Releases only lower the
    // count and the third frees the mutex.
    if (!HintGet() || !HintGet()->MutexRelease()) throw sync_error();
}

CMutex CMutex::Open(const std::string& name, bool /*inheritable*/)
{
    Hint hint = KernelObject::Open(name, KernelObject::Kind::Mutex);
    xstl::ThrowUnavailableUnless(hint != nullptr, xstl::unavailable("Mutex"));
    return CMutex(name, std::move(hint));
}

bool CMutex::AvailabilityGet(const std::string& name)
{
    return KernelObject::Open(name, KernelObject::Kind::Mutex) != nullptr;
}

bool CMutex::Acquire(int32_t milliseconds) const
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    if (!HintGet()) throw xstl::uninitialized();
    // An abandoned mutex counts as acquired, because the caller does own it then.
    return Detail::WaitOne(HintGet(), milliseconds, [] {}) != KernelObject::TimedOut;
}

} // namespace Plintho::Sync
