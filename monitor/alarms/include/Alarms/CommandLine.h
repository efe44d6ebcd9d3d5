// Programs that alarms start: the argument text split into words, and the
// start itself (no shell, no inherited descriptors beyond 0-2), with the
// children reaped without ever waiting for one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Orvik::Quorvane {

/// The values a %-code stands for (the character after the '%'), each of
/// them one argument whatever it holds; nullopt: no code, the '%' stays.
using CodeValues = std::function<std::optional<std::vector<std::string>>(char code)>;

/// Words separated by white space; a double quote switches between inside
/// and outside quotes (white space inside does not end a word) and is
/// dropped, so "a b"c gives the word a bc and "" an empty word. With
/// `values`, each %-code it knows is replaced after the splitting: its first
/// value goes on the word the code stands in, each further one makes a word
/// of its own (inside quotes it follows a blank in the same word). A value
/// is never split nor read for quotes or codes, and a code makes a word even
/// when its value is empty.
std::vector<std::string> SplitCommandLine(const std::string& text, const CodeValues& values = {});

/// Starts programs and reaps them. Not thread-safe: its owner serialises.
class CProgramStarter {
public:
    CProgramStarter() = default;
    /// Reaps what has ended; children still running are left to run.
    ~CProgramStarter();
    CProgramStarter(const CProgramStarter&) = delete;
    CProgramStarter& operator=(const CProgramStarter&) = delete;

    /// Starts `path` (searched on PATH when it holds no '/') with `words` as
    /// its argument vector, descriptors from 3 closed, an empty signal mask
    /// and default signal dispositions. 0 or the error number.
    int Start(const std::string& path, const std::vector<std::string>& words);
    /// Collects the exit status of every started child that has ended.
    void Reap();
    /// Children started and not reaped yet.
    std::size_t RunningGet() const { return _children.size(); }

private:
    std::vector<pid_t> _children;
};

} // namespace Orvik::Quorvane
