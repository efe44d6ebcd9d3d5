// One wait over several network objects and a wake-up that any thread may
// trigger: a single poll() over the objects' sockets and an eventfd.
//
// The set is rebuilt for every wait (Clear, Add, Wait) and used by one thread;
// only Wake may be called from others. poll() is level-triggered: an object
// that can send is ready at once whenever Write is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Plintho/Network/State.h"

namespace Plintho::Network {

class ANetworkObject;

class CPollSet {
public:
    /// Creates the wake-up; throws Win32::network_error when the system refuses it.
    CPollSet();
    ~CPollSet();
    CPollSet(const CPollSet&) = delete;
    CPollSet& operator=(const CPollSet&) = delete;

    /// Empties the set (the wake-up stays armed).
    void Clear();
    /// Adds an object with a socket, listening to `states`; returns its index.
    /// The object must outlive the next Wait. Throws Win32::network_error
    /// (EBADF) for an object without socket.
    std::size_t Add(const ANetworkObject& object, State::Type states);

    /// Waits at most `milliseconds` (-1 without limit) until an object has one
    /// of its states or Wake is called. Returns true when either came. After
    /// it, StatesGet tells each object's states as its ToggledStatesEnumerate
    /// derives them, narrowed to those asked for (a completed connect and a
    /// hang-up are told unasked, so no one waits on them), and WokenGet whether Wake
    /// was called (the wake-up is then consumed). Throws invalid_argument
    /// "Milliseconds" below -1, and what an object's ToggledStatesEnumerate throws.
    bool Wait(std::int32_t milliseconds);
    State::Type StatesGet(std::size_t index) const { return _entries.at(index).ready; }
    bool WokenGet() const { return _woken; }

    /// Ends the current or next Wait; callable from any thread.
    void Wake();

private:
    struct Entry {
        const ANetworkObject* object;
        State::Type states;
        State::Type ready;
    };

    int _wakeFd;
    std::vector<Entry> _entries;
    bool _woken = false;
};

} // namespace Plintho::Network
