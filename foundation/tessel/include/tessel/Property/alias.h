// The display name of an object (I/O point, device, log), under its own lock;
// setting it tells the observers of "aspect.alias" on the owner's subject.
#pragma once

#include <mutex>
#include <string>

#include "tessel/Behavior/unary_subject.h"

namespace tessel::Property {

inline constexpr char AspectAlias[] = "aspect.alias";

/// T is the owning class; it derives from alias<T> and shares the subject
/// (a virtual base) with its other properties.
template <class T> class alias : public virtual Behavior::unary_subject<T&, std::string> {
public:
    explicit alias(const std::string& initial) : _alias(initial) { this->publish(AspectAlias); }
    alias(const alias&) = delete;
    alias& operator=(const alias&) = delete;

    /// A copy: a reference would be read after the lock is gone.
    std::string get() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _alias;
    }

    /// Stores the alias and notifies "aspect.alias" with the owner, also when
    /// the alias did not change.
    void set(const std::string& alias)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _alias = alias;
        }
        // Notified after the lock is released: observers of the owner's other
        // aspects read the alias with the subject's mutex held, so holding
        // this lock while waiting for that mutex could deadlock.
        this->notify(AspectAlias, dynamic_cast<T&>(*this));
    }

private:
    // Guards _alias; never held while calling out.
    mutable std::mutex _mutex;
    std::string _alias;
};

} // namespace tessel::Property
