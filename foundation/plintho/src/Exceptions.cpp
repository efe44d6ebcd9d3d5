#include "Plintho/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace Plintho {

namespace {
// strerror_r comes in two flavours; both overloads let either compile.
[[maybe_unused]] const char* Pick(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* Pick(const char* result, const char*) { return result; }
} // namespace

std::string SystemMessage(int code)
{
    char buffer[256] = {};
    return Pick(strerror_r(code, buffer, sizeof buffer), buffer);
}

namespace Network::Win32 {

network_error::network_error() : network_error(errno) {}

network_error::network_error(int code) : Plintho::network_error(SystemMessage(code)), _code(code) {}

} // namespace Network::Win32
} // namespace Plintho
