// Thread priorities as nice values, and a raise the system refuses to an
// unprivileged user: the thread keeps running at its level. Run as root, the
// refused raise is tested in a child process that has dropped its privileges.
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;
// Exit codes of the child before it runs the test program.
constexpr int CannotDrop = 120;  // privileges cannot be dropped here
constexpr int CannotStart = 121; // the copy cannot be executed from its folder

// The libraries this process loaded from `folder`.
std::vector<fs::path> LoadedFrom(const fs::path& folder)
{
    struct Search {
        fs::path folder;
        std::vector<fs::path> found;
    } search{folder, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            std::error_code error;
            const fs::path path = fs::weakly_canonical(info->dlpi_name, error);
            if (!error && path.parent_path() == s.folder) s.found.push_back(path);
            return 0;
        },
        &search);
    return search.found;
}

// This program and the libraries it loads from its own folder (the build's
// bin folder), copied into a fresh folder under `base` that every user may
// enter: the build tree may lie in a private home (CI clones anywhere, as
// root), out of the unprivileged user's reach. The folder goes with the object.
class CProgramCopy {
public:
    explicit CProgramCopy(const fs::path& base)
    {
        const fs::path self = fs::read_symlink("/proc/self/exe", _error);
        if (_error) return;
        std::string pattern = (base / "qv-priority-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            _error = std::error_code(errno, std::generic_category());
            return;
        }
        _folder = pattern;
        std::vector<fs::path> files = LoadedFrom(fs::weakly_canonical(self.parent_path()));
        files.push_back(self);
        for (const fs::path& file : files) {
            const fs::path target = _folder / file.filename();
            if (!fs::copy_file(file, target, _error)) return;
            fs::permissions(target, fs::perms(0755), _error);
            if (_error) return;
        }
        fs::permissions(_folder, fs::perms(0755), _error);
        _program = _folder / self.filename();
    }
    ~CProgramCopy()
    {
        std::error_code ignored;
        if (!_folder.empty()) fs::remove_all(_folder, ignored);
    }
    CProgramCopy(const CProgramCopy&) = delete;
    CProgramCopy& operator=(const CProgramCopy&) = delete;

    /// Empty when the copy failed.
    const fs::path& ProgramGet() const { return _program; }
    const fs::path& FolderGet() const { return _folder; }
    std::string ErrorGet() const { return _error.message(); }

private:
    fs::path _folder;
    fs::path _program;
    std::error_code _error;
};

struct ChildRun {
    int code = -1; // exit code; -1 when it did not exit by itself
    std::string output;
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ChildFail(int code, const char* text)
{
    if (::write(STDOUT_FILENO, text, std::strlen(text)) < 0) {
    }
    _exit(code);
}

// Runs this test alone in `program` as a process that may not raise a
// priority: its niceness limit is 0 and, when this process is root, it runs
// as user nobody (which also drops every capability).
ChildRun RunUnprivileged(const fs::path& program)
{
    // Everything the child needs is made before fork.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("LD_LIBRARY_PATH=") || text.starts_with("GTEST_OUTPUT=") ||
            text.starts_with(std::string(ChildVariable) + "="))
            continue;
        environment.emplace_back(text);
    }
    environment.push_back("LD_LIBRARY_PATH=" + program.parent_path().string());
    environment.push_back(std::string(ChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::string filter = "--gtest_filter=ThreadPriorityTest.RefusedRaiseKeepsTheThreadRunningAtItsLevel";
    char* argv[] = {path.data(), filter.data(), nullptr};
    const bool root = geteuid() == 0;

    ChildRun run;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        run.output = "pipe2: " + std::string(std::strerror(errno));
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NICE, &none) != 0) ChildFail(CannotDrop, "the niceness limit cannot be lowered\n");
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ChildFail(CannotDrop, "cannot become user nobody\n");
        if (::chdir("/") != 0) ChildFail(CannotStart, "cannot enter /\n");
        ::execve(argv[0], argv, envp.data());
        ChildFail(CannotStart, "cannot execute the copy of the test program\n");
    }
    ::close(pipe[1]);
    if (pid < 0) {
        run.output = "fork: " + std::string(std::strerror(errno));
        ::close(pipe[0]);
        return run;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

TEST(ThreadPriorityTest, RefusedRaiseKeepsTheThreadRunningAtItsLevel)
{
    if (!MayRaise()) {
        RefusedRaiseKeepsTheLevel();
        return;
    }
    if (std::getenv(ChildVariable)) GTEST_SKIP() << "raising is allowed even to the unprivileged child here";

    // A privileged run (CI is root) repeats this test unprivileged, from a
    // copy in the first folder that an unprivileged user can execute from.
    std::string failures;
    for (const char* base : {"/tmp", "/var/tmp", "/dev/shm"}) {
        const CProgramCopy copy(base);
        if (copy.ProgramGet().empty()) {
            failures += std::string(base) + ": " + copy.ErrorGet() + "\n";
            continue;
        }
        const ChildRun run = RunUnprivileged(copy.ProgramGet());
        if (run.code == CannotStart) {
            failures += copy.FolderGet().string() + ": " + run.output;
            continue;
        }
        if (run.code == CannotDrop) GTEST_SKIP() << run.output;
        // The child could still raise priorities: its privileges were not dropped.
        if (run.output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << run.output;
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    ADD_FAILURE() << "no copy of the test program could run unprivileged:\n" << failures;
}

} // namespace
