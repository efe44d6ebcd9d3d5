// The numeric identity of an object (I/O point, device), under its own lock;
// setting it tells the observers of "aspect.id" on the owner's subject.
#pragma once

#include <mutex>
#include <string>

#include "tessel/Behavior/unary_subject.h"

namespace tessel::Property {

inline constexpr char AspectId[] = "aspect.id";

/// T is the owning class; it derives from id<T, Id> and shares the subject
/// (a virtual base) with its other properties.
template <class T, class Id> class id : public virtual Behavior::unary_subject<T&, std::string> {
public:
    explicit id(Id value) : _id(value) { this->publish(AspectId); }
    id(const id&) = delete;
    id& operator=(const id&) = delete;

    Id get() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _id;
    }

    /// Stores the id and notifies "aspect.id" with the owner.
    void set(Id value)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _id = value;
        }
        // Notified after the lock is released: observers of the owner's other
        // aspects (the reading buffer's, of "value") read the id with the
        // subject's mutex held, so holding this lock while waiting for that
        // mutex could deadlock.
        this->notify(AspectId, dynamic_cast<T&>(*this));
    }

private:
    // Guards _id; never held while calling out.
    mutable std::mutex _mutex;
    Id _id;
};

} // namespace tessel::Property
