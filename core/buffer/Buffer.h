// The reading buffer: samples a set of I/O points at a fixed interval. It keeps
// the latest snapshot of every watched point, appends a copy of all of them
// (a Reading) to its queue once per elapsed interval and announces "update";
// its observers pop the readings and let the points express the snapshots.
//
// One hidden manager thread per process serves every buffer: it exists while
// at least one buffer exists (the first buffer starts it, the last stops it).
// Lock order: the manager's process-wide lock, then a buffer's data lock,
// for the sampling only. "update" is notified under the buffer's subject
// lock alone, never under the manager's: an observer may take its time (a
// log writes its database) without holding up any other buffer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"
#include "io/AIO.h"
#include "tessel/Behavior/unary_subject.h"
#include "xstl/command.h"
#include "xstl/handle.h"
#include "xstl/memento.h"

namespace Orvik::Buffer {

class CBuffer : public tessel::Behavior::unary_subject<CBuffer&, std::string> {
public:
    struct Reading {
        /// The latest snapshot of every watched point that stored a value
        /// since it was watched, by point id.
        std::map<unsigned short, xstl::memento> mementos;
        /// The local time of the value most recently taken into the map.
        Plintho::System::Time::CTime time;
    };

    /// Publishes "update" and registers with the manager (starting it for
    /// the first buffer of the process). The first reading is due one
    /// interval after construction.
    explicit CBuffer(const Plintho::System::Time::CRelativeTime& interval);
    /// Unregisters (pending notifications dropped; a running one finished
    /// first) and detaches from every watched point; the last buffer stops
    /// the manager thread. Never from inside its own "update" notification.
    virtual ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    /// Observes the point's "value" and "activity"; a point already watched
    /// is ignored. The subject's invalid_argument passes on.
    void Watch(xstl::handle<IO::AIO> point);
    /// Stops observing the point and drops it from the next readings;
    /// invalid_argument "observer" for a point this buffer does not watch.
    void Remove(xstl::handle<IO::AIO> point);
    /// The oldest queued reading, taken off the queue; unavailable "Reading"
    /// when none is queued.
    Reading Pop();
    /// No reading is queued.
    bool EOB() const;
    Plintho::System::Time::CRelativeTime IntervalGet() const;
    /// Takes effect from the next due time on; the schedule is not restarted.
    void IntervalSet(const Plintho::System::Time::CRelativeTime& interval);

private:
    class _CManager;
    using Clock = std::chrono::steady_clock;

    void _PushIO(IO::AIO& point);
    void _ChangeActive(IO::AIO& point);
    /// One tick: queues a reading when one is due; true when it did. The
    /// manager's lock is held.
    bool _IdleProc();

    xstl::mem_cmd1_ref_t<void, IO::AIO&, CBuffer> _valueObserver;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, CBuffer> _activityObserver;

    // Guards every field below. Innermost of all locks: nothing is called
    // while it is held.
    mutable std::mutex _mutex;
    Reading _current;
    std::deque<Reading> _queue;
    std::list<xstl::handle<IO::AIO>> _watched;
    Plintho::System::Time::CRelativeTime _interval;
    // The due base of the next reading, on a clock that no change of the
    // wall clock (daylight saving, a set clock) moves.
    Clock::time_point _last;
};

} // namespace Orvik::Buffer
