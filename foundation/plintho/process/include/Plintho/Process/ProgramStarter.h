// Starting other programs: the one way every program of the suite starts
// one (an alarm's program, the browser of the help). No shell is involved;
// the child gets descriptors 0-2 only, an empty signal mask, default signal
// dispositions and the soft descriptor limit the process had before it raised
// its own (Process/DescriptorLimit.h). Children are reaped without ever waiting
// for one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Plintho::Process {

/// Starts programs and reaps them. Not thread-safe: its owner serialises.
class CProgramStarter {
public:
    CProgramStarter() = default;
    /// Reaps what has ended; children still running are left to run.
    ~CProgramStarter();
    CProgramStarter(const CProgramStarter&) = delete;
    CProgramStarter& operator=(const CProgramStarter&) = delete;

    /// Starts `path` (searched on PATH when it holds no '/', as posix_spawnp
    /// searches it: never through a shell) with `words` as its argument
    /// vector and the process's environment. 0 once the program runs, or the
    /// error number that kept it from running (ENOENT for no such program).
    int Start(const std::string& path, const std::vector<std::string>& words);
    /// Collects the exit status of every started child that has ended.
    void Reap();
    /// Children started and not reaped yet.
    std::size_t RunningGet() const { return _children.size(); }

private:
    std::vector<pid_t> _children;
};

} // namespace Plintho::Process
