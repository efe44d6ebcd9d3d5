// Threads: the life of a CThread, its debug lines, who deletes the command,
// and joining threads together with signals.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/command.h"

namespace {

using Plintho::Sync::ASync;
using Plintho::Sync::CSignal;
using Plintho::Thread::CThread;

// Runs until told to go; counts its runs and its deletion.
struct CParked : xstl::nonary_cmd<void> {
    explicit CParked(std::atomic<int>* deletions = nullptr) : deleted(deletions) {}
    ~CParked() override
    {
        if (deleted) ++*deleted;
    }
    void operator()() override
    {
        ++runs;
        Plintho::Debug::Output("running\n");
        go.Poll(-1);
    }
    CSignal go{"", false, true};
    std::atomic<int> runs{0};
    std::atomic<int>* deleted;
};

// Lets a parked command go when the scope is left, also by a failed assertion,
// so that the thread's destructor does not wait for ever. Declared after the thread.
struct CGoOnExit {
    CParked* command;
    ~CGoOnExit() { command->go.Set(); }
};

std::string AddressText(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(address));
    return text;
}

TEST(ThreadTest, NeverActivatedThreadCountsAsEnded)
{
    std::atomic<int> deleted{0};
    {
        CThread thread(new CParked(&deleted));
        for (int32_t milliseconds : {0, 100, -1})
            EXPECT_TRUE(thread.Poll(milliseconds)) << milliseconds;
        EXPECT_FALSE(thread.ActivityGet());
        thread.WaitForCompletion();
    } // would hang here if it waited for the parked command
    EXPECT_EQ(deleted, 1);
}

TEST(ThreadTest, RunsTheCommandBetweenItsStartAndStopLines)
{
    Plintho::Debug::Capture capture;
    auto* command = new CParked;
    CThread thread(command, true, Plintho::Thread::Priority::BelowNormal, "worker");
    CGoOnExit goOnExit{command};
    EXPECT_EQ(thread.AliasGet(), "worker");
    thread.Activate();
    EXPECT_TRUE(thread.ActivityGet());
    EXPECT_FALSE(thread.Poll(50));
    command->go.Set();
    thread.WaitForCompletion();
    EXPECT_FALSE(thread.ActivityGet());
    EXPECT_TRUE(thread.Poll(0));
    EXPECT_EQ(command->runs, 1);

    const std::string address = AddressText(command);
    const std::vector<std::string> expected{"\t****** starting thread " + address + "******", "running",
                                            "\t****** stopping thread " + address + "******"};
    EXPECT_EQ(capture.Lines(), expected);
}

TEST(ThreadTest, TheOwnerDeletesTheCommandOnce)
{
    struct Case {
        const char* situation;
        bool owns;
        bool copy;          // a copy of the started thread exists
        bool copyGoesFirst; // and is destroyed before the original
        int deletions;
    };
    const Case cases[] = {
        {"owning", true, false, false, 1},
        {"not owning", false, false, false, 0},
        {"owning, copy destroyed first", true, true, true, 1},
        {"owning, copy destroyed last", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        std::atomic<int> deleted{0};
        auto* command = new CParked(&deleted);
        auto original = std::make_unique<CThread>(command, c.owns);
        original->Activate();
        command->go.Set();
        std::unique_ptr<CThread> copy;
        if (c.copy) copy = std::make_unique<CThread>(*original);
        if (c.copyGoesFirst) copy.reset();
        original.reset();
        copy.reset();
        EXPECT_EQ(deleted, c.deletions);
        if (!c.owns) delete command;
    }

    // CommandSet keeps the old command and makes the new one the owned one.
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    auto* kept = new CParked(&first);
    {
        CThread thread(kept, true);
        thread.CommandSet(new CParked(&second));
        EXPECT_NE(thread.CommandGet(), kept);
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    delete kept;
}

TEST(ThreadTest, ACopyThatOutlivesTheOriginalRunsALiveCommand)
{
    std::atomic<int> deleted{0};
    auto* command = new CParked(&deleted);
    auto original = std::make_unique<CThread>(command, true);
    {
        CThread copy(*original);
        original.reset();
        ASSERT_EQ(deleted, 0) << "the copy still holds the command";
        command->go.Set();
        copy.Activate();
        copy.WaitForCompletion();
        EXPECT_EQ(command->runs, 1);

        // Assigned over, a copy lets go of its command as the destructor does.
        CThread other(new CParked(&deleted));
        other = copy;
        EXPECT_EQ(deleted, 1) << "the command other owned before";
        EXPECT_EQ(other.CommandGet(), command);
    }
    EXPECT_EQ(deleted, 2) << "deleted once, by the last copy";
}

TEST(ThreadTest, OtherThreadsPollWhileTheOwnerReplacesTheThread)
{
    // The owner starts, restarts and drops the native thread while watchers
    // poll it (ThreadSanitizer checks the handle is never read as it changes).
    std::atomic<int> deleted{0};
    auto* command = new CParked(&deleted);
    command->go.Set();
    CThread thread(command);
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    auto watch = [&] {
        CSignal never;
        while (!done) {
            thread.ActivityGet();
            thread.Poll(0);
            try {
                ASync::PollObjects({&never, &thread}, 0, false);
            } catch (const Plintho::sync_error&) {
                // The owner has just dropped the thread: no native object to wait on.
            }
            ++polls;
        }
    };
    std::thread first(watch);
    std::thread second(watch);
    const CThread idle(new CParked, true);
    int rounds = 0;
    for (; rounds < 200 || polls < 200; ++rounds) {
        thread.Activate();
        thread.WaitForCompletion();
        if (rounds % 10 == 0) {
            const CThread keep(thread);
            thread = idle; // drops the native thread: idle never ran
            thread = keep;
        }
    }
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(command->runs, rounds);
    EXPECT_EQ(thread.CommandGet(), command);
    EXPECT_EQ(deleted, 0);
}

TEST(ThreadTest, JoinsTogetherWithSignals)
{
    auto* command = new CParked;
    CThread thread(command);
    CGoOnExit goOnExit{command};
    CSignal stop;
    thread.Activate();
    EXPECT_EQ(ASync::PollObjects({&stop, &thread}, 0, false), -1);
    command->go.Set();
    EXPECT_EQ(ASync::PollObjects({&stop, &thread}, -1, false), 1);
    // An ended thread stays signalled.
    EXPECT_TRUE(thread.Poll(0));
    stop.Set();
    EXPECT_EQ(ASync::PollObjects({&thread, &stop}, 0, true), 0);
}

TEST(ThreadTest, ActivateRefusesASecondThreadWhileTheFirstRuns)
{
    auto* command = new CParked;
    CThread thread(command);
    CGoOnExit goOnExit{command};
    thread.Activate();
    EXPECT_THROW(thread.Activate(), Plintho::thread_error);
    command->go.Set();
    thread.WaitForCompletion();
    thread.Activate(); // ended: it may run again
    thread.WaitForCompletion();
    EXPECT_EQ(command->runs, 2);
}

} // namespace
