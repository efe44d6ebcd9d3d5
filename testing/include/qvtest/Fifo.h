// A named pipe for tests of code that must refuse one. Whoever opens it to
// read blocks until a writer comes; after `patience` a thread comes as a
// writer again and again, so code that would block shows as slow in a test
// instead of hanging it.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qvtest {

class CFifo {
public:
    explicit CFifo(std::filesystem::path path, std::chrono::milliseconds patience = std::chrono::seconds(3))
        : _path(std::move(path))
    {
        if (::mkfifo(_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + _path.string());
        _writer = std::thread([this, patience] {
            const auto start = std::chrono::steady_clock::now();
            while (!_stop) {
                if (std::chrono::steady_clock::now() - start >= patience) {
                    // Succeeds only while a reader waits, which then reads an
                    // empty file.
                    const int descriptor = ::open(_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (descriptor >= 0) ::close(descriptor);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~CFifo()
    {
        _stop = true;
        _writer.join();
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }
    CFifo(const CFifo&) = delete;
    CFifo& operator=(const CFifo&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
    std::atomic<bool> _stop{false};
    std::thread _writer;
};

} // namespace qvtest
