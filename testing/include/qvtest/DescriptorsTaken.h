// Takes every descriptor the process may still open, for the life of a
// scope: the soft limit is lowered just above those open and the rest taken,
// so the next socket, accept or open fails with EMFILE; Release hands some
// back. Everything is given back when it goes. A test executable runs its
// tests one by one, so only the code under test meets the limit.
//
// The undefined-behaviour sanitizer checks an object's type the first time it
// meets it with a pipe, two descriptors: with none left it reports a valid
// object as "invalid vptr". What the code under test touches while they are
// taken must have been met before.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qvtest {

class CDescriptorsTaken {
public:
    CDescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = _saved;
        lowered.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, static_cast<rlim_t>(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) break;
            _taken.push_back(descriptor);
        }
    }
    ~CDescriptorsTaken()
    {
        Release(_taken.size());
        ::setrlimit(RLIMIT_NOFILE, &_saved);
    }
    CDescriptorsTaken(const CDescriptorsTaken&) = delete;
    CDescriptorsTaken& operator=(const CDescriptorsTaken&) = delete;

    void Release(std::size_t count)
    {
        for (; count > 0 && !_taken.empty(); --count) {
            ::close(_taken.back());
            _taken.pop_back();
        }
    }

private:
    rlimit _saved{};
    std::vector<int> _taken;
};

} // namespace qvtest
