// Starting other programs: the one way every program of the suite starts
// one (an alarm's program, the browser of the help). No shell is involved;
// the child gets descriptors 0-2 only, an empty signal mask, default signal
// dispositions and the soft descriptor limit the process had before it raised
// its own (Process/DescriptorLimit.h). Every program started is reaped as soon
// as it ends, by a thread of the process that waits on those programs alone:
// children started any other way keep their exit status for their own wait.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Plintho::Process {

/// What came of a start.
struct StartResult {
    /// 0 once the program runs, else the error number that kept it from
    /// running (ENOENT for no such program).
    int error = 0;
    /// When it is the program starter (qvstart) that could not run, or could
    /// not prepare the start, its path; empty when the program itself could
    /// not be started.
    std::string starter;

    bool Started() const { return error == 0; }
    /// Why nothing runs, in words: the system's text of the error, after
    /// "the program starter PATH could not be started: " when it is the
    /// starter's.
    std::string ReasonGet() const;
};

/// Starts programs; they are reaped when they end. Holds nothing: any
/// thread may start through any starter.
class CProgramStarter {
public:
    /// Starts `path` (searched on PATH when it holds no '/', as posix_spawnp
    /// searches it: never through a shell) with `words` as its argument
    /// vector and the process's environment, and returns once it runs or
    /// could not be run.
    StartResult Start(const std::string& path, const std::vector<std::string>& words) const;
    /// Programs started by any starter of the process and not reaped yet.
    static std::size_t RunningGet();
};

/// For tests: for the life of the scope, programs start through the starter
/// at `path` (which need not be there) in place of the suite's.
class CStarterScope {
public:
    explicit CStarterScope(std::string path);
    ~CStarterScope();
    CStarterScope(const CStarterScope&) = delete;
    CStarterScope& operator=(const CStarterScope&) = delete;
};

} // namespace Plintho::Process
