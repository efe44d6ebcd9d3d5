// The common base of everything a thread can wait on: mutexes, semaphores,
// signals, threads and network objects. The native object is a record of our
// own wait engine (KernelObject), shared by every copy of the wrapper and freed
// by the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plintho::Sync {

class KernelObject;

class AWaitable {
public:
    /// The native object; null when there is none. Copies share it.
    using Hint = std::shared_ptr<KernelObject>;

    virtual ~AWaitable();

    const std::string& AliasGet() const { return _alias; }

    /// Waits at most `milliseconds` (-1: without limit, 0: test only) for the
    /// object. True when it was signalled; false when the time ran out or a
    /// mutex was abandoned (the caller owns it then all the same).
    /// Throws invalid_argument "milliseconds" for other negative time-outs,
    /// xstl::uninitialized without a native object, sync_error when the wait fails.
    virtual bool Poll(int32_t milliseconds) const;

    /// As ASync::PollObject; a failed wait is also written to the debug output.
    static bool PollObject(const AWaitable& object, int32_t milliseconds);
    /// As ASync::PollObjects.
    static int PollObjects(const std::vector<const AWaitable*>& objects, int32_t milliseconds, bool all);

protected:
    AWaitable(const std::string& alias, Hint hint);
    AWaitable(const AWaitable& other);
    AWaitable& operator=(const AWaitable& other);

    void HintSet(Hint hint) { _hint = std::move(hint); }
    const Hint& HintGet() const { return _hint; }
    /// The native object for a wait from any thread. An object whose native
    /// object its owner replaces while others wait on it hands out a copy
    /// taken under its own lock.
    virtual Hint HintCopy() const { return _hint; }

private:
    std::string _alias;
    Hint _hint;
};

} // namespace Plintho::Sync
