// The worker side of the data server: the listening socket and the clients,
// each with its request decoder and the bytes still to send to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "Plintho/Network/CConnection.h"
#include "Plintho/Network/CPollSet.h"
#include "Plintho/Network/CServer.h"
#include "Tcp/CMessageDecoder.h"
#include "xstl/handle.h"

class TCPDataServer;

namespace QuorvaneTCPDataServer {

/// Why a client went: 0 closed between messages, 1 reset or closed inside
/// one, 2 a send failed or its queue overflowed, 3 a malformed request, 4 it
/// stayed inside a request too long, or said nothing for that long while
/// every place was held and another client came.
namespace Reason {
inline constexpr int Closed = 0;
inline constexpr int Abrupt = 1;
inline constexpr int SendError = 2;
inline constexpr int ReceiveError = 3;
inline constexpr int TimedOut = 4;
} // namespace Reason

/// The debug line for a client that went for `reason`.
const char* DisconnectText(int reason);

class TCPDataServerImp {
public:
    /// Bytes a client may have waiting to be sent before it is dropped.
    static constexpr std::size_t QueueLimit = 1024 * 1024;

    /// How long accepting rests after accept failed (out of descriptors,
    /// and no descriptor in reserve), unless a client leaves first.
    static constexpr std::chrono::milliseconds AcceptPause{1000};

    /// Listens on `port` (backlog 5); a failure is a debug line and leaves
    /// the server without a listening socket. Connections beyond
    /// `clientLimit` clients, or beyond what the descriptors allow (the
    /// clients' Descriptors::ShareOf of those free when it starts, the soft
    /// limit raised to the hard one first), are closed as soon as they are
    /// accepted, and so is one accepted on the descriptor kept in reserve
    /// when none was left. A client inside a request for longer than
    /// `clientTimeout` is closed. One that only listens to the broadcasts
    /// stays, unless every place is held when another client comes: then the
    /// client silent longest, if for longer than `clientTimeout`, makes
    /// place for it.
    TCPDataServerImp(TCPDataServer& facade, int port, std::size_t clientLimit, std::chrono::milliseconds clientTimeout);

    std::uint16_t PortGet() const { return _server.PortGet(); }
    /// Why the port could not be listened on, in the system's words
    /// ("Address already in use"); empty while it listens.
    const std::string& FailureGet() const { return _failure; }
    /// The clients served at once: what the owner asked, or fewer when the
    /// descriptors allow fewer.
    std::size_t ClientLimitGet() const { return _clientLimit; }
    /// The limit of open descriptors once raised.
    std::uint64_t DescriptorLimitGet() const { return _descriptorLimit; }

    /// Fills `events` with the listening socket (unless accepting rests) and
    /// every client: read always, write only while bytes wait for it.
    void Prepare(Plintho::Network::CPollSet& events);
    /// How long the next wait may last: without limit, or until accepting
    /// resumes or the first client's time runs out.
    std::int32_t WaitMilliseconds() const;
    /// Serves what the last wait reported: accepts, requests, sends; closes
    /// the clients whose time ran out.
    void Service(const Plintho::Network::CPollSet& events);
    /// Queues `bytes` for every client.
    void Broadcast(const std::string& bytes);

private:
    using Clock = std::chrono::steady_clock;

    struct Client {
        int number;
        xstl::handle<Plintho::Network::TCP::CConnection> connection;
        CMessageDecoder decoder;
        std::string queue; // bytes to send, from `sent` on
        std::size_t sent = 0;
        std::size_t index = 0; // in the last poll set
        bool gone = false;
        // When it last sent something (or connected).
        Clock::time_point heard;
        // Set while the client is inside a request: when it is closed unless
        // the request came whole by then.
        std::optional<Clock::time_point> deadline;
    };

    void Accept();
    // Clients beyond what the descriptors free now allow are refused.
    void ClientLimitFit();
    void Receive(Client& client);
    void Request(Client& client, std::int32_t id);
    // Queues and sends what the socket takes now; false when the client went.
    bool Send(Client& client, const std::string& bytes);
    bool Flush(Client& client);
    void Drop(Client& client, int reason);
    // Forgets the clients that went; accepting resumes when one did.
    void Sweep();
    // Closes the clients whose deadline has passed.
    void Expire();
    // Every place is held and a client came: closes the client silent
    // longest, when that is longer than the time-out. True when it did.
    bool Evict();

    TCPDataServer& _facade;
    Plintho::Network::TCP::CServer _server;
    bool _listening = false;
    std::string _failure;
    std::size_t _clientLimit;
    std::uint64_t _descriptorLimit;
    std::chrono::milliseconds _clientTimeout;
    // While set, the listening socket is left out of the waits: it stays
    // ready while accept fails, and asking again at once would spin.
    std::optional<Clock::time_point> _acceptResume;
    bool _listenerPolled = false;
    std::size_t _serverIndex = 0;
    std::list<Client> _clients;
    int _lastNumber = 0;
};

} // namespace QuorvaneTCPDataServer
