/*
 * Waits on many network objects with a single poll(), which another thread can interrupt through
 * an eventfd. Add collects the objects, Wait fills in the ready states of each entry, and Clear
 * empties the set for the next round. Wake raises the eventfd's counter, so a call made before
 * Wait starts is not lost but ends that Wait at once.
 */
#include "Plintho/Network/CPollSet.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Network/PollEvents.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Network/ANetworkObject.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "xstl/exceptions.h"

namespace Plintho::Network {

CPollSet::CPollSet() : _wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (_wakeFd < 0) throw Win32::network_error(errno);
}

CPollSet::~CPollSet()
{
    ::close(_wakeFd);
}

void CPollSet::Clear()
{
    _entries.clear();
}

// Only the pointer is kept, so the object must outlive its entry. The returned index stays valid
// until Clear.
std::size_t CPollSet::Add(const ANetworkObject& object, State::Type states)
{
    const Win32::CConnectionInfo* record = object.ConnectionInfoGet();
    if (!record || record->SocketGet() == Win32::CConnectionInfo::NoSocket) throw Win32::network_error(EBADF);
    _entries.push_back({&object, states, 0});
    return _entries.size() - 1;
}

bool CPollSet::Wait(std::int32_t milliseconds)
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("Milliseconds"));
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);

    std::vector<pollfd> entries;
    entries.reserve(_entries.size() + 1);
    // The eventfd takes slot 0, so the object at index i is found in slot i + 1.
    entries.push_back({_wakeFd, POLLIN, 0});
    for (Entry& entry : _entries) {
        entry.ready = 0;
        // The record is read anew on each Wait, so a socket replaced since Add is picked up.
        const Win32::CConnectionInfo& record = *entry.object->ConnectionInfoGet();
        entries.push_back({record.SocketGet(), Detail::EventsFor(record, entry.states), 0});
    }
    _woken = false;

    for (;;) {
        int wait = -1;
        if (milliseconds >= 0) {
            // Rounded up: with 0.3 ms left it waits 1 ms instead of spinning on zero waits until
            // the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int result = ::poll(entries.data(), entries.size(), wait);
        if (result < 0) {
            if (errno == EINTR) continue;
            throw Win32::network_error(errno);
        }
        if (result == 0) return false;

        bool came = false;
        if (entries[0].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the counter, so every Wake before now is consumed.
            while (::read(_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
            }
            _woken = came = true;
        }
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            if (entries[i + 1].revents == 0) continue;
            Entry& entry = _entries[i];
            // Connect and Close are let through even if Add did not name them. The call also
            // finishes a pending connect, and throws out of Wait when that connect failed.
            entry.ready = entry.object->ToggledStatesEnumerate() & (entry.states | State::Connect | State::Close);
            came = came || entry.ready != 0;
        }
        // poll() woke for a state the object does not listen to: wait on.
        if (came || (milliseconds >= 0 && Clock::now() >= deadline)) return came;
    }
}

void CPollSet::Wake()
{
    const std::uint64_t one = 1;
    // Several calls before a Wait add up in the counter and cause one wake-up.
    while (::write(_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

} // namespace Plintho::Network
