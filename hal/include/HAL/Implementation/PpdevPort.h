// A parallel port through the Linux ppdev driver (/dev/parportN, or the file
// the profile names): a character device only, claimed when opened, data
// lines written with PPWDATA, released when closed.
#pragma once

#include <cstdint>
#include <string>

#include "HAL/Implementation/ParallelPort.h"

namespace Orvik::HAL::Implementation {

class CPpdevPort : public IParallelPort {
public:
    explicit CPpdevPort(std::string path) : _path(std::move(path)) {}
    ~CPpdevPort() override { Close(); }
    CPpdevPort(const CPpdevPort&) = delete;
    CPpdevPort& operator=(const CPpdevPort&) = delete;

    bool Open(std::string& error) override;
    bool Write(std::uint8_t byte, std::string& error) override;
    void Close() override;

    const std::string& PathGet() const { return _path; }

    /// The device file of a port address, read from the profile as it is
    /// now: the value "LPT1" (0x378) or "LPT2" (0x0FFF) of section "Ports",
    /// else "/dev/parport0" or "/dev/parport1"; empty for another address.
    static std::string PathGet(std::uint16_t address);

private:
    std::string _path;
    int _fd = -1;
    bool _claimed = false;
};

} // namespace Orvik::HAL::Implementation
