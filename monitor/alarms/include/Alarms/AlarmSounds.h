// Sounds of firing alarms. The input thread only queues them; one player
// thread, started and stopped by the queue, plays sounds and beeps in turn,
// so a long sound never holds up acquisition. At most one sound per alarm
// waits; a sound that fails to play beeps instead.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "Alarms/Alarm.h"

namespace Orvik::Quorvane {

/// How sounds reach the speaker. Play and Beep run on the queue's thread and
/// return when the sound has ended; Cancel comes from another thread and
/// ends a sound that is playing.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    /// Plays a sound file to its end; false when it could not be played.
    virtual bool Play(const std::string& path) = 0;
    /// The simple beep; false when it could not be given.
    virtual bool Beep() = 0;
    virtual void Cancel() = 0;
};

class CSoundQueue {
public:
    /// Starts the player thread; a null player makes every sound a debug
    /// line.
    explicit CSoundQueue(std::shared_ptr<ISoundPlayer> player);
    /// Drops what waits, cancels what plays and stops the thread.
    ~CSoundQueue();
    CSoundQueue(const CSoundQueue&) = delete;
    CSoundQueue& operator=(const CSoundQueue&) = delete;

    /// Queues the beep (empty path) or the sound file of an alarm, unless
    /// that alarm has one waiting already. Never waits for the player.
    void Request(const AlarmKey& key, const std::string& path);
    /// Waiting sounds (for tests).
    std::size_t WaitingGet() const;

private:
    void _Run();

    const std::shared_ptr<ISoundPlayer> _player;
    mutable std::mutex _mutex; // guards _waiting, _keys, _stopping, _finished
    std::condition_variable _changed;
    std::deque<std::pair<AlarmKey, std::string>> _waiting;
    std::set<AlarmKey> _keys; // the alarms in _waiting
    bool _stopping = false;
    bool _finished = false;
    std::thread _thread; // started by the constructor, joined by the destructor
};

} // namespace Orvik::Quorvane
