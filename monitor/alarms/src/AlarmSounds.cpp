/*
 * Plays alarm sounds on a thread of its own, so a caller that asks for a sound does not wait for
 * it to play. Request puts the path at the end of _waiting and its key in _keys; _Run takes the
 * front entry, frees its key and calls the player with the lock released. _mutex guards both
 * containers and the two flags, and _changed signals new work, the stop and the end of the thread.
 */
#include "Alarms/AlarmSounds.h"

#include <chrono>
#include <exception>

#include "Plintho/Debug.h"

namespace Orvik::Quorvane {

CSoundQueue::CSoundQueue(std::shared_ptr<ISoundPlayer> player) : _player(std::move(player))
{
    _thread = std::thread([this] { _Run(); });
}

CSoundQueue::~CSoundQueue()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _waiting.clear();
        _keys.clear();
    }
    _changed.notify_all();
    // A sound taken just before the stop may start after a first Cancel:
    // cancel until the thread has ended.
    std::unique_lock lock(_mutex);
    while (!_finished) {
        lock.unlock();
        if (_player) _player->Cancel();
        lock.lock();
        _changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return _finished; });
    }
    lock.unlock();
    _thread.join();
}

void CSoundQueue::Request(const AlarmKey& key, const std::string& path)
{
    {
        std::lock_guard lock(_mutex);
        // A key already waiting keeps its first path and its place; the second request for it is
        // dropped.
        if (_stopping || !_keys.insert(key).second) return;
        _waiting.emplace_back(key, path);
    }
    _changed.notify_one();
}

std::size_t CSoundQueue::WaitingGet() const
{
    std::lock_guard lock(_mutex);
    return _waiting.size();
}

void CSoundQueue::_Run()
{
    Plintho::Debug::Output("Alarm sound thread started\n");
    for (;;) {
        std::pair<AlarmKey, std::string> sound;
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [&] { return _stopping || !_waiting.empty(); });
            if (_stopping) break;
            sound = std::move(_waiting.front());
            _waiting.pop_front();
            // Freed before the sound plays, so an alarm that fires during its own sound can queue
            // one more.
            _keys.erase(sound.first);
        }
        try {
            if (!_player) {
                Plintho::Debug::Output("Alarm: no sound output for \"" + sound.second + "\"\n");
                continue;
            }
            // An empty path goes straight to the beep, and a failed play falls through to it.
            if (!sound.second.empty() && _player->Play(sound.second)) continue;
            if (!sound.second.empty()) Plintho::Debug::Output("Alarm: could not play \"" + sound.second + "\"\n");
            if (!_player->Beep()) Plintho::Debug::Output("Alarm: could not beep\n");
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("Alarm: sound failed: ") + e.what() + "\n");
        }
    }
    Plintho::Debug::Output("Alarm sound thread stopped\n");
    {
        std::lock_guard lock(_mutex);
        _finished = true;
    }
    _changed.notify_all();
}

} // namespace Orvik::Quorvane
