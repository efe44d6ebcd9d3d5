// Exception types of the OS abstraction library.
#pragma once

#include <string>

#include "xstl/exceptions.h"

namespace Plintho {

class sync_error : public std::runtime_error {
public:
    sync_error() : std::runtime_error("Syncronization error.") {}
};

class thread_error : public std::runtime_error {
public:
    thread_error() : std::runtime_error("Thread error.") {}
};

class network_error : public xstl::io_error {
public:
    network_error() : xstl::io_error("Network error.") {}

protected:
    explicit network_error(const std::string& detail) : xstl::io_error("Network error: " + detail) {}
};

/// The system's text for an error code, as strerror_r gives it.
std::string SystemMessage(int code);

namespace Network::Win32 {

/// A socket-layer failure: "Network error: " and the system's text for the
/// calling thread's last error (errno), or for the code given.
class network_error : public Plintho::network_error {
public:
    network_error();
    explicit network_error(int code);
    /// The error code (errno) it was made with.
    int CodeGet() const noexcept { return _code; }

private:
    int _code;
};

} // namespace Network::Win32
} // namespace Plintho
