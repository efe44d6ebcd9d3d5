#include "Plintho/Process/ProgramStarter.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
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
// given on itself, then replaces itself by the program, or writes the error
// number to this descriptor, which that replacement closes.
constexpr int ReportDescriptor = 3;
constexpr char StarterName[] = "qvstart";

std::string StarterFind()
{
    // Beside the program in the build tree; in the suite's library folder
    // ($ORIGIN/../lib/quorvane) in the install.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const std::filesystem::path& starter :
         {program.parent_path() / StarterName,
          program.parent_path().parent_path() / "lib" / "quorvane" / StarterName}) {
        if (::access(starter.c_str(), X_OK) == 0) return starter.string();
    }
    return {};
}

// Found once, as the program starts.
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
