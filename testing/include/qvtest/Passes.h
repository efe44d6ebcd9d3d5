// Observes the acquisition passes ("update") of a device under test, with
// waits of generous bounds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "HAL/Device.h"
#include "xstl/command.h"

namespace qvtest {

/// How long a test waits for a device at most.
constexpr auto Patience = std::chrono::seconds(30);

/// Counts "update" passes and runs an optional action in each (on the
/// acquisition thread, after the pass, without the device lock).
class CPasses : public xstl::unary_cmd<void, Orvik::HAL::Device::IDevice&> {
public:
    void operator()(Orvik::HAL::Device::IDevice& device) override
    {
        std::function<void(int, Orvik::HAL::Device::IDevice&)> action;
        int pass;
        {
            std::lock_guard lock(_mutex);
            pass = ++_count;
            action = _action;
        }
        if (action) action(pass, device);
        _changed.notify_all();
    }
    void ActionSet(std::function<void(int, Orvik::HAL::Device::IDevice&)> action)
    {
        std::lock_guard lock(_mutex);
        _action = std::move(action);
    }
    int Count() const
    {
        std::lock_guard lock(_mutex);
        return _count;
    }
    /// Counts from 0 again (for the next device).
    void Reset()
    {
        std::lock_guard lock(_mutex);
        _count = 0;
        _action = nullptr;
    }
    bool WaitFor(int count) const
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [&] { return _count >= count; });
    }

private:
    mutable std::mutex _mutex; // guards _count and _action
    mutable std::condition_variable _changed;
    int _count = 0;
    std::function<void(int, Orvik::HAL::Device::IDevice&)> _action;
};

} // namespace qvtest
