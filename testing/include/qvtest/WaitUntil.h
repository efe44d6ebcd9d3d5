// A bounded wait for a condition another thread brings about: generous, so
// that a slow or loaded machine (sanitizers, two cores) passes as well.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

/// True once `done` holds; false when it still does not after `patience`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds patience = std::chrono::milliseconds(60000))
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace qvtest
