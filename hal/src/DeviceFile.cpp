#include "HAL/Implementation/DeviceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Plintho/Exceptions.h"

namespace Orvik::HAL::Implementation {

namespace {

constexpr char NotCharacterDevice[] = "not a character device";

} // namespace

int DeviceFileOpen(const std::string& path, std::string& error)
{
    // Looked at first: opening a FIFO would already meet whoever waits at
    // its other end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = Plintho::SystemMessage(errno);
        return -1;
    }
    if (!S_ISCHR(info.st_mode)) {
        error = NotCharacterDevice;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Plintho::SystemMessage(errno);
        return -1;
    }
    // The name may have been given to another file in between.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        error = NotCharacterDevice;
        return -1;
    }
    return fd;
}

} // namespace Orvik::HAL::Implementation
