/*
 * Wraps the engine's counting semaphores and turns its refusals into exceptions. Waiting is not
 * done here; this code creates or opens the object and gives counts back.
 */
#include "Plintho/Sync/Semaphore.h"

#include <stdexcept>

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"
#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync {

namespace {

AWaitable::Hint Created(const std::string& name, uint32_t maximum, uint32_t initial)
{
    // A maximum and initial count that are both 0 pass this test; SemaphoreCreate refuses them,
    // which ends in sync_error.
    xstl::ThrowInvalidArgumentUnless(maximum >= initial, std::invalid_argument("Initial"));
    return Detail::Created(KernelObject::SemaphoreCreate(name, initial, maximum));
}

} // namespace

CSemaphore::CSemaphore(const std::string& name, uint32_t maximum, uint32_t initial, bool /*inheritable*/)
    : ASync(name, Created(name, maximum, initial))
{
}

CSemaphore::CSemaphore(const std::string& name, Hint hint) : ASync(name, std::move(hint)) {}

CSemaphore::CSemaphore(const CSemaphore& other) = default;

CSemaphore& CSemaphore::operator=(const CSemaphore& other) = default;

CSemaphore::~CSemaphore() = default;

void CSemaphore::Release(uint32_t count) const
{
    // All or nothing: with a maximum of 5 and a count of 4, releasing 2 adds none and throws. A
    // count of 0 throws too.
    if (!HintGet() || !HintGet()->SemaphoreRelease(count)) throw sync_error();
}

CSemaphore CSemaphore::Open(const std::string& name, bool /*inheritable*/)
{
    // Null stands both for an unknown name and for a name held by another kind of object.
    Hint hint = KernelObject::Open(name, KernelObject::Kind::Semaphore);
    xstl::ThrowUnavailableUnless(hint != nullptr, xstl::unavailable("Semaphore"));
    return CSemaphore(name, std::move(hint));
}

bool CSemaphore::AvailabilityGet(const std::string& name)
{
    return KernelObject::Open(name, KernelObject::Kind::Semaphore) != nullptr;
}

} // namespace Plintho::Sync
