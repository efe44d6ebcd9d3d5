// Whether the tests run under CI (CI=true, which .ci/run sets whatever the
// runner exports). CI installs everything the tests use (scripts/setup): a
// test that would skip elsewhere for something missing fails there.
#pragma once

#include <cstdlib>
#include <string_view>

namespace qvtest {

inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace qvtest

/// Returns from a test that needs a program or package CI installs (`what`
/// names it) where it is missing: failed under CI, skipped elsewhere.
#define QV_NOT_INSTALLED(what)                                                                                         \
    do {                                                                                                               \
        if (qvtest::UnderCi()) FAIL() << what << " is not installed";                                                  \
        GTEST_SKIP() << what << " is not installed";                                                                   \
    } while (false)
