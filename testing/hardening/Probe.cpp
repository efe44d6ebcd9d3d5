// Calls the C library's buffer functions on sizes known only at run time,
// which a fortified build checks (__memcpy_chk, __snprintf_chk, __read_chk).
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    char copy[16] = {};
    const std::size_t length = std::strlen(argv[0]);
    std::memcpy(copy, argv[0], length < sizeof copy ? length : sizeof copy - 1);
    char text[32];
    std::snprintf(text, static_cast<std::size_t>(argc) + 8, "%s", copy);
    char input[8];
    const ssize_t got = ::read(argc > 1 ? 0 : -1, input, static_cast<std::size_t>(argc));
    std::puts(text);
    return got > 0 ? input[0] : 0;
}
