#include "Plintho/Sync/ASync.h"

#include "Sync/WaitCommon.h"

namespace Plintho::Sync {

ASync::ASync(const std::string& alias, Hint hint) : AWaitable(alias, std::move(hint)) {}

ASync::ASync(const ASync& other) = default;

ASync& ASync::operator=(const ASync& other) = default;

bool ASync::Poll(int32_t milliseconds) const
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    xstl::uninitialized missing;
    if (!HintGet()) throw missing;
    return PollObject(*this, milliseconds);
}

bool ASync::PollObject(const ASync& object, int32_t milliseconds)
{
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    xstl::ThrowInvalidArgumentUnless(object.HintGet() != nullptr, std::invalid_argument("Object"));
    return Detail::Wait({object.HintGet()}, milliseconds, false, [] {}) == 0;
}

int ASync::PollObjects(const std::vector<const ASync*>& objects, int32_t milliseconds, bool all)
{
    xstl::ThrowInvalidArgumentUnless(!objects.empty(), std::invalid_argument("Objects"));
    Detail::MillisecondsCheck(milliseconds, "Milliseconds");
    std::vector<std::shared_ptr<KernelObject>> hints;
    hints.reserve(objects.size());
    for (const ASync* object : objects)
        hints.push_back(object ? object->HintGet() : nullptr);
    return Detail::Wait(hints, milliseconds, all, [] {});
}

} // namespace Plintho::Sync
