// Mutexes: recursion, ownership, abandonment by an owner that ends, and the
// scope lock.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/Lock.h"
#include "Plintho/Sync/Mutex.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/command.h"

namespace {

using namespace Plintho::Sync;
using namespace std::chrono_literals;
using Plintho::Thread::CThread;

bool TakenElsewhere(const CMutex& mutex)
{
    bool taken = false;
    std::thread([&] {
        taken = mutex.Poll(0);
        if (taken) mutex.Release();
    }).join();
    return taken;
}

// A command that takes a mutex and returns without releasing it.
struct CTakeAndEnd : xstl::nonary_cmd<void> {
    explicit CTakeAndEnd(const CMutex& m) : mutex(m) {}
    void operator()() override { mutex.Poll(-1); }
    const CMutex& mutex;
};

TEST(SyncMutexTest, OwnerTakesItRecursivelyAndReleasesAsOften)
{
    CMutex mutex;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(mutex.Poll(0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TakenElsewhere(mutex)) << "after " << i << " releases";
        mutex.Release();
    }
    EXPECT_TRUE(TakenElsewhere(mutex));
    EXPECT_THROW(mutex.Release(), Plintho::sync_error);

    CMutex owned("", true);
    EXPECT_FALSE(TakenElsewhere(owned));
    owned.Release();
    EXPECT_TRUE(TakenElsewhere(owned));
}

TEST(SyncMutexTest, WaiterGetsTheMutexWhenTheOwnerReleases)
{
    CMutex mutex("", true);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = mutex.Poll(-1);
        mutex.Release();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got);
    mutex.Release();
    waiter.join();
    EXPECT_TRUE(got);
}

struct AbandonCase {
    const char* owner;
    std::function<void(const CMutex&)> takeAndEnd; // returns once the owner has ended
};

TEST(SyncMutexTest, MutexOfAnEndedOwnerIsAbandonedToTheNextWaiter)
{
    const AbandonCase owners[] = {
        {"std::thread", [](const CMutex& m) { std::thread([&] { m.Poll(-1); }).join(); }},
        {"CThread",
         [](const CMutex& m) {
             CThread thread(new CTakeAndEnd(m));
             thread.Activate();
             thread.WaitForCompletion();
         }},
        {"thread holding it twice",
         [](const CMutex& m) {
             std::thread([&] {
                 m.Poll(-1);
                 m.Poll(-1);
             }).join();
         }},
    };
    for (const AbandonCase& c : owners) {
        SCOPED_TRACE(c.owner);
        CMutex mutex;
        c.takeAndEnd(mutex);
        EXPECT_FALSE(mutex.Poll(0)); // abandoned: reported as false, yet taken
        EXPECT_FALSE(TakenElsewhere(mutex));
        EXPECT_TRUE(mutex.Poll(0)); // told once only
        mutex.Release();
        mutex.Release();
        EXPECT_TRUE(TakenElsewhere(mutex));
    }
}

