#include "HAL/Implementation/PpdevPort.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Plintho/Exceptions.h"

namespace Orvik::HAL::Implementation {

namespace {

// Guards Paths().
std::mutex& PathsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::uint16_t, std::string>& Paths()
{
    static std::map<std::uint16_t, std::string> paths{{0x378, "/dev/parport0"}, {0x0FFF, "/dev/parport1"}};
    return paths;
}

} // namespace

std::string CPpdevPort::PathGet(std::uint16_t address)
{
    std::lock_guard lock(PathsMutex());
    auto found = Paths().find(address);
    return found == Paths().end() ? std::string() : found->second;
}

void CPpdevPort::PathSet(std::uint16_t address, const std::string& path)
{
    std::lock_guard lock(PathsMutex());
    Paths()[address] = path;
}

bool CPpdevPort::Open(std::string& error)
{
    if (_fd >= 0) return true;
    if (_path.empty()) {
        error = "no device file";
        return false;
    }
    const int fd = ::open(_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = _path + ": " + Plintho::SystemMessage(errno);
        return false;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        error = _path + ": " + Plintho::SystemMessage(errno);
        ::close(fd);
        return false;
    }
    _fd = fd;
    _claimed = true;
    return true;
}

bool CPpdevPort::Write(std::uint8_t byte, std::string& error)
{
    if (_fd < 0) return true;
    unsigned char data = byte;
    if (::ioctl(_fd, PPWDATA, &data) == 0) return true;
    error = _path + ": " + Plintho::SystemMessage(errno);
    return false;
}

void CPpdevPort::Close()
{
    if (_fd < 0) return;
    if (_claimed) ::ioctl(_fd, PPRELEASE);
    _claimed = false;
    ::close(_fd);
    _fd = -1;
}

} // namespace Orvik::HAL::Implementation
