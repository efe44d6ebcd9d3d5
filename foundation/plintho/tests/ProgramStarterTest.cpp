// Starting programs: the child gets the descriptor limit the process had
// before it raised its own, runs without a shell, and a start that cannot run
// says why.
#include "Plintho/Process/ProgramStarter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Plintho/Process/DescriptorLimit.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/TempFolder.h"
#include "qvtest/WaitUntil.h"

namespace {

// Armed, the next read of the descriptor limit first raises it, as a server
// on another thread may raise it at that very moment.
bool raiseOnNextRead = false;

} // namespace

// Every read of a resource limit in this process comes here first, the
// sanitizers' own too, some before they are ready: nothing here is
// instrumented, and the limit is read from the system directly. (clang
// keeps its ThreadSanitizer's function entry and exit under no_sanitize,
// which, called by the sanitizer as it starts, would crash it.)
#if __has_attribute(disable_sanitizer_instrumentation)
#define QV_UNINSTRUMENTED __attribute__((disable_sanitizer_instrumentation))
#else
#define QV_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "thread")))
#endif
extern "C" QV_UNINSTRUMENTED int getrlimit(__rlimit_resource_t resource, rlimit* limit) noexcept
{
    if (resource == RLIMIT_NOFILE && __atomic_exchange_n(&raiseOnNextRead, false, __ATOMIC_SEQ_CST))
        Plintho::Process::DescriptorLimitRaise();
    return static_cast<int>(::syscall(SYS_prlimit64, 0, resource, nullptr, limit));
}

namespace {

namespace fs = std::filesystem;
using Plintho::Process::CProgramStarter;

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& text, fs::perms permissions)
{
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, permissions);
}

// Started at a soft limit of 500, the process raises it to the hard one;
// what it starts afterwards gets 500, while it keeps its own raised limit.
void LimitHandedOnCheck(rlim_t hard)
{
    const rlimit started{500, hard};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &started), 0);
    EXPECT_EQ(Plintho::Process::DescriptorLimitRaise(), hard);
    EXPECT_EQ(Plintho::Process::DescriptorLimitRaise(), hard) << "raised again, the first is kept";
    EXPECT_EQ(Plintho::Process::DescriptorLimitAtStartGet(), 500u);

    qvtest::CTempFolder folder("qv-start");
    const fs::path written = folder / "limits";
    CProgramStarter starter;
    ASSERT_EQ(
        starter.Start("sh", {"sh", "-c", "ulimit -Sn >\"$0.part\" && ulimit -Hn >>\"$0.part\" && mv \"$0.part\" \"$0\"",
                             written.string()})
            .error,
        0);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(written); }));
    EXPECT_EQ(Read(written), "500\n" + std::to_string(hard) + "\n");
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, hard) << "the process keeps its own raised limit";
    ASSERT_TRUE(qvtest::WaitUntil([&] { return CProgramStarter::RunningGet() == 0; }));
}

// A server raises the process's soft limit to the hard one for its clients;
// what the process starts afterwards still gets the limit it started with.
// The first raise is recorded once for the process, so the check runs in a
// process of its own, whatever ran before it in this one.
TEST(ProgramStarter, AProgramGetsTheDescriptorLimitTheProcessHadBeforeItRaisedIt)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 512) GTEST_SKIP() << "the hard limit leaves no room";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LimitHandedOnCheck(limit.rlim_max);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Started at a soft limit of 500, the process raises its limit just as it
// starts a program.
void RaiseWhileStartingCheck(rlim_t hard)
{
    const rlimit started{500, hard};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &started), 0);
    qvtest::CTempFolder folder("qv-start");
    const fs::path written = folder / "limit";
    __atomic_store_n(&raiseOnNextRead, true, __ATOMIC_SEQ_CST);
    CProgramStarter starter;
    EXPECT_EQ(
        starter.Start("sh", {"sh", "-c", "ulimit -Sn >\"$0.part\" && mv \"$0.part\" \"$0\"", written.string()}).error,
        0);
    EXPECT_FALSE(__atomic_load_n(&raiseOnNextRead, __ATOMIC_SEQ_CST)) << "the limit was read";
    ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(written); }));
    std::fprintf(stderr, "the program's limit: %s", Read(written).c_str());
}

// A raise that comes while a program is started, between the record of the
// limit before any raise and the limit now, does not reach the program: it
// gets the limit the process started with. Alone in a process, as above.
TEST(ProgramStarter, ARaiseWhileAProgramStartsDoesNotReachIt)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 512) GTEST_SKIP() << "the hard limit leaves no room";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RaiseWhileStartingCheck(limit.rlim_max);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "the program's limit: 500\n");
}

