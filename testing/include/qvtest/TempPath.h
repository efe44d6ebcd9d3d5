// Names for the files a test writes: in the test folder, with the process id
// in them, so copies of the tests running side by side never share a file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace qvtest {

inline std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "qv_" + std::to_string(::getpid()) + "_" + name;
}

} // namespace qvtest
