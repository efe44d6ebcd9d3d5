// A stream connection: read, write, peek at the waiting size, and a close
// that shuts both directions down first.
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/Network/ANetworkObject.h"

namespace Plintho::Network {

class AConnection : public ANetworkObject {
public:
    /// What Read and ReadSize return when the receive would block (non-blocking mode).
    static constexpr std::uint16_t WouldBlock = 65535;
    /// Read receives and ReadSize reports at most this many bytes, so that no
    /// count is taken for the would-block marker.
    static constexpr std::uint16_t ReadLimit = 65534;

    AConnection(AConnection& other) = default;
    AConnection& operator=(AConnection& other) = default;

    /// Receives at most `size` bytes (and at most ReadLimit). Returns the count
    /// received, 0 when the peer has closed, WouldBlock when nothing waits in
    /// non-blocking mode. Blocking mode first waits for the read state.
    std::uint16_t Read(void* buffer, std::uint16_t size) const;
    /// Sends the bytes and returns the count sent; 0 when the send would block
    /// in non-blocking mode. Blocking mode waits until the socket takes some.
    std::uint16_t Write(const void* data, std::uint16_t size) const;
    /// How many bytes a Read would get now (at most ReadLimit), 0 when the
    /// peer has closed, WouldBlock when nothing waits in non-blocking mode.
    std::uint16_t ReadSize() const;

    /// Shuts the socket down in both directions, in blocking mode waits for
    /// the close state, then closes the socket. Our own shutdown raises the
    /// hang-up at once, so a blocking Close does not wait for the peer.
    void Close() override;

    const std::string& PathGet() const { return _path; }

protected:
    AConnection(Mode::Type mode, const std::string& alias);

    /// Creates the socket and connects it to the record's address. Blocking
    /// mode waits for the connect; a failed or timed-out connect closes the
    /// socket and throws Win32::network_error with its cause. Non-blocking
    /// mode returns at once: the outcome shows in ToggledStatesEnumerate.
    void Open() override;
    void PathSet(const std::string& path) { _path = path; }

private:
    friend class AServer;

    std::string _path;
    // A send may go without waiting first; cleared when a send would block.
    mutable bool _writeReady = false;
};

} // namespace Plintho::Network
