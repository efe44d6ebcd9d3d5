// Waits on signals and semaphores: what a wait returns and consumes, time-outs,
// wake-ups from other threads, shared copies and names.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/AWaitable.h"
#include "Plintho/Sync/KernelObject.h"
#include "Plintho/Sync/Mutex.h"
#include "Plintho/Sync/Semaphore.h"
#include "Plintho/Sync/Signal.h"
#include "xstl/exceptions.h"

namespace {

using namespace Plintho::Sync;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wraps a native object made directly through KernelObject, so that AWaitable's own waits can be
// tested without going through ASync.
class CWaitable : public AWaitable {
public:
    explicit CWaitable(Hint hint) : AWaitable("", std::move(hint)) {}
};

// Whether another thread could take the object at once.
bool TakenElsewhere(const ASync& object)
{
    // A plain bool is enough, because join orders the write before the read. The other thread is
    // needed for a mutex, which its owner could simply take again. A successful poll is not
    // undone: a semaphore count or a self-resetting signal taken here stays taken.
    bool taken = false;
    std::thread([&] { taken = object.Poll(0); }).join();
    return taken;
}

// Each run builds its own objects and returns one number per poll, 1 for taken and 0 for not, so
// no row sees what another left behind.
struct PollCase {
    const char* situation;
    std::function<std::vector<int>()> run;
    std::vector<int> expected;
};

TEST(SyncWaitTest, PollReportsAndConsumes)
{
    const PollCase cases[] = {
        {"self-resetting signal that was set, polled twice",
         [] {
             CSignal signal;
             signal.Set();
             // Braces evaluate their elements from left to right, so the polls happen in the order
             // of the expected list. The first one consumes the signal and the second finds it
             // cleared.
             return std::vector<int>{signal.Poll(0), signal.Poll(0)};
         },
         {1, 0}},
        {"manual-reset signal stays set until Reset",
         [] {
             CSignal signal("", true, true);
             // The endless wait returns at once, since the first poll did not clear the signal.
             std::vector<int> r{signal.Poll(0), signal.Poll(-1)};
             signal.Reset();
             r.push_back(signal.Poll(0));
             return r;
         },
         {1, 1, 0}},
        {"signal created set, self-resetting",
         [] {
             CSignal signal("", true, false);
             return std::vector<int>{signal.Poll(-1), signal.Poll(0)};
         },
         {1, 0}},
        {"cleared signal", [] { return std::vector<int>{CSignal().Poll(0)}; }, {0}},
        {"AWaitable::Poll with 0 on a set and on a cleared signal",
         [] {
             // EventCreate takes manual reset before the initial state, the reverse of CSignal's
             // order. This event is set and manual-reset, so both of its polls below succeed; the
             // next one is manual-reset but cleared.
             CWaitable set(KernelObject::EventCreate("", true, true));
             CWaitable cleared(KernelObject::EventCreate("", true, false));
             return std::vector<int>{set.Poll(0), cleared.Poll(0), AWaitable::PollObject(set, 0)};
         },
         {1, 0, 1}},
        {"semaphore of maximum 2 starting full, then one released",
         [] {
             // The count goes 2, 1, 0 and the third poll fails. Release(1) brings it back to 1,
             // which is enough for one of the last two polls.
             CSemaphore semaphore("", 2, 2);
             std::vector<int> r{semaphore.Poll(0), semaphore.Poll(0), semaphore.Poll(0)};
             semaphore.Release(1);
             r.push_back(semaphore.Poll(0));
             r.push_back(semaphore.Poll(0));
             return r;
         },
         {1, 1, 0, 1, 0}},
        {"semaphore starting empty, two released at once",
         [] {
             CSemaphore semaphore("", 3, 0);
             std::vector<int> r{semaphore.Poll(0)};
             // Raises the count from 0 to 2 in one call, below the maximum of 3, so two polls
             // succeed and the third fails.
             semaphore.Release(2);
             r.push_back(semaphore.Poll(0));
             r.push_back(semaphore.Poll(0));
             r.push_back(semaphore.Poll(0));
             return r;
         },
         {0, 1, 1, 0}},
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(c.run(), c.expected);
    }
}

struct PollObjectsCase {
    std::vector<bool> set;
    bool all;
    // The index of the object taken, 0 for a successful wait for all, or -1 when the time runs
    // out.
    int result;
    std::vector<bool> after; // still set afterwards
};

TEST(SyncWaitTest, PollObjectsTakesTheLowestReadyOrAllAtOnce)
{
    const PollObjectsCase cases[] = {
        {{false, true}, false, 1, {false, false}},
        {{false, false}, false, -1, {false, false}},
        {{true, true}, false, 0, {false, true}}, // only the reported one is consumed
        {{true, true, true}, true, 0, {false, false, false}},
        {{true, false, true}, true, -1, {true, false, true}}, // all or none
    };
    for (const PollObjectsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "all " << c.all << ", first set " << c.set.front());
        // Fresh, cleared and self-resetting for each row. The vector has its full size before
        // addresses are taken, so the pointers stay valid.
        std::vector<CSignal> signals(c.set.size());
        std::vector<const ASync*> objects;
        for (std::size_t i = 0; i < signals.size(); ++i) {
            if (c.set[i]) signals[i].Set();
            objects.push_back(&signals[i]);
        }
        EXPECT_EQ(ASync::PollObjects(objects, 0, c.all), c.result);
        // Looking at a signal also consumes it, so each is polled just once and only after the
        // wait. With two set signals and a wait for any, the wait takes index 0 and this loop
        // reads false, true.
        std::vector<bool> after;
        for (const CSignal& signal : signals)
            after.push_back(signal.Poll(0));
        EXPECT_EQ(after, c.after);
    }
}

