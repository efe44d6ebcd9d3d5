#include "Plintho/Process/ProgramStarter.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Plintho/Network/Descriptors.h"

extern char** environ;

namespace Plintho::Process {

namespace {

// posix_spawn has no resource-limit attribute, and lowering the process's own
// limit around a start would starve its other threads of descriptors
// meanwhile. So every program starts through qvstart (starter/qvstart.c),
// our own small program beside this library: it sets the soft limit it is
// given on itself, then replaces itself by the program, or writes the error
// number to this descriptor, which that replacement closes.
constexpr int ReportDescriptor = 3;
constexpr char StarterName[] = "qvstart";

std::string StarterFind()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&StarterFind), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code error;
    const std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string() : (library.parent_path() / StarterName).string();
}

// Found when the library is loaded, while a relative name of it still holds.
const std::string starterPath = StarterFind();

/// What the starter reported: 0 when the program replaced it, else its
/// error number (the starter has ended; it is reaped here).
int Outcome(int report, pid_t starter)
{
    int error = 0;
    std::size_t got = 0;
    while (got < sizeof error) {
        const ssize_t count = ::read(report, reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    if (got == 0) return 0;
    if (got < sizeof error || error == 0) error = EIO;
    int status = 0;
    while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
}

} // namespace

CProgramStarter::~CProgramStarter()
{
    Reap();
}

int CProgramStarter::Start(const std::string& path, const std::vector<std::string>& words)
{
    Reap();
    if (starterPath.empty()) return ENOENT;
    const std::string limit = std::to_string(Network::Descriptors::LimitAtStartGet());
    std::vector<char*> argv;
    argv.reserve(words.size() + 4);
    argv.push_back(const_cast<char*>(starterPath.c_str()));
    argv.push_back(const_cast<char*>(limit.c_str()));
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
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
        return error;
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
    if (!error) error = Outcome(report[0], child);
    ::close(report[0]);
    if (!error) _children.push_back(child);
    return error;
}

void CProgramStarter::Reap()
{
    for (auto child = _children.begin(); child != _children.end();) {
        int status = 0;
        const pid_t result = ::waitpid(*child, &status, WNOHANG);
        // Gone (ended, or reaped by nobody else we know of): forget it.
        if (result == *child || (result < 0 && errno == ECHILD))
            child = _children.erase(child);
        else
            ++child;
    }
}

} // namespace Plintho::Process
