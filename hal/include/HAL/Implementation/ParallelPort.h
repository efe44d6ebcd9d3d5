// The data register of a PC parallel port, as the parallel digital I/O device
// drives it. Backends: the Linux ppdev interface (CPpdevPort) and an
// in-memory port for tests (CMemoryPort).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Orvik::HAL::Implementation {

class IParallelPort {
public:
    virtual ~IParallelPort() = default;
    /// Opens and claims the port; false with a reason in `error` when it cannot.
    virtual bool Open(std::string& error) = 0;
    /// Writes the eight data lines; nothing when the port is not open. False
    /// with a reason in `error` when the open port refuses the write (gone).
    virtual bool Write(std::uint8_t byte, std::string& error) = 0;
    /// Releases and closes the port.
    virtual void Close() = 0;
};

/// Makes the backend for a port address (0x378 LPT1, 0x0FFF LPT2).
using ParallelPortMaker = std::function<std::unique_ptr<IParallelPort>(std::uint16_t address)>;

} // namespace Orvik::HAL::Implementation