TEST(SyncWaitTest, PollObjectsTakesUpTo64AndMixedKinds)
{
    std::vector<CSignal> signals(64);
    std::vector<const ASync*> objects;
    for (const CSignal& signal : signals)
        objects.push_back(&signal);
    // Only the last signal is set, so the result 63 shows that the final slot of a full list is
    // watched too.
    signals.back().Set();
    EXPECT_EQ(ASync::PollObjects(objects, 0, false), 63);

    CSignal signal("", true, false);
    CSemaphore semaphore("", 1, 1);
    CMutex mutex;
    // One successful wait clears the signal, takes the semaphore's only count and makes this
    // thread the owner of the mutex.
    EXPECT_EQ(ASync::PollObjects({&signal, &semaphore, &mutex}, 0, true), 0);
    EXPECT_FALSE(signal.Poll(0));
    EXPECT_FALSE(TakenElsewhere(semaphore));
    EXPECT_FALSE(TakenElsewhere(mutex));
    // Succeeds only for the owner, so this also confirms that the wait gave the mutex to this
    // thread.
    mutex.Release();

    // With false as the second argument the events reset themselves. The first wait therefore
    // consumes the set one at index 1, and the second finds nothing.
    CWaitable cleared(KernelObject::EventCreate("", false, false));
    CWaitable set(KernelObject::EventCreate("", false, true));
    EXPECT_EQ(AWaitable::PollObjects({&cleared, &set}, 0, false), 1);
    EXPECT_EQ(AWaitable::PollObjects({&cleared, &set}, 0, false), -1);
}

TEST(SyncWaitTest, TimeOutsRunTheirCourse)
{
    CSignal signal;
    CSemaphore empty("", 1, 0);
    // Each wait is brought to the same result, -1 for a time-out, so one loop can check them all.
    // Nothing sets the signal or releases the semaphore, so these waits cannot succeed.
    const std::vector<std::pair<const char*, std::function<int()>>> waits = {
        {"Poll", [&] { return signal.Poll(150) ? 1 : -1; }},
        {"PollObjects any",
         [&] {
             return ASync::PollObjects({&signal, &empty}, 150, false);
         }},
        {"PollObjects all",
         [&] {
             // Already set, so the wait for all has one of its two objects and must still run its
             // full time for the other.
             CSignal other("", true, true);
             return ASync::PollObjects({&other, &signal}, 150, true);
         }},
    };
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(wait(), -1);
        const auto elapsed = Clock::now() - start;
        // The lower bound is strict, as a wait must not end early. The upper one is wide, so that
        // a busy machine does not fail the test.
        EXPECT_GE(elapsed, 150ms);
        EXPECT_LT(elapsed, 60s);
    }
}

