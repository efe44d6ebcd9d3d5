/*
 * Stands in for parallel ports in memory: each open, write and close is noted in a log that can be
 * read back. Ports from one Maker share that log, and its mutex also guards their open flags.
 * Refusal texts set on the log make later opens or writes fail.
 */
#include "HAL/Implementation/MemoryPort.h"

#include <algorithm>

namespace Orvik::HAL::Implementation {

std::vector<CMemoryPortLog::Write> CMemoryPortLog::Writes() const
{
    std::lock_guard lock(_mutex);
    return _writes;
}

// Searches from the newest write back. The -1 for an address never written cannot be mistaken for
// a byte, which is 0 to 255.
int CMemoryPortLog::LastGet(std::uint16_t address) const
{
    std::lock_guard lock(_mutex);
    for (auto write = _writes.rbegin(); write != _writes.rend(); ++write)
        if (write->address == address) return write->byte;
    return -1;
}

int CMemoryPortLog::OpensGet() const
{
    std::lock_guard lock(_mutex);
    return _opens;
}

int CMemoryPortLog::ClosesGet() const
{
    std::lock_guard lock(_mutex);
    return _closes;
}

bool CMemoryPortLog::ClaimedGet(std::uint16_t address) const
{
    std::lock_guard lock(_mutex);
    return std::find(_claimed.begin(), _claimed.end(), address) != _claimed.end();
}

// An empty reason lifts the refusal.
void CMemoryPortLog::RefuseSet(const std::string& reason)
{
    std::lock_guard lock(_mutex);
    _refuse = reason;
}

void CMemoryPortLog::WriteRefuseSet(const std::string& reason)
{
    std::lock_guard lock(_mutex);
    _writeRefuse = reason;
}

ParallelPortMaker CMemoryPortLog::Maker(std::shared_ptr<CMemoryPortLog> log)
{
    return [log](std::uint16_t address) -> std::unique_ptr<IParallelPort> {
        return std::make_unique<CMemoryPort>(log, address);
    };
}

bool CMemoryPort::Open(std::string& error)
{
    std::lock_guard lock(_log->_mutex);
    if (_open) return true;
    // Counted before the refusal is looked at, so refused attempts count too; opening an open port
    // does not.
    ++_log->_opens;
    if (!_log->_refuse.empty()) {
        error = _log->_refuse;
        return false;
    }
    _log->_claimed.push_back(_address);
    _open = true;
    return true;
}

bool CMemoryPort::Write(std::uint8_t byte, std::string& error)
{
    std::lock_guard lock(_log->_mutex);
    if (!_open) return true;
    if (!_log->_writeRefuse.empty()) {
        error = _log->_writeRefuse;
        return false;
    }
    _log->_writes.push_back({_address, byte});
    return true;
}

void CMemoryPort::Close()
{
    std::lock_guard lock(_log->_mutex);
    if (!_open) return;
    _open = false;
    ++_log->_closes;
    // Removes one claim only: with two ports open at an address, it stays claimed until both have
    // closed.
    auto claimed = std::find(_log->_claimed.begin(), _log->_claimed.end(), _address);
    if (claimed != _log->_claimed.end()) _log->_claimed.erase(claimed);
}

} // namespace Orvik::HAL::Implementation