TEST(SyncMutexTest, AbandonmentWakesWaitersAndShowsInPollObjects)
{
    // A waiter sleeping on the mutex wakes when its owner ends.
    CMutex mutex;
    CSignal taken;
    CSignal end;
    std::thread owner([&] {
        mutex.Poll(-1);
        taken.Set();
        end.Poll(-1);
    });
    taken.Poll(-1);
    std::atomic<int> result{-2};
    std::thread waiter([&] {
        CSignal never;
        result = ASync::PollObjects({&never, &mutex}, -1, false);
        mutex.Release();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(result, -2);
    end.Set();
    owner.join();
    waiter.join();
    EXPECT_EQ(result, 128 + 1);

    // A wait for all reports the abandoned mutex by its index and takes everything.
    CMutex second;
    CSignal set("", true, false);
    std::thread([&] { second.Poll(-1); }).join();
    EXPECT_EQ(ASync::PollObjects({&set, &second}, 0, true), 128 + 1);
    EXPECT_FALSE(set.Poll(0));
    second.Release();

    // A CThread that ends owning a mutex has abandoned it before its end is seen.
    CMutex held;
    CThread thread(new CTakeAndEnd(held));
    thread.Activate();
    EXPECT_EQ(ASync::PollObjects({&thread}, -1, false), 0);
    EXPECT_FALSE(TakenElsewhere(held)); // the checking thread ends owning it: abandoned again
    EXPECT_FALSE(held.Poll(0));
    held.Release();
}

TEST(SyncMutexTest, LockReleasesOnlyWhatItAcquired)
{
    CMutex mutex;
    {
        CLock lock(mutex, -1);
        EXPECT_FALSE(TakenElsewhere(mutex));
        CLock nested(mutex, -1);
    }
    EXPECT_TRUE(TakenElsewhere(mutex));

    // A finite wait that runs out takes nothing and so releases nothing.
    CSignal taken;
    CSignal end;
    std::thread owner([&] {
        mutex.Poll(-1);
        taken.Set();
        end.Poll(-1);
        mutex.Release();
    });
    taken.Poll(-1);
    EXPECT_NO_THROW(CLock(mutex, 50));
    EXPECT_FALSE(TakenElsewhere(mutex));
    end.Set();
    owner.join();

    // An abandoned mutex counts as acquired and is released by the lock.
    std::thread([&] { mutex.Poll(-1); }).join();
    {
        CLock lock(mutex);
        EXPECT_FALSE(TakenElsewhere(mutex));
    }
    EXPECT_TRUE(TakenElsewhere(mutex));

    // A mutex released behind the lock's back: the destructor swallows the failure.
    EXPECT_NO_THROW({
        CLock lock(mutex);
        mutex.Release();
    });
}

TEST(SyncMutexTest, LocksSerialiseThreads)
{
    CMutex mutex;
    int counter = 0; // guarded by mutex
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CLock lock(mutex);
                CLock again(mutex);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
}

// A free mutex is taken without the wait engine, so it can go between a wait
// for all seeing it free and taking it; that wait must then give back what it
// took and leave the rest alone.
TEST(SyncMutexTest, WaitForAllTakesAllOrNoneWhileAnotherThreadLocks)
{
    CMutex quiet;
    CMutex busy;
    CSignal signal;
    std::atomic<bool> stop{false};
    std::thread locker([&] {
        while (!stop) {
            CLock lock(busy);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const bool holding = i % 2 == 1; // then the quiet mutex is taken again by its owner
        if (holding) quiet.Poll(0);
        signal.Set();
        const int result = ASync::PollObjects({&quiet, &busy, &signal}, 0, true);
        if (result == 0) {
            busy.Release();
            quiet.Release();
            ASSERT_FALSE(signal.Poll(0)) << "round " << i;
        } else {
            ASSERT_EQ(result, -1) << "round " << i;
            ASSERT_TRUE(signal.Poll(0)) << "round " << i;
        }
        if (holding) quiet.Release();
        ASSERT_THROW(quiet.Release(), Plintho::sync_error) << "round " << i;
    }
    stop = true;
    locker.join();
}

// Threads that take the mutex by the fast path and threads that sleep in the
// wait engine for it exclude each other, and no release is lost on a sleeper.
TEST(SyncMutexTest, LocksAndEngineWaitsShareOneMutex)
{
    CMutex mutex;
    CSignal never;
    int counter = 0; // guarded by mutex
    const std::vector<std::function<void()>> takers = {
        [&] {
            CLock lock(mutex);
            ++counter;
        },
        [&] {
            EXPECT_EQ(ASync::PollObjects({&never, &mutex}, -1, false), 1);
            ++counter;
            mutex.Release();
        },
        [&] {
            EXPECT_EQ(ASync::PollObjects({&mutex}, -1, true), 0);
            ++counter;
            mutex.Release();
        },
        [&] {
            EXPECT_TRUE(mutex.Poll(60000));
            ++counter;
            mutex.Release();
        },
    };
    std::vector<std::thread> threads;
    for (const auto& take : takers)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                take();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_TRUE(TakenElsewhere(mutex));
}

TEST(SyncMutexTest, MutexDestroyedWhileOwnedLeavesNothingBehind)
{
    // Destroyed by another thread while its owner runs on; the owner ends afterwards.
    auto mutex = std::make_unique<CMutex>();
    CSignal taken;
    CSignal end;
    std::thread owner([&] {
        mutex->Poll(-1);
        taken.Set();
        end.Poll(-1);
    });
    taken.Poll(-1);
    mutex.reset();
    end.Set();
    owner.join();

    // Destroyed by its owner, which then ends.
    std::thread([] {
        CMutex own("", true);
        own.Poll(-1);
    }).join();

    // Mutexes made afterwards belong to nobody.
    for (int i = 0; i < 4; ++i) {
        CMutex fresh;
        EXPECT_TRUE(TakenElsewhere(fresh));
    }
}

} // namespace
