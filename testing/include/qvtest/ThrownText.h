// Test support shared by the test executables of every library.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qvtest {

/// What `action` throws as `Exception`, so a table of cases can compare texts;
/// another exception or none gives a text that names the difference.
template <class Exception> std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "nothing thrown";
}

} // namespace qvtest
