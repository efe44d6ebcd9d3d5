// A file under a vendor library's name on the system's library path that is
// no library. The dynamic loader reads LD_LIBRARY_PATH once, as a process
// starts: the check runs in a child started with a folder holding the file on
// that path. The child runs the test again up to the check, and takes its
// parent's folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "qvtest/Files.h"

namespace qvtest {

/// Runs `check` in such a child, handing it the broken file's path; the test
/// fails unless the check answers an empty text (else what it found wrong,
/// which the failure shows).
inline void BrokenOnSystemPathCheck(const std::string& fileName,
                                    const std::function<std::string(const std::filesystem::path&)>& check)
{
    namespace fs = std::filesystem;
    constexpr char Folder[] = "QV_TEST_SYSTEM_PATH_FOLDER";
    const bool parent = std::getenv(Folder) == nullptr;
    std::optional<std::string> previous;
    if (parent) {
        const fs::path made = fs::path(::testing::TempDir()) / ("system_path_" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::ofstream(made / fileName, std::ios::binary) << NoiseBytes();
        if (const char* old = std::getenv("LD_LIBRARY_PATH")) previous = old;
        ::setenv(Folder, made.c_str(), 1);
        ::setenv("LD_LIBRARY_PATH", made.c_str(), 1);
    }
    const fs::path broken = fs::path(std::getenv(Folder)) / fileName;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string wrong = check(broken);
            std::fprintf(stderr, "%s\n", wrong.c_str());
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (parent) {
        fs::remove_all(std::getenv(Folder));
        ::unsetenv(Folder);
        if (previous)
            ::setenv("LD_LIBRARY_PATH", previous->c_str(), 1);
        else
            ::unsetenv("LD_LIBRARY_PATH");
    }
}

} // namespace qvtest
