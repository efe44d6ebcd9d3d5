#include "Plintho/Process/ProgramStarter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Plintho/Process/DescriptorLimit.h"

extern char** environ;

namespace Plintho::Process {

namespace {

// posix_spawn has no resource-limit attribute, and lowering the process's own
// limit around a start would starve its other threads of descriptors
// meanwhile. So every program starts through qvstart (starter/qvstart.c),
// our own small program installed with the suite: it sets the soft limit it is
// given on itself, then replaces itself by the program, or writes to this
// descriptor, which that replacement closes, what failed (itself or the
// program) and the error number.
constexpr int ReportDescriptor = 3;
constexpr int StarterFailed = 1;
constexpr int ProgramFailed = 2;
constexpr char StarterName[] = "qvstart";

std::string StarterFind()
{
    // Beside the program in the build tree; in the suite's library folder
    // ($ORIGIN/../lib/quorvane) in the install.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path beside = program.parent_path() / StarterName;
    const fs::path installed = program.parent_path().parent_path() / "lib" / "quorvane" / StarterName;
    for (const fs::path& starter : {beside, installed})
        if (::access(starter.c_str(), X_OK) == 0) return starter.string();
    // One that may not be run is named by the failure; one that is missing
    // where the install puts it when the install is there (a broken one).
    for (const fs::path& starter : {beside, installed})
        if (fs::exists(starter, error)) return starter.string();
    return fs::is_directory(installed.parent_path(), error) ? installed.string() : beside.string();
}

// Found once, as the program starts.
const std::string starterFound = StarterFind();

std::mutex starterLock; // guards starterSet
std::string starterSet; // by a test

std::string StarterGet()
{
    std::lock_guard lock(starterLock);
    return starterSet.empty() ? starterFound : starterSet;
}

/// What the starter reported: nothing when the program replaced it, else
/// what failed and the error number (the starter has ended; it is reaped
/// here).
StartResult Outcome(int report, pid_t child, const std::string& starter)
{
    int failure[2] = {0, 0};
    std::size_t got = 0;
    while (got < sizeof failure) {
        const ssize_t count = ::read(report, reinterpret_cast<char*>(failure) + got, sizeof failure - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    if (got == 0) return {};
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool told = got == sizeof failure && failure[1] != 0;
    if (told && failure[0] == ProgramFailed) return {failure[1], {}};
    // qvstart itself failed, or told too little to say why.
    return {told && failure[0] == StarterFailed ? failure[1] : EIO, starter};
}

/// Reaps every program started as soon as it ends: one thread waits on a
/// descriptor of each (pidfd), and on nothing else, so the exit status of a
/// child started any other way stays with whoever started it. A child without
/// such a descriptor (none left) is looked at every second.
class CReaper {
public:
    /// The process's one; it lives until the process ends, as its thread
    /// may be waiting then.
    static CReaper& Get()
    {
        static CReaper& reaper = *new CReaper;
        return reaper;
    }

    void Add(pid_t pid)
    {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        std::lock_guard lock(_mutex);
        _children.push_back({pid, fd});
        if (!_thread && !_threadless) {
            try {
                _thread.emplace([this] { Run(); });
            } catch (const std::system_error&) {
                _threadless = true;
            }
        }
        if (_threadless) {
            // Reaped as the programs are started, as well as it goes.
            Sweep({});
            return;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
    }

    std::size_t CountGet() const
    {
        std::lock_guard lock(_mutex);
        return _children.size();
    }

private:
    struct Child {
        pid_t pid;
        int fd; // -1: none
    };

    /// Milliseconds between looks at children without a descriptor.
    static constexpr int SlowPace = 1000;

    CReaper() : _wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void Run()
    {
        // Signals go to the program's own threads, never to this one.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::vector<pollfd> waits;
        for (;;) {
            bool slow = _wake < 0;
            waits.assign(1, pollfd{_wake, POLLIN, 0});
            {
                std::lock_guard lock(_mutex);
                for (const Child& child : _children) {
                    if (child.fd >= 0)
                        waits.push_back({child.fd, POLLIN, 0});
                    else
                        slow = true;
                }
            }
            if (::poll(waits.data(), waits.size(), slow ? SlowPace : -1) < 0 && errno != EINTR)
                ::poll(nullptr, 0, SlowPace);
            if (waits[0].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(_wake, &count, sizeof count);
            }
            std::vector<int> ended;
            for (std::size_t i = 1; i < waits.size(); ++i)
                if (waits[i].revents != 0) ended.push_back(waits[i].fd);
            std::lock_guard lock(_mutex);
            Sweep(ended);
        }
    }

    /// Reaps the children that have ended (under the lock); those whose
    /// descriptor in `ended` said so while they cannot be reaped yet are
    /// looked at at the slow pace from now on.
    void Sweep(const std::vector<int>& ended)
    {
        for (auto child = _children.begin(); child != _children.end();) {
            siginfo_t info{};
            const int result = child->fd >= 0 ? ::waitid(P_PIDFD, static_cast<id_t>(child->fd), &info, WEXITED | WNOHANG)
                                              : ::waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOHANG);
            // Reaped now, or by someone else before: forget it.
            if ((result == 0 && info.si_pid != 0) || (result < 0 && errno == ECHILD)) {
                if (child->fd >= 0) ::close(child->fd);
                child = _children.erase(child);
                continue;
            }
            if (child->fd >= 0 && std::find(ended.begin(), ended.end(), child->fd) != ended.end()) {
                ::close(child->fd);
                child->fd = -1;
            }
            ++child;
        }
    }

    mutable std::mutex _mutex; // guards _children, _thread, _threadless
    std::vector<Child> _children;
    std::optional<std::thread> _thread;
    bool _threadless = false;
    const int _wake; // eventfd: a child was added
};

} // namespace

std::string StartResult::ReasonGet() const
{
    if (error == 0) return {};
    const std::string text = std::generic_category().message(error);
    return starter.empty() ? text : "the program starter " + starter + " could not be started: " + text;
}

StartResult CProgramStarter::Start(const std::string& path, const std::vector<std::string>& words) const
{
    const std::string starterPath = StarterGet();
    const auto starterFailed = [&](int error) { return StartResult{error, starterPath.empty() ? StarterName : starterPath}; };
    if (starterPath.empty()) return starterFailed(ENOENT);
    const std::string limit = std::to_string(DescriptorLimitAtStartGet());
    std::vector<char*> argv;
    argv.reserve(words.size() + 4);
    argv.push_back(const_cast<char*>(starterPath.c_str()));
    argv.push_back(const_cast<char*>(limit.c_str()));
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return starterFailed(errno);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (!error) {
        error = posix_spawnattr_init(&attributes);
        if (error) posix_spawn_file_actions_destroy(&actions);
    }
    if (error) {
        ::close(report[0]);
        ::close(report[1]);
        return starterFailed(error);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The report end becomes descriptor 3 without close-on-exec (also when
    // it is 3 already); everything above it is closed.
    error = posix_spawn_file_actions_adddup2(&actions, report[1], ReportDescriptor);
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, ReportDescriptor + 1);
    if (!error) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (!error) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (!error) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    if (!error) error = posix_spawn(&child, starterPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (error) {
        ::close(report[0]);
        return starterFailed(error);
    }
    StartResult result = Outcome(report[0], child, starterPath);
    ::close(report[0]);
    if (result.Started()) CReaper::Get().Add(child);
    return result;
}

std::size_t CProgramStarter::RunningGet()
{
    return CReaper::Get().CountGet();
}

CStarterScope::CStarterScope(std::string path)
{
    std::lock_guard lock(starterLock);
    starterSet = std::move(path);
}

CStarterScope::~CStarterScope()
{
    std::lock_guard lock(starterLock);
    starterSet.clear();
}

} // namespace Plintho::Process
