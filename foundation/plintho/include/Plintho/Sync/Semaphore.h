// A counting semaphore.
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/Sync/ASync.h"

namespace Plintho::Sync {

class CSemaphore : public ASync {
public:
    /// invalid_argument "Initial" when `initial` exceeds `maximum`; sync_error
    /// when the semaphore cannot be made (maximum 0, a name held by another kind).
    explicit CSemaphore(const std::string& name = std::string(), uint32_t maximum = 1, uint32_t initial = 1,
                        bool inheritable = true);
    CSemaphore(const CSemaphore& other);
    CSemaphore& operator=(const CSemaphore& other);
    ~CSemaphore() override;

    /// Adds `count`; sync_error when that would pass the maximum.
    void Release(uint32_t count) const;

    /// The existing semaphore of that name; xstl::unavailable "Semaphore" when there is none.
    static CSemaphore Open(const std::string& name, bool inheritable = true);
    static bool AvailabilityGet(const std::string& name);

private:
    CSemaphore(const std::string& name, Hint hint);
};

} // namespace Plintho::Sync
