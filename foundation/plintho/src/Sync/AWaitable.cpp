/*
 * Gives waitable objects their alias and kernel object, and the waits on them. Poll and PollObject
 * wait for one object and write a debug message when the wait fails; PollObjects waits on a list
 * with an empty callback instead.
 */
#include "Plintho/Sync/AWaitable.h"

#include <cerrno>
#include <stdexcept>
#include <string>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Sync {

namespace {

void FailedWaitReport()
{
    // Read before anything else, since building the message could change errno.
    const int error = errno;
    Debug::Output("\nERROR: Wait failed in PollObject()...\n\t" + SystemMessage(error) + "\n");
}

} // namespace

AWaitable::AWaitable(const std::string& alias, Hint hint) : _alias(alias), _hint(std::move(hint)) {}

AWaitable::AWaitable(const AWaitable& other) = default;

AWaitable& AWaitable::operator=(const AWaitable& other) = default;

AWaitable::~AWaitable() = default;

bool AWaitable::Poll(int32_t milliseconds) const
{
    Detail::MillisecondsCheck(milliseconds, "milliseconds");
    // An object without a hint is reported as uninitialized here, but as a bad argument when
    // handed to PollObject directly.
    if (!_hint) throw xstl::uninitialized();
    return PollObject(*this, milliseconds);
}

bool AWaitable::PollObject(const AWaitable& object, int32_t milliseconds)
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    // Holding a shared copy keeps the kernel object alive for the whole wait.
    const Hint hint = object.HintCopy();
    if (!hint) throw std::invalid_argument("Object");
    return Detail::WaitOne(hint, milliseconds, FailedWaitReport) == 0;
}

int AWaitable::PollObjects(const std::vector<const AWaitable*>& objects, int32_t milliseconds, bool all)
{
    if (objects.empty()) throw std::invalid_argument("Objects");
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    std::vector<std::shared_ptr<KernelObject>> hints;
    hints.reserve(objects.size());
    // Null entries stay in the list as empty hints, which keeps its positions equal to the
    // caller's.
    for (const AWaitable* object : objects)
        hints.push_back(object ? object->HintCopy() : nullptr);
    return Detail::Wait(hints, milliseconds, all, [] {});
}

} // namespace Plintho::Sync