TEST(SyncWaitTest, WaitersWakeWhenAnotherThreadSignals)
{
    CSignal first;
    CSignal second;
    CSemaphore semaphore("", 1, 0);
    struct Waker {
        const char* situation;
        std::function<void()> wake;
        int index;
    };
    const Waker wakers[] = {
        {"second signal set", [&] { second.Set(); }, 1},
        {"semaphore released", [&] { semaphore.Release(1); }, 2},
    };
    for (const Waker& w : wakers) {
        SCOPED_TRACE(w.situation);
        std::thread waker([&] {
            // Gives the main thread time to fall asleep in the wait. If it has not, the result is
            // the same, because the object stays signalled until it is taken.
            std::this_thread::sleep_for(50ms);
            w.wake();
        });
        // Each wake must also be consumed: a second signal left set would make the next row return
        // 1 instead of 2.
        EXPECT_EQ(ASync::PollObjects({&first, &second, &semaphore}, -1, false), w.index);
        waker.join();
    }

    // A wait for all wakes only when the last one comes, and takes both.
    std::thread waker([&] {
        first.Set();
        std::this_thread::sleep_for(50ms);
        second.Set();
    });
    // The limit of 60 seconds turns a lost wake-up into a failed check instead of a test that
    // hangs.
    EXPECT_EQ(ASync::PollObjects({&first, &second}, 60000, true), 0);
    waker.join();
    // Finds nothing, since the wait for all has consumed both signals.
    EXPECT_EQ(ASync::PollObjects({&first, &second}, 0, false), -1);
}

TEST(SyncWaitTest, OneSetWakesOneWaiterOfASelfResettingSignal)
{
    CSignal signal;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (signal.Poll(-1)) ++woken;
        });
    // May run before either thread waits. It is not lost, because the signal stays set until one
    // of them takes it.
    signal.Set();
    const Clock::time_point limit = Clock::now() + 60s;
    while (woken == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    // Time for a second waiter to show up if one Set had wrongly woken both.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(woken, 1);
    // Frees the remaining waiter, without which its endless wait would block the joins below. The
    // check above does not end the test on failure, so this line is still reached.
    signal.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 2);
}

TEST(SyncWaitTest, CopiesShareOneObject)
{
    // Held by pointer so that it can be destroyed while its copies live on.
    auto original = std::make_unique<CSignal>();
    CSignal copy(*original);
    CSignal assigned;
    // Drops the object that assigned was created with and shares copy's instead; the Set through
    // assigned further down is seen by copy.
    assigned = copy;
    copy.Set();
    EXPECT_TRUE(original->Poll(0));
    original.reset();
    assigned.Set();
    EXPECT_TRUE(copy.Poll(0)); // outlives the original

    CSemaphore semaphore("", 1, 1);
    CSemaphore semaphoreCopy(semaphore);
    EXPECT_TRUE(semaphoreCopy.Poll(0));
    EXPECT_FALSE(semaphore.Poll(0));

    CMutex mutex;
    CMutex mutexCopy = mutex;
    EXPECT_TRUE(mutex.Poll(0));
    // Ownership belongs to the thread and the shared object, not to the variable it was taken
    // through. The copy gives back the single acquisition, so the next release finds no owner.
    mutexCopy.Release();
    EXPECT_THROW(mutex.Release(), Plintho::sync_error);
}

// One kind of named object, driven through a common shape.
struct NamedKind {
    const char* kind;
    // Joins the existing object if the name is already in use by the same kind.
    std::function<std::unique_ptr<ASync>(const std::string&)> create; // signalled when new
    std::function<std::unique_ptr<ASync>(const std::string&)> open;
    // True only while an object of this same kind carries the name.
    std::function<bool(const std::string&)> available;
};

