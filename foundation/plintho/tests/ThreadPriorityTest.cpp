// Thread priorities as nice values, and a raise the system refuses to an
// unprivileged user: the thread keeps running at its level.
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Plintho/Debug.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/command.h"

namespace {

using Plintho::Sync::CSignal;
using Plintho::Thread::CThread;
namespace Priority = Plintho::Thread::Priority;

constexpr const char* ChildVariable = "QV_PRIORITY_TEST_CHILD";

int NiceOf(pid_t tid)
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    EXPECT_EQ(errno, 0);
    return nice;
}

int BaseNice()
{
    return NiceOf(getpid());
}

int Expected(Priority::Type level)
{
    static constexpr int offsets[] = {10, 5, 0, -5, -10, -20};
    int nice = BaseNice() + offsets[level];
    return nice < -20 ? -20 : nice > 19 ? 19 : nice;
}

// Tells its thread id, then runs until told to go.
struct CParked : xstl::nonary_cmd<void> {
    void operator()() override
    {
        tid = gettid();
        started.Set();
        go.Poll(-1);
    }
    pid_t Tid()
    {
        started.Poll(60000);
        return tid;
    }
    CSignal started{"", false, true};
    CSignal go{"", false, true};
    std::atomic<pid_t> tid{0};
};

// Lets a parked command go when the scope is left, also by a failed assertion,
// so that the thread's destructor does not wait for ever. Declared after the thread.
struct CGoOnExit {
    CParked* command;
    ~CGoOnExit() { command->go.Set(); }
};

// Whether this process may lower a thread's nice value (raise its priority).
bool MayRaise()
{
    bool may = false;
    std::thread([&] {
        const pid_t tid = gettid();
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno != 0 || nice >= 19 || setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1) != 0) return;
        may = setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
    }).join();
    return may;
}

std::string AddressText(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(address));
    return text;
}

TEST(ThreadPriorityTest, LevelsBecomeNiceValuesAndTheStoredLevelStays)
{
    if (!MayRaise()) GTEST_SKIP() << "this user may not raise priorities";
    for (Priority::Type level = Priority::Lowest; level <= Priority::TimeCritical; ++level) {
        SCOPED_TRACE(level);
        auto* command = new CParked;
        CThread thread(command, true, Priority::Normal);
        CGoOnExit goOnExit{command};
        thread.PrioritySet(level);
        thread.Activate();
        EXPECT_EQ(NiceOf(command->Tid()), Expected(level));
        EXPECT_EQ(thread.PriorityGet(), level);

        // Applied to the running thread, not stored.
        const Priority::Type other = level == Priority::Lowest ? Priority::Highest : Priority::Lowest;
        thread.PrioritySet(other);
        EXPECT_EQ(NiceOf(command->tid), Expected(other));
        EXPECT_EQ(thread.PriorityGet(), level);
    }
}

TEST(ThreadPriorityTest, InvalidStoredLevelFailsActivateWithTheThreadRunning)
{
    auto* command = new CParked;
    CThread thread(command);
    CGoOnExit goOnExit{command};
    thread.PrioritySet(7); // stored without a check
    EXPECT_EQ(thread.PriorityGet(), 7);
    try {
        thread.Activate();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Priority");
    }
    EXPECT_TRUE(thread.ActivityGet());
    EXPECT_THROW(thread.PrioritySet(-1), std::invalid_argument);
    command->go.Set();
    thread.WaitForCompletion();
}

// A raise refused to this (unprivileged) process: no exception, the thread
// runs on at its level, and a debug line tells.
void RefusedRaiseKeepsTheLevel()
{
    struct Case {
        const char* situation;
        Priority::Type started;  // level given at construction
        Priority::Type raisedTo; // -1: no PrioritySet after Activate
    };
    const Case cases[] = {
        {"raised after Activate, as the buffer manager does", Priority::BelowNormal, Priority::Normal},
        {"raised by Activate itself", Priority::AboveNormal, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Plintho::Debug::Capture capture;
        auto* command = new CParked;
        CThread thread(command, true, c.started);
        CGoOnExit goOnExit{command};
        const int inherited = NiceOf(gettid());
        ASSERT_NO_THROW(thread.Activate());
        const pid_t tid = command->Tid();
        const int before = NiceOf(tid);
        EXPECT_EQ(before, c.raisedTo < 0 ? inherited : Expected(c.started));
        if (c.raisedTo >= 0) {
            if (Expected(c.raisedTo) >= before) GTEST_SKIP() << "the process runs at the lowest priority";
            EXPECT_NO_THROW(thread.PrioritySet(c.raisedTo));
        }
        EXPECT_EQ(NiceOf(tid), before);
        EXPECT_TRUE(thread.ActivityGet());
        EXPECT_EQ(thread.PriorityGet(), c.started);

        const std::string prefix = "\tWARNING: priority " + std::to_string(c.raisedTo < 0 ? c.started : c.raisedTo) +
                                   " refused for thread " + AddressText(command) + " (";
        const std::string suffix = "); it keeps its priority.";
        bool found = false;
        for (const std::string& line : capture.Lines())
            found = found || (line.starts_with(prefix) && line.ends_with(suffix));
        EXPECT_TRUE(found) << capture.Text();

        command->go.Set();
        thread.WaitForCompletion();
    }
}

std::string SelfPath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

TEST(ThreadPriorityTest, RefusedRaiseKeepsTheThreadRunningAtItsLevel)
{
    if (!MayRaise()) {
        RefusedRaiseKeepsTheLevel();
        return;
    }
    if (std::getenv(ChildVariable)) GTEST_SKIP() << "raising is allowed even to the unprivileged user here";
    // A privileged run (CI is root) repeats this test as nobody.
    const std::string self = SelfPath();
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0 || self.empty() || self.find('\'') != std::string::npos)
        GTEST_SKIP() << "needs an unprivileged user, or root with setpriv";
    const std::string asNobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((asNobody + "/usr/bin/test -x '" + self + "'").c_str()) != 0)
        GTEST_SKIP() << "the test program is out of the unprivileged user's reach";
    const std::string command = std::string(ChildVariable) + "=1 " + asNobody + "'" + self +
                                "' --gtest_filter=ThreadPriorityTest.RefusedRaiseKeepsTheThreadRunningAtItsLevel 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, child))
        output.append(buffer, n);
    const int status = pclose(child);
    if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
