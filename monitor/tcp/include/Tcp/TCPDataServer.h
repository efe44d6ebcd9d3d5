// Serves live probe values to TCP clients: a client that connects gets the
// welcome message (scan interval and probe list) and may ask for it again
// (request id 1) or for the last data message (request id 0); every input's
// latest Publish is broadcast to all clients. A worker thread does all socket
// work; the facade's operations only change the messages under the lock and
// wake it.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Plintho/Network/CPollSet.h"
#include "Plintho/Sync/Mutex.h"
#include "Tcp/CMessage.h"

namespace Plintho::Thread {
class CThread;
}

namespace QuorvaneTCPDataServer {
class TCPDataServerImp;
}

class TCPDataServer {
public:
    /// Command codes of the worker.
    static constexpr std::int32_t QuitCommand = 0;
    static constexpr std::int32_t BroadcastCommand = 1;

    /// Clients served at once unless the owner says otherwise.
    static constexpr int ClientLimitDefault = 64;
    /// How long a client may stay inside a request, or say nothing while
    /// every place is held and another client comes, unless the owner says
    /// otherwise.
    static constexpr std::chrono::seconds ClientTimeoutDefault{30};

    /// Starts the worker, which listens on `port` (0: one the system picks)
    /// with `scanInterval` seconds in the welcome message and serves at most
    /// `clientLimit` clients at once (below 1: the default). A client that
    /// stays inside a request longer than `clientTimeout` (below 1 ms: the
    /// default) is closed; when every place is held, a client that came
    /// takes the place of the one silent longest, if for longer than that.
    TCPDataServer(int port, double scanInterval, int clientLimit = ClientLimitDefault,
                  std::chrono::milliseconds clientTimeout = ClientTimeoutDefault);
    /// Stops the worker (closing every connection) and returns once it ended.
    ~TCPDataServer();
    TCPDataServer(const TCPDataServer&) = delete;
    TCPDataServer& operator=(const TCPDataServer&) = delete;

    /// Appends a probe to the welcome message; nothing once stopping.
    void AddProbe(int id, const std::string& name);
    /// Makes (id, text, value, unit text) the data message and has it
    /// broadcast; nothing once stopping. Calls before the worker gets to
    /// them are merged per id: each id's last one is sent, in the order of
    /// those last calls.
    void Publish(int id, const std::string& text, double value, const std::string& units);

    /// The port listened on; 0 when it could not be bound. Waits for the
    /// worker's attempt.
    std::uint16_t PortGet() const;
    /// Why the port could not be listened on, in the system's words
    /// ("Address already in use"); empty while it listens. Waits likewise.
    std::string FailureGet() const;
    /// The clients the owner asked to serve at once (the default for below 1).
    int ClientLimitAskedGet() const { return _clientLimit; }
    /// The clients served at once: the limit asked, or fewer when the
    /// descriptors allow fewer. Waits for the worker's attempt.
    int ClientLimitGet() const;
    /// The process's limit of open descriptors the worker found (after
    /// raising it), which the clients served depend on. Waits likewise.
    std::uint64_t DescriptorLimitGet() const;

private:
    friend class QuorvaneTCPDataServer::TCPDataServerImp;

    // The worker thread's body.
    void Run();
    // The messages' wire forms, encoded under the lock.
    std::string WelcomeEncode() const;
    std::string DataEncode() const;

    // Guards _welcome, _data, _unsent and _command.
    Plintho::Sync::CMutex _lock;
    QuorvaneTCPDataServer::CMessage _welcome{QuorvaneTCPDataServer::CMessage::WelcomeId};
    QuorvaneTCPDataServer::CMessage _data{QuorvaneTCPDataServer::CMessage::DataId};
    // The data messages published since the worker last broadcast: one per
    // id, the latest, in the order they were published.
    std::vector<QuorvaneTCPDataServer::CMessage> _unsent;
    std::int32_t _command = BroadcastCommand;

    int _port;
    int _clientLimit;
    std::chrono::milliseconds _clientTimeout;
    // The command event: the worker waits on it with the sockets; Wake from any thread.
    Plintho::Network::CPollSet _events;
    // What the worker found when it started to listen.
    struct Started {
        std::uint16_t port = 0;
        int clientLimit = 0;
        std::uint64_t descriptorLimit = 0;
        std::string failure;
    };
    std::promise<Started> _bound;
    std::shared_future<Started> _started;
    // Started by the constructor, ended and joined by the destructor.
    std::unique_ptr<Plintho::Thread::CThread> _worker;
};
