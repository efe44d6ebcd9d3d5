// The base of the synchronisation objects and threads: waits on one object or
// on several at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Plintho/Sync/AWaitable.h"

namespace Plintho::Sync {

class ASync : public AWaitable {
public:
    /// As AWaitable::Poll, with the text "Milliseconds" for a bad time-out.
    bool Poll(int32_t milliseconds) const override;

    /// Waits at most `milliseconds` for the object: true when it was signalled,
    /// false when the time ran out or a mutex was abandoned (then owned all the
    /// same). invalid_argument "Milliseconds" or "Object"; sync_error when the
    /// wait fails.
    static bool PollObject(const ASync& object, int32_t milliseconds);

    /// Waits at most `milliseconds` for any one (`all` false) or all of the
    /// objects. Returns -1 when the time ran out, else the index of the
    /// signalled object (the lowest when several are; only that one is
    /// consumed), 0 when all were (all consumed together), 128 plus the index
    /// for an abandoned mutex. invalid_argument "Objects" or "Milliseconds";
    /// sync_error when the wait fails (an object without native object, more
    /// than 64 objects, the same object twice in a wait for all).
    static int PollObjects(const std::vector<const ASync*>& objects, int32_t milliseconds, bool all);

protected:
    ASync(const std::string& alias, Hint hint);
    ASync(const ASync& other);
    ASync& operator=(const ASync& other);
};

} // namespace Plintho::Sync
