// A program of the build meeting the system's signals as a user's meets
// them: started as a user starts it (offscreen, on a profile folder of its
// own), then sent a signal once it catches that signal.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/TempFolder.h"

namespace qvtest {

/// bin/NAME of the build with `arguments`, offscreen, its standard error read
/// with its output, its profile in a folder of the test's (QV_PROFILE_FOLDER).
class CProgramRun {
public:
    explicit CProgramRun(const std::string& name, const std::vector<std::string>& arguments = {})
        : _profileFolder("QV_PROFILE_FOLDER", _profile.Path().string()), _offscreen("QT_QPA_PLATFORM", "offscreen"),
          _program(Words(name, arguments), false, true)
    {
    }

    CChildProcess& ProgramGet() { return _program; }
    const std::filesystem::path& ProfileFolderGet() const { return _profile.Path(); }

private:
    static std::vector<std::string> Words(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words{QV_BINARY_DIR "/bin/" + name};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    CTempFolder _profile{"qvprofile"};
    CEnvironmentSet _profileFolder;
    CEnvironmentSet _offscreen;
    CChildProcess _program;
};

/// bin/NAME catches SIGXFSZ, which a write past a file size limit (`ulimit
/// -f`) raises, and goes on running when it comes: the write fails instead
/// (Ui/FileSizeLimit.h).
inline void FileSizeSignalCheck(const std::string& name)
{
    using namespace std::chrono_literals;
    CProgramRun run(name);
    CChildProcess& program = run.ProgramGet();
    ASSERT_TRUE(program.Started()) << name;
    ASSERT_TRUE(program.SignalCaughtWait(SIGXFSZ, 60s))
        << name << " does not catch SIGXFSZ: a write past a file size limit ends it (" << program.EndTextGet() << ")";
    ASSERT_TRUE(program.SignalDeliver(SIGXFSZ, 60s)) << name;
    EXPECT_FALSE(program.EndWait(0ms)) << name << " ended on SIGXFSZ: " << program.EndTextGet();
}

} // namespace qvtest
