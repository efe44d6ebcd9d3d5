// A program started by a test without a shell, its standard output read
// through a pipe line by line, its standard input (when asked for) written
// through another; the test may kill it at any moment, and learns how it
// ended and which signals it catches.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace qvtest {

class CChildProcess {
public:
    /// Starts `arguments[0]` (searched on the PATH when it has no slash),
    /// with a pipe as its standard input when `input` (see InputWrite), and
    /// its standard error read with its output when `errors`. With
    /// `fileSizeLimit`, the program alone starts under that soft limit of
    /// the size of a file it writes (as `ulimit -f` sets it), the test's own
    /// limit untouched. With `ownGroup`, it leads a process group of its
    /// own, as a shell's job does, which kill(-PidGet(), ...) reaches whole
    /// (Ctrl+C in its terminal). Started() tells whether that worked.
    explicit CChildProcess(std::vector<std::string> arguments, bool input = false, bool errors = false,
                           std::optional<rlim_t> fileSizeLimit = std::nullopt, bool ownGroup = false)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        int in[2] = {-1, -1};
        if (input && ::pipe2(in, O_CLOEXEC) != 0) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            return;
        }
        std::vector<char*> argv;
        for (std::string& word : arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (fileSizeLimit) {
            // posix_spawn sets no limit, and a limit set on the test around
            // the start would stop every file its other threads write
            // meanwhile: the child sets it on itself between fork and exec,
            // where it calls nothing that takes a lock (the test has threads).
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = *fileSizeLimit;
            _pid = ::fork();
            if (_pid == 0) {
                ::dup2(pipe[1], STDOUT_FILENO);
                if (errors) ::dup2(pipe[1], STDERR_FILENO);
                if (input) ::dup2(in[0], STDIN_FILENO);
                if (ownGroup) ::setpgid(0, 0);
                if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) ::execvp(argv[0], argv.data());
                ::_exit(127);
            }
        } else {
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
            if (errors) ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
            if (input) ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawnattr_t attributes;
            ::posix_spawnattr_init(&attributes);
            if (ownGroup) {
                ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
                ::posix_spawnattr_setpgroup(&attributes, 0);
            }
            if (::posix_spawnp(&_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) _pid = -1;
            ::posix_spawnattr_destroy(&attributes);
            ::posix_spawn_file_actions_destroy(&actions);
        }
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
    /// ran (EndTextGet says which).
    int Wait()
    {
        if (_pid > 0) {
            int status = 0;
            while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
            }
            _Ended(status);
        }
        return _status && WIFEXITED(*_status) ? WEXITSTATUS(*_status) : -1;
    }

    /// Whether the program has ended, waiting for that at most `patience`;
    /// its status is then kept (WaitStatusGet, EndTextGet).
    bool EndWait(std::chrono::milliseconds patience)
    {
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (_pid <= 0) return _status.has_value();
            int status = 0;
            const pid_t ended = ::waitpid(_pid, &status, WNOHANG);
            if (ended == _pid) {
                _Ended(status);
                return true;
            }
            if (ended < 0 && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    /// The wait status (as waitpid gives it) once the end is known.
    std::optional<int> WaitStatusGet() const { return _status; }

    /// How the program ended, for a test's failure: "exit status N",
    /// "killed by signal N (NAME)"; "still running" while its end is not
    /// known (EndWait), "never started".
    std::string EndTextGet() const
    {
        if (!_status) return _pid > 0 ? "still running" : "never started";
        if (WIFEXITED(*_status)) return "exit status " + std::to_string(WEXITSTATUS(*_status));
        if (WIFSIGNALED(*_status)) {
            const int signal = WTERMSIG(*_status);
            const char* name = ::sigabbrev_np(signal);
            return "killed by signal " + std::to_string(signal) + " (SIG" + (name ? name : "?") + ")";
        }
        return "wait status " + std::to_string(*_status);
    }

    /// Whether the running program catches `signal` (has a handler of its
    /// own for it), waiting for that at most `patience`: programs set their
    /// handlers as they start.
    bool SignalCaughtWait(int signal, std::chrono::milliseconds patience) const
    {
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (_SignalIn("SigCgt", signal)) return true;
            if (_pid <= 0 || std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    /// Sends `signal` and waits (at most `patience`) until the program has
    /// taken it: it is pending no longer, or the program has ended. False
    /// when it was still pending after `patience`.
    bool SignalDeliver(int signal, std::chrono::milliseconds patience)
    {
        if (_pid <= 0 || ::kill(_pid, signal) != 0) return false;
        const auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (!_SignalIn("SigPnd", signal) && !_SignalIn("ShdPnd", signal)) return true;
            if (EndWait(std::chrono::milliseconds(0))) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    void _Ended(int status)
    {
        _status = status;
        _pid = -1;
    }

    // Whether the signal set `field` of /proc/PID/status (SigCgt, SigPnd...)
    // holds `signal`.
    bool _SignalIn(const char* field, int signal) const
    {
        if (_pid <= 0) return false;
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        const std::string prefix = std::string(field) + ":";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(prefix, 0) == 0) {
                const std::uint64_t set = std::stoull(line.substr(prefix.size()), nullptr, 16);
                return (set >> (signal - 1)) & 1u;
            }
        return false;
    }

    pid_t _pid = -1;
    std::optional<int> _status;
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
