/*
 * One background thread flushes the registered logs in turn, then sleeps until the earliest time a
 * flush returned. Add and Remove change the set under its lock, while the lifecycle lock keeps a
 * start from overlapping an end. Wake takes only the innermost lock, so a flush may call it on the
 * timer thread itself.
 */
#include "CommitTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "Database/QuorvaneDb.h"

namespace Orvik::Quorvane::Database::CommitTimer {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    std::mutex lifecycle; // serialises starting and ending the thread; outermost
    std::mutex lock;      // guards databases; held while the thread flushes them
    std::set<CQuorvaneDb*> databases;
    std::mutex wakeLock; // guards woken and ending; innermost
    std::condition_variable wakeSignal;
    bool woken = false;
    bool ending = false;
    std::thread thread; // under lifecycle
};

// Never destroyed: a log may still close while the process exits.
Timer& TimerGet()
{
    static Timer* timer = new Timer;
    return *timer;
}

void Run(Timer& timer)
{
    for (;;) {
        Clock::time_point next = Clock::time_point::max();
        {
            std::lock_guard lock(timer.lock);
            // With a row uncommitted and the last commit 100 ms ago, Flush asks for 150 ms from
            // now at the latest.
            for (CQuorvaneDb* database : timer.databases)
                next = std::min(next, database->Flush());
        }
        std::unique_lock wake(timer.wakeLock);
        // A wake during the flushes leaves its flag set, so the wait returns at once.
        const auto called = [&] { return timer.woken || timer.ending; };
        if (next == Clock::time_point::max())
            timer.wakeSignal.wait(wake, called);
        else
            timer.wakeSignal.wait_until(wake, next, called);
        if (timer.ending) return;
        timer.woken = false;
    }
}

} // namespace

void Add(CQuorvaneDb& database)
{
    Timer& timer = TimerGet();
    std::lock_guard life(timer.lifecycle);
    {
        std::lock_guard lock(timer.lock);
        timer.databases.insert(&database);
    }
    if (timer.thread.joinable()) {
        Wake();
        return;
    }
    {
        std::lock_guard wake(timer.wakeLock);
        // Still set from the last Remove; the new thread would quit after one pass.
        timer.ending = false;
        timer.woken = false;
    }
    timer.thread = std::thread(Run, std::ref(timer));
}

void Remove(CQuorvaneDb& database)
{
    Timer& timer = TimerGet();
    std::lock_guard life(timer.lifecycle);
    {
        std::lock_guard lock(timer.lock);
        timer.databases.erase(&database);
        if (!timer.databases.empty()) return;
    }
    // A closed log's destructor removes it again, perhaps after the thread was joined.
    if (!timer.thread.joinable()) return;
    {
        std::lock_guard wake(timer.wakeLock);
        timer.ending = true;
    }
    timer.wakeSignal.notify_one();
    // Joined with the list's lock released, since the thread may need it to finish a pass.
    timer.thread.join();
}

void Wake()
{
    Timer& timer = TimerGet();
    {
        std::lock_guard wake(timer.wakeLock);
        timer.woken = true;
    }
    timer.wakeSignal.notify_one();
}

} // namespace Orvik::Quorvane::Database::CommitTimer
