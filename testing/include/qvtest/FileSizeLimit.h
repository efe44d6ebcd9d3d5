// Makes every file this process writes stop growing at a size, for the life
// of a scope, with the signal that would end the process ignored: writes past
// the limit fail as on a full disk. Root ignores file modes, not this. Every
// thread of the test meets the limit: a program the test starts gets one of
// its own through CChildProcess (ChildProcess.h), the test's left as it is.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace qvtest {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &_signal), 0);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &_limit), 0);
        rlimit small = _limit;
        small.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_limit);
        ::sigaction(SIGXFSZ, &_signal, nullptr);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    struct sigaction _signal {};
    rlimit _limit{};
};

} // namespace qvtest
