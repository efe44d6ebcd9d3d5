// A parallel port through the Linux ppdev driver (/dev/parportN): claimed
// when opened, data lines written with PPWDATA, released when closed.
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

    /// The device file of a port address: settings "/dev/parport0" for LPT1
    /// (0x378) and "/dev/parport1" for LPT2 (0x0FFF) unless changed.
    static std::string PathGet(std::uint16_t address);
    static void PathSet(std::uint16_t address, const std::string& path);

private:
    std::string _path;
    int _fd = -1;
    bool _claimed = false;
};

} // namespace Orvik::HAL::Implementation
