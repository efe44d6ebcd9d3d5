// What a save killed while it writes leaves behind: a child process starts a
// save of `target`, writes part of it and is killed.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Plintho/File/AtomicFile.h"

namespace qvtest {

/// The hidden temporary files beside `target` (".<name>.tmp-…").
inline std::vector<std::string> Temporaries(const std::filesystem::path& target)
{
    std::vector<std::string> names;
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
    return names;
}

/// Starts a save of `target` in a child, which is killed halfway; the
/// name of the temporary file it left, or an empty text when it left none.
inline std::string KilledSave(const std::filesystem::path& target)
{
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        try {
            Plintho::File::CAtomicFile file(target.string());
            file.Write("the first part");
            (void)::write(ready[1], "w", 1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool wrote = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    if (!wrote) return {};
    for (const std::string& name : Temporaries(target))
        if (name.find(".tmp-" + std::to_string(child) + "-") != std::string::npos) return name;
    return {};
}

/// The id of a process that has ended.
inline pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace qvtest
