// A program started by a test without a shell, its standard output read
// through a pipe line by line, its standard input (when asked for) written
// through another; the test may kill it at any moment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace qvtest {

class CChildProcess {
public:
    /// Starts `arguments[0]` (searched on the PATH when it has no slash),
    /// with a pipe as its standard input when `input` (see InputWrite), and
    /// its standard error read with its output when `errors`. Started()
    /// tells whether that worked.
    explicit CChildProcess(std::vector<std::string> arguments, bool input = false, bool errors = false)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        int in[2] = {-1, -1};
        if (input && ::pipe2(in, O_CLOEXEC) != 0) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        if (errors) ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
        if (input) ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        std::vector<char*> argv;
        for (std::string& word : arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        _output = pipe[0];
        if (input) {
            ::close(in[0]);
            _input = in[1];
        }
    }
    ~CChildProcess()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            Wait();
        }
        if (_output >= 0) ::close(_output);
        InputClose();
    }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const { return _pid > 0; }
    /// The program's process id while it has not been waited for; -1 after.
    pid_t PidGet() const { return _pid; }

    /// The next line of output without its line feed; none when the program
    /// closed its output or nothing came within `patience`.
    std::optional<std::string> LineRead(std::chrono::milliseconds patience)
    {
        const auto end = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const auto feed = _pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = _pending.substr(0, feed);
                _pending.erase(0, feed + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || _output < 0) return std::nullopt;
            pollfd wait{_output, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
            char bytes[4096];
            const ssize_t count = ::read(_output, bytes, sizeof bytes);
            if (count <= 0) return std::nullopt;
            _pending.append(bytes, static_cast<std::size_t>(count));
        }
    }

    /// Everything the program writes until it closes its output.
    std::string OutputRead(std::chrono::milliseconds patience)
    {
        std::string all;
        while (auto line = LineRead(patience))
            all += *line + "\n";
        return all + std::exchange(_pending, std::string());
    }

    /// Writes `text` to the program's standard input; false when it cannot
    /// take it (no input pipe, or the program has gone).
    bool InputWrite(const std::string& text)
    {
        // A program that has gone is an error here, never SIGPIPE.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        ::sigaction(SIGPIPE, &ignore, &previous);
        std::size_t done = 0;
        while (_input >= 0 && done < text.size()) {
            const ssize_t count = ::write(_input, text.data() + done, text.size() - done);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            done += static_cast<std::size_t>(count);
        }
        ::sigaction(SIGPIPE, &previous, nullptr);
        return _input >= 0 && done == text.size();
    }

    /// Ends the program's standard input.
    void InputClose()
    {
        if (_input >= 0) ::close(_input);
        _input = -1;
    }

    void Kill()
    {
        if (_pid > 0) ::kill(_pid, SIGKILL);
    }

    /// Waits for the end; the exit status, or -1 when it was killed or never
    /// ran.
    int Wait()
    {
        if (_pid <= 0) return -1;
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _output = -1;
    int _input = -1;
    std::string _pending;
};

/// A process as /proc lists it: its state letter ('Z' for a zombie, one
/// that has ended and waits to be reaped) and its parent.
struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
};

/// Process `pid` as /proc lists it now; none when it is not listed. Only
/// reads, so an exit status nobody collected yet stays for its parent.
inline std::optional<ProcessStat> ProcessStatGet(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    // "pid (name) state ppid ...": the name may hold anything, even ')'.
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name + 1));
    ProcessStat process;
    fields >> process.state >> process.parent;
    return process;
}

/// Whether the process `pid`, started by this one, has ended and been
/// reaped: no longer listed, or listed under another parent (the number was
/// given again). A child that runs, or a zombie, is not.
inline bool ChildReaped(pid_t pid)
{
    const std::optional<ProcessStat> process = ProcessStatGet(pid);
    return !process || process->parent != ::getpid();
}

} // namespace qvtest
