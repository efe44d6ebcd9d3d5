// The observer mechanism every layer publishes its changes through: a subject
// publishes named aspects, observers (command objects) attach to an aspect,
// and a notification calls the observers of that aspect in attach order, on
// the notifying thread, with the subject's mutex held.
#pragma once

#include <algorithm>
#include <list>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "Plintho/Debug.h"

namespace tessel::Behavior {

/// Registrations and published aspects of one subject. Attach and detach may
/// be called from inside a notification, also for the aspect being notified:
/// an observer attached there is called later in the same pass, one detached
/// there is not called any more, and the running walk stays valid.
template <class Cmd, class Key = std::string> class _subject_base {
public:
    using command_type = Cmd;
    using key_type = Key;

    _subject_base() = default;
    // A copy would call the original's observers, which detach from the
    // original only: subjects are not copied.
    _subject_base(const _subject_base&) = delete;
    _subject_base& operator=(const _subject_base&) = delete;
    /// Neither notifies nor deletes the observers.
    virtual ~_subject_base() = default;

    /// Makes an aspect attachable; publishing one twice changes nothing.
    void publish(Key aspect)
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        _published.push_back(std::move(aspect));
    }

    /// Registers the observer after the aspect's existing registrations.
    /// Throws invalid_argument "observer" for null, then "aspect" for an
    /// aspect that was not published.
    void attach(Key aspect, Cmd* observer)
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        _Check(aspect, observer);
        _observers[aspect].push_back(observer);

        std::ostringstream trace;
        trace.imbue(std::locale::classic());
        trace << "Thread " << ::gettid() << " is attaching observer(" << static_cast<const void*>(observer)
              << ") to aspect (" << aspect << ") of subject (" << static_cast<const void*>(this) << ")\n";
        Plintho::Debug::Output(trace.str());
    }

    /// Removes the first registration of the observer for the aspect.
    /// Throws invalid_argument "observer" for null, "aspect" for an aspect
    /// that was not published, "observer" when the observer is not attached.
    void detach(Key aspect, Cmd* observer)
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        _Check(aspect, observer);
        auto found = _observers.find(aspect);
        if (found == _observers.end()) throw std::invalid_argument("observer");
        auto& list = found->second;
        auto registration = std::find(list.begin(), list.end(), observer);
        if (registration == list.end()) throw std::invalid_argument("observer");
        if (_walks > 0) {
            // A walk may stand on this node: blank it, erase it when the
            // outermost walk has ended.
            *registration = nullptr;
            _stale = true;
        } else {
            list.erase(registration);
            if (list.empty()) _observers.erase(found);
        }
    }

protected:
    /// Calls every observer of the aspect with the arguments, in attach order.
    /// An observer's exception ends the walk and reaches the caller.
    template <class... Args> void _notify(const Key& aspect, Args&... arguments) const
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        auto found = _observers.find(aspect);
        if (found == _observers.end()) return;
        Walk walk(*this);
        // Map nodes and list nodes stay put while a walk runs: attach only
        // appends, detach only blanks. end() is read afresh at every step, so
        // registrations appended during the walk are reached.
        const auto& list = found->second;
        for (auto registration = list.begin(); registration != list.end(); ++registration) {
            if (Cmd* observer = *registration) (*observer)(arguments...);
        }
    }

private:
    // Counts the walks running on the owning thread (notifications may nest)
    // and drops blanked registrations when the outermost one ends, also when
    // it ends by an exception.
    class Walk {
    public:
        explicit Walk(const _subject_base& subject) : _subject(subject) { ++_subject._walks; }
        ~Walk()
        {
            if (--_subject._walks == 0 && _subject._stale) _subject._Purge();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        const _subject_base& _subject;
    };

    void _Check(const Key& aspect, Cmd* observer) const
    {
        if (observer == nullptr) throw std::invalid_argument("observer");
        if (std::find(_published.begin(), _published.end(), aspect) == _published.end())
            throw std::invalid_argument("aspect");
    }

    void _Purge() const noexcept
    {
        for (auto entry = _observers.begin(); entry != _observers.end();) {
            entry->second.remove(nullptr);
            entry = entry->second.empty() ? _observers.erase(entry) : std::next(entry);
        }
        _stale = false;
    }

    // Recursive: observers may notify, attach and detach on the notifying
    // thread. Guards _published, _observers, _walks and _stale.
    mutable std::recursive_mutex _mutex;
    std::vector<Key> _published;
    // Per aspect, the registrations in attach order; null marks one detached
    // during a walk. Mutable because notify (const) purges those.
    mutable std::map<Key, std::list<Cmd*>> _observers;
    mutable int _walks = 0;
    mutable bool _stale = false;
};

} // namespace tessel::Behavior
