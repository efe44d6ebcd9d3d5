/*
 * Plays one sound at a time and blocks the calling thread until it ends, fails or is cancelled.
 * The end arrives through _Finished and a cancel through Cancel, and both can come from other
 * threads; each sets a flag under the mutex and wakes the waiting _PlayAndWait. A running id tells
 * the end of the current sound from a late one.
 */
#include "Alarms/CanberraPlayer.h"

#include <canberra.h>
#include <chrono>

#include <QApplication>
#include <QMetaObject>

#include "Plintho/Debug.h"

namespace Orvik::Quorvane {

namespace {

// How long a cancelled sound may take to report its end.
constexpr auto CancelPatience = std::chrono::seconds(5);

} // namespace

CCanberraPlayer::~CCanberraPlayer()
{
    if (_context) ca_context_destroy(_context);
}

void CCanberraPlayer::_Finished(ca_context*, std::uint32_t id, int error, void* player)
{
    auto* self = static_cast<CCanberraPlayer*>(player);
    {
        std::lock_guard lock(self->_mutex);
        if (id != self->_playing) return; // a late end of a cancelled sound
        self->_done = true;
        self->_error = error;
    }
    self->_changed.notify_all();
}

bool CCanberraPlayer::_PlayAndWait(const char* property, const std::string& value)
{
    if (!_context) {
        if (int error = ca_context_create(&_context); error != CA_SUCCESS) {
            Plintho::Debug::Output(std::string("Alarm sound: no context: ") + ca_strerror(error) + "\n");
            _context = nullptr;
            return false;
        }
    }
    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS) return false;
    ca_proplist_sets(properties, property, value.c_str());
    ca_proplist_sets(properties, CA_PROP_MEDIA_ROLE, "event");
    {
        std::lock_guard lock(_mutex);
        // Reset before the sound starts, since its end may be reported before ca_context_play_full
        // returns.
        _done = false;
        _error = 0;
        _cancelled = false;
        _playing = ++_id;
    }
    const int error = ca_context_play_full(_context, _id, properties, &CCanberraPlayer::_Finished, this);
    ca_proplist_destroy(properties);
    if (error != CA_SUCCESS) {
        Plintho::Debug::Output("Alarm sound: " + value + ": " + ca_strerror(error) + "\n");
        return false;
    }
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _done || _cancelled; });
    if (!_done) {
        // _Finished takes the same mutex, so it is released while the cancel is under way. The
        // wait that follows is bounded, so a sound that does not report its end cannot block the
        // thread for good.
        lock.unlock();
        ca_context_cancel(_context, _id);
        lock.lock();
        _changed.wait_for(lock, CancelPatience, [&] { return _done; });
        return false;
    }
    if (_error != CA_SUCCESS) {
        Plintho::Debug::Output("Alarm sound: " + value + ": " + ca_strerror(_error) + "\n");
        return false;
    }
    return true;
}

bool CCanberraPlayer::Play(const std::string& path)
{
    return _PlayAndWait(CA_PROP_MEDIA_FILENAME, path);
}

bool CCanberraPlayer::Beep()
{
    if (_PlayAndWait(CA_PROP_EVENT_ID, "bell")) return true;
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(application)) return false;
    // Reached only with a QApplication. True then means that the beep was queued, not that it was
    // heard.
    QMetaObject::invokeMethod(
        application, [] { QApplication::beep(); }, Qt::QueuedConnection);
    return true;
}

void CCanberraPlayer::Cancel()
{
    {
        std::lock_guard lock(_mutex);
        _cancelled = true;
    }
    _changed.notify_all();
}

} // namespace Orvik::Quorvane
