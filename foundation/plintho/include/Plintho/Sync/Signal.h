// An event: set by one thread, waited for by others. A self-resetting signal
// is consumed by the one wait that sees it.
#pragma once

#include <string>

#include "Plintho/Sync/ASync.h"

namespace Plintho::Sync {

class CSignal : public ASync {
public:
    /// Unnamed, self-resetting, not signalled.
    CSignal();
    /// The last flag has no effect. A name held by a mutex or semaphore throws sync_error.
    CSignal(const std::string& name, bool initialState, bool manualReset, bool unused = false);
    CSignal(const CSignal& other);
    CSignal& operator=(const CSignal& other);
    ~CSignal() override;

    void Set() const;
    void Reset() const;

    /// The existing signal of that name; xstl::unavailable "Event" when there is none.
    static CSignal Open(const std::string& name, bool inheritable = true);
    static bool AvailabilityGet(const std::string& name);

private:
    CSignal(const std::string& name, Hint hint);
};

} // namespace Plintho::Sync
