// What was made in a folder while a watch on it lived, even for a moment:
// the names of the files created or moved into it, in order. For tests of
// code that must leave a folder as it found it, a file that came and went
// again included.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest {

class CFolderWatch {
public:
    explicit CFolderWatch(const std::filesystem::path& folder) : _descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (_descriptor < 0 || ::inotify_add_watch(_descriptor, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            throw std::runtime_error("no watch on " + folder.string());
    }
    ~CFolderWatch() { ::close(_descriptor); }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    /// The names made in the folder since the watch began (the kernel has
    /// queued every event by the time the call that made the file returned).
    std::vector<std::string> MadeGet()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(_descriptor, buffer, sizeof buffer);
            if (length <= 0) break;
            for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) _made.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return _made;
    }

private:
    int _descriptor;
    std::vector<std::string> _made;
};

} // namespace qvtest
