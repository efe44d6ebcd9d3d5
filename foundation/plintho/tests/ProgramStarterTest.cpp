// Starting programs: the child gets the descriptor limit the process had
// before it raised its own, runs without a shell, and a start that cannot run
// says why.
#include "Plintho/Process/ProgramStarter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include "Plintho/Process/DescriptorLimit.h"
#include "qvtest/TempFolder.h"
#include "qvtest/WaitUntil.h"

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
                             written.string()}),
        0);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(written); }));
    EXPECT_EQ(Read(written), "500\n" + std::to_string(hard) + "\n");
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, hard) << "the process keeps its own raised limit";
    ASSERT_TRUE(qvtest::WaitUntil([&] {
        starter.Reap();
        return starter.RunningGet() == 0;
    }));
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
        EXPECT_EQ(starter.Start(c.program, {c.program}), c.error);
    }
    EXPECT_EQ(starter.RunningGet(), 0u) << "nothing started, nothing left to reap";
    EXPECT_FALSE(fs::exists(touched));

    // A folder where it may not run is passed over for one where it may.
    ::setenv("PATH", (denied.string() + ":" + tools.string()).c_str(), 1);
    const fs::path ran = folder / "ran";
    EXPECT_EQ(starter.Start("tool", {"tool", ran.string()}), 0);
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_TRUE(qvtest::WaitUntil([&] { return fs::exists(ran); }));
}

} // namespace
