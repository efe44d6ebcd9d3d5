/*
 * Checks the arguments of waits on synchronization objects and passes their kernel objects to the
 * shared wait functions. The member Poll ends in PollObject for one object, while PollObjects
 * takes a list and waits for one or all of them. Failed waits get an empty callback here, so this
 * code reports nothing itself.
 */
#include "Plintho/Sync/ASync.h"

#include <stdexcept>

#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync {

ASync::ASync(const std::string& alias, Hint hint) : AWaitable(alias, std::move(hint)) {}

ASync::ASync(const ASync& other) = default;

ASync& ASync::operator=(const ASync& other) = default;

bool ASync::Poll(int32_t milliseconds) const
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    if (!HintGet()) throw xstl::uninitialized();
    return PollObject(*this, milliseconds);
}

bool ASync::PollObject(const ASync& object, int32_t milliseconds)
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    // The local copy shares ownership, keeping the kernel object alive until the wait is over.
    const Hint hint = object.HintCopy();
    if (!hint) throw std::invalid_argument("Object");
    return Detail::WaitOne(hint, milliseconds, [] {}) == 0;
}

int ASync::PollObjects(const std::vector<const ASync*>& objects, int32_t milliseconds, bool all)
{
    if (objects.empty()) throw std::invalid_argument("Objects");
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    std::vector<std::shared_ptr<KernelObject>> hints;
    hints.reserve(objects.size());
    // A null pointer becomes an empty hint rather than being skipped, so positions still match the
    // caller's list.
    for (const ASync* object : objects)
        hints.push_back(object ? object->HintCopy() : nullptr);
    return Detail::Wait(hints, milliseconds, all, [] {});
}

} // namespace Plintho::Sync
