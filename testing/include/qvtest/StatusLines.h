// Collects the "status" lines of a device, from whatever thread notifies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "xstl/command.h"

namespace qvtest {

class CStatusLines : public xstl::unary_cmd<void, const std::string&> {
public:
    void operator()(const std::string& text) override
    {
        std::lock_guard lock(_mutex);
        _lines.push_back(text);
        _changed.notify_all();
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    /// Waits (30 s at most) until a line holding `text` was seen `times` times.
    bool WaitFor(const std::string& text, std::size_t times = 1) const
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(30), [&] { return CountLocked(text) >= times; });
    }
    /// How many lines hold `text`.
    std::size_t Count(const std::string& text) const
    {
        std::lock_guard lock(_mutex);
        return CountLocked(text);
    }
    void Clear()
    {
        std::lock_guard lock(_mutex);
        _lines.clear();
    }

private:
    std::size_t CountLocked(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& line : _lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    mutable std::mutex _mutex; // guards _lines
    mutable std::condition_variable _changed;
    std::vector<std::string> _lines;
};

} // namespace qvtest
