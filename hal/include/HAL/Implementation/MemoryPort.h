// A parallel port in memory, for tests: records every byte written, per port
// address, and whether the port is claimed. Can be made to refuse opening,
// or writing as a port that went away does.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HAL/Implementation/ParallelPort.h"

namespace Orvik::HAL::Implementation {

/// What the memory ports of a test share.
class CMemoryPortLog {
public:
    struct Write {
        std::uint16_t address;
        std::uint8_t byte;
    };

    std::vector<Write> Writes() const;
    /// The last byte written to an address, -1 when none was.
    int LastGet(std::uint16_t address) const;
    /// Open attempts (failed ones included) and closes so far.
    int OpensGet() const;
    int ClosesGet() const;
    bool ClaimedGet(std::uint16_t address) const;
    /// Later opens fail with this reason (empty: they succeed).
    void RefuseSet(const std::string& reason);
    /// Later writes to open ports fail with this reason (empty: they succeed).
    void WriteRefuseSet(const std::string& reason);
    /// A maker of memory ports that write to `log`.
    static ParallelPortMaker Maker(std::shared_ptr<CMemoryPortLog> log);

private:
    friend class CMemoryPort;
    // Guards every member below.
    mutable std::mutex _mutex;
    std::vector<Write> _writes;
    std::vector<std::uint16_t> _claimed;
    int _opens = 0;
    int _closes = 0;
    std::string _refuse;
    std::string _writeRefuse;
};

class CMemoryPort : public IParallelPort {
public:
    CMemoryPort(std::shared_ptr<CMemoryPortLog> log, std::uint16_t address) : _log(std::move(log)), _address(address) {}
    ~CMemoryPort() override { Close(); }

    bool Open(std::string& error) override;
    bool Write(std::uint8_t byte, std::string& error) override;
    void Close() override;

private:
    std::shared_ptr<CMemoryPortLog> _log;
    std::uint16_t _address;
    bool _open = false;
};

} // namespace Orvik::HAL::Implementation