// PATH is searched as posix_spawnp searches it, and a file the system cannot
// run is refused, never handed to a shell.
TEST(ProgramStarter, APathIsSearchedWithoutAShellAndAFailureSaysWhy)
{
    qvtest::CTempFolder folder("qv-start");
    const fs::path denied = folder / "denied";
    const fs::path plain = folder / "plain";
    const fs::path tools = folder / "tools";
    fs::create_directories(denied);
    fs::create_directories(plain);
    fs::create_directories(tools);
    const fs::path touched = folder / "touched";
    Write(denied / "tool", "#!/bin/sh\n", fs::perms::owner_read);
    // Each would make its file with the shell's own redirection, PATH or not.
    Write(plain / "script", ": >'" + touched.string() + "'\n", fs::perms::owner_all);
    Write(tools / "tool", "#!/bin/sh\n: >\"$1\"\n", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string kept = path ? path : "";
    ::setenv("PATH", (denied.string() + ":" + plain.string()).c_str(), 1);
    struct Case {
        std::string program;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {"no-such-tool", ENOENT},
        {(folder / "no-such-tool").string(), ENOENT},
        {"tool", EACCES},                     // found only where it may not run
        {(denied / "tool").string(), EACCES}, // named
        {"script", ENOEXEC},                  // no shell runs it
        {(plain / "script").string(), ENOEXEC},
    };
    CProgramStarter starter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Plintho::Process::StartResult result = starter.Start(c.program, {c.program});
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.starter, "") << "the starter ran; the program could not";
        EXPECT_EQ(result.ReasonGet(), std::strerror(c.error));
    }
    EXPECT_EQ(CProgramStarter::RunningGet(), 0u) << "nothing started, nothing left to reap";
    EXPECT_FALSE(fs::exists(touched));

    // A folder where it may not run is passed over for one where it may.
    ::setenv("PATH", (denied.string() + ":" + tools.string()).c_str(), 1);
    const fs::path ran = folder / "ran";
    EXPECT_EQ(starter.Start("tool", {"tool", ran.string()}).error, 0);
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_TRUE(qvtest::WaitUntil([&] { return fs::exists(ran); }));
}

// Each program started is reaped as soon as it ends, while others it
// started still run and nothing else is started meanwhile; a child the
// process started otherwise keeps its exit status for its own wait.
TEST(ProgramStarter, AProgramIsReapedWhenItEndsAndOtherChildrenKeepTheirStatus)
{
    qvtest::CTempFolder folder("qv-start");
    const auto pidOf = [&](const fs::path& file) -> pid_t {
        if (!qvtest::WaitUntil([&] { return fs::exists(file); })) return -1;
        return std::stoi(Read(file));
    };
    const std::string writePid = "echo $$ >\"$0.part\" && mv \"$0.part\" \"$0\"";
    // Ends at once with 7, before the programs below are started.
    qvtest::CChildProcess own({"sh", "-c", "exit 7"});
    ASSERT_TRUE(own.Started());
    CProgramStarter starter;
    const fs::path longFile = folder / "long";
    const fs::path shortFile = folder / "short";
    ASSERT_TRUE(starter.Start("sh", {"sh", "-c", writePid + " && exec sleep 600", longFile.string()}).Started());
    ASSERT_TRUE(starter.Start("sh", {"sh", "-c", writePid, shortFile.string()}).Started());
    const pid_t running = pidOf(longFile);
    const pid_t ending = pidOf(shortFile);
    ASSERT_GT(running, 0);
    ASSERT_GT(ending, 0);
    EXPECT_TRUE(qvtest::WaitUntil([&] { return qvtest::ChildReaped(ending); })) << "left unreaped: " << ending;
    EXPECT_FALSE(qvtest::ChildReaped(running)) << "still runs";
    ::kill(running, SIGKILL);
    EXPECT_TRUE(qvtest::WaitUntil([&] { return qvtest::ChildReaped(running); })) << "left unreaped: " << running;
    EXPECT_EQ(CProgramStarter::RunningGet(), 0u);
    EXPECT_EQ(own.Wait(), 7) << "the exit status of a child started otherwise stays its starter's";
}

// When the program starter itself cannot run (a broken install), the failure
// is the starter's and names it, whatever the program.
TEST(ProgramStarter, AStarterThatCannotRunIsNamed)
{
    qvtest::CTempFolder folder("qv-start");
    const fs::path denied = folder / "denied-qvstart";
    Write(denied, "#!/bin/sh\n", fs::perms::owner_read);
    struct Case {
        fs::path starter;
        int error;
    };
    const Case cases[] = {
        {folder / "lib" / "qvstart", ENOENT},
        {denied, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starter);
        const Plintho::Process::CStarterScope broken(c.starter.string());
        const Plintho::Process::StartResult result = CProgramStarter().Start("sh", {"sh", "-c", ":"});
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.starter, c.starter.string());
        EXPECT_EQ(result.ReasonGet(),
                  "the program starter " + c.starter.string() + " could not be started: " + std::strerror(c.error));
    }
}

} // namespace
