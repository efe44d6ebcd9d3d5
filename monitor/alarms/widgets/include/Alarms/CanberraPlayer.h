// The sound player of the monitor on libcanberra: one context, created and
// used on the thread that plays (the alarm sound queue's). Files play
// through the media file name property, awaited to their end; the beep is
// the theme's "bell" event, failing that the display's bell on the
// user-interface thread. Failures are debug lines.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "Alarms/AlarmSounds.h"

struct ca_context;

namespace Orvik::Quorvane {

class CCanberraPlayer : public ISoundPlayer {
public:
    CCanberraPlayer() = default;
    ~CCanberraPlayer() override;
    CCanberraPlayer(const CCanberraPlayer&) = delete;
    CCanberraPlayer& operator=(const CCanberraPlayer&) = delete;

    bool Play(const std::string& path) override;
    bool Beep() override;
    void Cancel() override;

private:
    /// Plays one sound given by a property and waits for its end or a
    /// cancel; true when it played to its end.
    bool _PlayAndWait(const char* property, const std::string& value);
    static void _Finished(ca_context* context, std::uint32_t id, int error, void* player);

    ca_context* _context = nullptr; // the playing thread's only
    std::uint32_t _id = 0;          // of the sound playing now (playing thread)
    std::mutex _mutex;              // guards _playing, _done, _error, _cancelled
    std::uint32_t _playing = 0;
    std::condition_variable _changed;
    bool _done = false;
    int _error = 0;
    bool _cancelled = false;
};

} // namespace Orvik::Quorvane
