/*
 * Wraps the engine's events: Set and Reset change the state that waiting threads test, and a
 * missing engine object or failed creation or opening becomes an exception.
 */
#include "Plintho/Sync/Signal.h"

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"
#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync {

CSignal::CSignal() : CSignal(std::string(), false, false) {}

// EventCreate takes the two flags in the opposite order. If the name already belongs to a live
// event, that event is shared and both flags are ignored.
CSignal::CSignal(const std::string& name, bool initialState, bool manualReset, bool /*unused*/)
    : ASync(name, Detail::Created(KernelObject::EventCreate(name, manualReset, initialState)))
{
}

CSignal::CSignal(const std::string& name, Hint hint) : ASync(name, std::move(hint)) {}

CSignal::CSignal(const CSignal& other) = default;

CSignal& CSignal::operator=(const CSignal& other) = default;

CSignal::~CSignal() = default;

void CSignal::Set() const
{
    if (!HintGet()) throw sync_error();
    // Without manual reset, the first wait to succeed clears the state again, so one Set lets one
    // waiter through.
    HintGet()->EventSet();
}

void CSignal::Reset() const
{
    if (!HintGet()) throw sync_error();
    HintGet()->EventReset();
}

CSignal CSignal::Open(const std::string& name, bool /*inheritable*/)
{
    Hint hint = KernelObject::Open(name, KernelObject::Kind::Event);
    xstl::ThrowUnavailableUnless(hint != nullptr, xstl::unavailable("Event"));
    return CSignal(name, std::move(hint));
}

bool CSignal::AvailabilityGet(const std::string& name)
{
    return KernelObject::Open(name, KernelObject::Kind::Event) != nullptr;
}

} // namespace Plintho::Sync
