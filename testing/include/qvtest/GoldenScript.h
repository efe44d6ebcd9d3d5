// Runs the independent configuration document script (core/tests/golden/
// qvc_golden.py) with the build's scrambling key, without a shell (the key
// holds characters a shell would interpret).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qvtest {

/// The script's exit status, -1 when it did not run.
inline int RunGoldenScript(std::vector<std::string> arguments, std::string_view key)
{
    arguments.insert(arguments.begin(), {"python3", QV_SOURCE_DIR "/core/tests/golden/qvc_golden.py"});
    arguments.push_back("--key");
    arguments.push_back(std::string(key));
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace qvtest