TEST(SyncWaitTest, NamesAreOneSpaceForAllKinds)
{
    const NamedKind kinds[] = {
        {"mutex", [](const std::string& n) { return std::make_unique<CMutex>(n); },
         [](const std::string& n) { return std::make_unique<CMutex>(CMutex::Open(n)); }, CMutex::AvailabilityGet},
        {"semaphore", [](const std::string& n) { return std::make_unique<CSemaphore>(n, 1, 1); },
         [](const std::string& n) { return std::make_unique<CSemaphore>(CSemaphore::Open(n)); },
         CSemaphore::AvailabilityGet},
        {"signal", [](const std::string& n) { return std::make_unique<CSignal>(n, true, false); },
         [](const std::string& n) { return std::make_unique<CSignal>(CSignal::Open(n)); }, CSignal::AvailabilityGet},
    };
    for (const NamedKind& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        // Each kind gets its own name, such as SyncWaitTest.mutex, so the rows do not meet.
        const std::string name = std::string("SyncWaitTest.") + kind.kind;
        EXPECT_THROW(kind.open(name), xstl::unavailable);
        EXPECT_FALSE(kind.available(name));
        {
            std::unique_ptr<ASync> created = kind.create(name);
            EXPECT_EQ(created->AliasGet(), name);
            EXPECT_TRUE(kind.available(name));
            std::unique_ptr<ASync> opened = kind.open(name);
            // Creating under a name in use joins the object and leaves its state alone: the
            // semaphore, asked for again with a count of 1, still has only one to give.
            std::unique_ptr<ASync> again = kind.create(name);
            EXPECT_EQ(opened->AliasGet(), name);

            // Taken through one, it is taken for all three.
            EXPECT_TRUE(opened->Poll(0));
            EXPECT_FALSE(TakenElsewhere(*created));
            EXPECT_FALSE(TakenElsewhere(*again));

            for (const NamedKind& other : kinds) {
                if (&other == &kind) continue;
                SCOPED_TRACE(other.kind);
                // The name is occupied by another kind, so creating fails with sync_error, while
                // opening reports the object as unavailable, just as for a name nobody uses.
                EXPECT_THROW(other.create(name), Plintho::sync_error);
                EXPECT_THROW(other.open(name), xstl::unavailable);
                EXPECT_FALSE(other.available(name));
            }
        }
        EXPECT_FALSE(kind.available(name)); // gone with its last holder
    }
}

TEST(SyncWaitTest, FailedWaitIsWrittenToTheDebugOutput)
{
    Plintho::Debug::Capture capture;
    // A negative answer from a probe is an error number with its sign turned, and the wait fails
    // with it. The message below is built from the positive EIO.
    CWaitable failing(KernelObject::ProbeCreate([](const KernelObject::Deadline&) { return -EIO; }));
    EXPECT_THROW(failing.Poll(0), Plintho::sync_error);
    EXPECT_EQ(capture.Text(), "\nERROR: Wait failed in PollObject()...\n\t" + Plintho::SystemMessage(EIO) + "\n");

    // Only AWaitable::PollObject reports; the waits for several objects throw quietly.
    capture.Clear();
    EXPECT_THROW(AWaitable::PollObjects({&failing}, 0, false), Plintho::sync_error);
    CSignal signal;
    EXPECT_THROW(ASync::PollObjects({&signal, nullptr}, 0, false), Plintho::sync_error);
    EXPECT_EQ(capture.Text(), "");
}

TEST(SyncWaitTest, ProbeObjectsAnswerForThemselves)
{
    // Stays empty for a wait without limit and otherwise holds the point in time at which the wait
    // ends.
    KernelObject::Deadline seen;
    int answer = 1;
    // The probe refers to seen and answer, so both must outlive it. Changing answer changes the
    // outcome of the next poll: 1 means taken and 0 means timed out.
    CWaitable probe(KernelObject::ProbeCreate([&](const KernelObject::Deadline& deadline) {
        seen = deadline;
        return answer;
    }));
    EXPECT_TRUE(probe.Poll(-1));
    EXPECT_FALSE(seen.has_value());
    answer = 0;
    // Read before the poll, so the deadline, counted from a later moment, cannot lie earlier than
    // this plus 500 ms.
    const Clock::time_point before = Clock::now();
    EXPECT_FALSE(probe.Poll(500));
    // Ends the test if there is no deadline, because the next line reads its value.
    ASSERT_TRUE(seen.has_value());
    EXPECT_GE(*seen, before + 500ms);
    CSignal signal;
    // A probe can only be waited for alone: in a list with another object the wait fails, whatever
    // the probe would answer.
    EXPECT_THROW(AWaitable::PollObjects({&probe, &signal}, 0, false), Plintho::sync_error);
}

} // namespace
