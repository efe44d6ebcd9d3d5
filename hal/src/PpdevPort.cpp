/*
 * Sets the data lines of a parallel port through Linux's ppdev device files. Open gets a
 * descriptor and claims the port, which Write depends on; Close undoes both in reverse order.
 */
#include "HAL/Implementation/PpdevPort.h"

#include <cerrno>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "HAL/HostServices.h"
#include "HAL/Implementation/DeviceFile.h"
#include "HAL/Implementation/ParallelDIO.h"
#include "Plintho/Exceptions.h"

namespace Orvik::HAL::Implementation {

// An address other than the two known ones gives an empty path, which Open turns into an error.
std::string CPpdevPort::PathGet(std::uint16_t address)
{
    if (address == CParallelDIO::Lpt1) return Host::PortPathGet("LPT1", "/dev/parport0");
    if (address == CParallelDIO::Lpt2) return Host::PortPathGet("LPT2", "/dev/parport1");
    return std::string();
}

bool CPpdevPort::Open(std::string& error)
{
    if (_fd >= 0) return true;
    if (_path.empty()) {
        error = "no device file";
        return false;
    }
    std::string reason;
    const int fd = DeviceFileOpen(_path, reason);
    if (fd < 0) {
        error = _path + ": " + reason;
        return false;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        // The message is built before the descriptor is closed, since closing may overwrite errno.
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
    // With _fd set to -1 at the end, a second Close does nothing.
    if (_fd < 0) return;
    if (_claimed) ::ioctl(_fd, PPRELEASE);
    _claimed = false;
    ::close(_fd);
    _fd = -1;
}

} // namespace Orvik::HAL::Implementation
