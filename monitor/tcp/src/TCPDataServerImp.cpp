/*
 * Runs the sockets of the data server from a single thread, in rounds of Prepare,
 * WaitMilliseconds, the wait itself, Service and sometimes Broadcast. Bytes read go through a
 * client's decoder, and each complete request queues an answer that Flush writes as far as the
 * socket takes it. Drop closes a connection but merely marks its client as gone, so loops and
 * callers holding a reference stay valid; the entry is removed afterwards, mostly by Sweep. The
 * poll indexes belong to the last Prepare and mean nothing after the next one.
 */
#include "TCPDataServerImp.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Network/Descriptors.h"
#include "Plintho/Process/DescriptorLimit.h"
#include "Plintho/Network/State.h"
#include "Tcp/TCPDataServer.h"

namespace QuorvaneTCPDataServer {

namespace State = Plintho::Network::State;
namespace Descriptors = Plintho::Network::Descriptors;
using Plintho::Network::AConnection;
using Plintho::Network::Mode::NonBlocking;

namespace {

constexpr std::int32_t Backlog = 5;

} // namespace

const char* DisconnectText(int reason)
{
    switch (reason) {
    case Reason::Closed:
        return "TCP: Client closed normally.\n";
    case Reason::Abrupt:
        return "TCP: Client closed connection abruptly.\n";
    case Reason::SendError:
        return "TCP: Error sending message to client.\n";
    case Reason::ReceiveError:
        return "TCP: Error receiving message from client.\n";
    case Reason::TimedOut:
        return "TCP: Client timed out.\n";
    default:
        return "TCP: Mysterious disconnection.\n";
    }
}

TCPDataServerImp::TCPDataServerImp(TCPDataServer& facade, int port, std::size_t clientLimit,
                                   std::chrono::milliseconds clientTimeout)
    : _facade(facade), _server(NonBlocking), _clientLimit(clientLimit), _descriptorLimit(Plintho::Process::DescriptorLimitRaise()),
      _clientTimeout(clientTimeout)
{
    // A failure to listen ends here and not in the caller: `_listening` stays false, Prepare
    // leaves the socket out, and the worker keeps running and can still be told to quit.
    try {
        // Checked before the cast, which would turn -1 into 4294967295.
        if (port < 0) throw std::invalid_argument("Port");
        _server.Open(static_cast<std::uint32_t>(port), Backlog);
        _listening = true;
    } catch (const std::exception& e) {
        const auto* network = dynamic_cast<const Plintho::Network::Win32::network_error*>(&e);
        _failure = network ? Plintho::SystemMessage(network->CodeGet()) : e.what();
        Plintho::Debug::Output("TCP: Cannot listen on port " + std::to_string(port) + ": " + e.what() + "\n");
        return;
    }
    // The reserve is taken before ClientLimitFit counts the open descriptors.
    if (!_server.ReserveKeep()) Plintho::Debug::Output("TCP: No descriptor can be kept in reserve.\n");
    ClientLimitFit();
}

// The limit is only ever lowered: with 64 asked, a share of 40 gives 40 and a share of 500 leaves
// 64. A share of 0 is possible, and then each connection is refused.
void TCPDataServerImp::ClientLimitFit()
{
    const Descriptors::Share share = Descriptors::ShareOf(_descriptorLimit, Descriptors::OpenCount());
    if (share.clients >= _clientLimit) return;
    _clientLimit = static_cast<std::size_t>(share.clients);
    Plintho::Debug::Output("TCP: At most " + std::to_string(share.clients) + " clients: " + std::to_string(share.free) +
                           " descriptors are free and " + std::to_string(share.kept) +
                           " stay for the rest of the program.\n");
}

void TCPDataServerImp::Prepare(Plintho::Network::CPollSet& events)
{
    events.Clear();
    if (_acceptResume && Clock::now() >= *_acceptResume) _acceptResume.reset();
    // Remembered for Service, which cannot ask `_acceptResume` again: Sweep may have reset it by
    // then, while `_serverIndex` is still that of an older set.
    _listenerPolled = _listening && !_acceptResume;
    if (_listenerPolled) _serverIndex = events.Add(_server, State::Accept);
    for (Client& client : _clients) {
        const bool waiting = client.sent < client.queue.size();
        // Write is asked for only with bytes waiting. A socket with room to send is ready at once,
        // so asking without need would keep the waits from ever sleeping.
        client.index = events.Add(*client.connection, State::Read | (waiting ? State::Write : 0));
    }
}

// The nearest of the accept pause and the clients' deadlines decides; -1 means neither is set.
std::int32_t TCPDataServerImp::WaitMilliseconds() const
{
    std::optional<Clock::time_point> first = _acceptResume;
    for (const Client& client : _clients)
        if (client.deadline && (!first || *client.deadline < *first)) first = client.deadline;
    if (!first) return -1;
    // Rounded up: 0.4 ms left gives 1, where rounding down would give 0 and repeat empty waits
    // until the time came. A moment already past is negative and is clamped to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - Clock::now());
    return static_cast<std::int32_t>(
        std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<std::int32_t>::max()));
}

// The order matters. Expire follows the reads, so a request completed in this round has already
// cleared its deadline. Sweep then frees places before Accept needs them. Accept comes last
// because a new client has no index in this poll set, and the loop would read another entry's
// states for it.
void TCPDataServerImp::Service(const Plintho::Network::CPollSet& events)
{
    for (Client& client : _clients) {
        const State::Type states = events.StatesGet(client.index);
        if (states & (State::Read | State::Close)) Receive(client);
        if (!client.gone && (states & State::Write)) Flush(client);
    }
    Expire();
    Sweep();
    if (_listenerPolled && (events.StatesGet(_serverIndex) & State::Accept)) Accept();
}

void TCPDataServerImp::Sweep()
{
    // A client that left gave back its descriptor: accepting may work again.
    if (_clients.remove_if([](const Client& client) { return client.gone; }) > 0) _acceptResume.reset();
}

void TCPDataServerImp::Expire()
{
    const Clock::time_point now = Clock::now();
    for (Client& client : _clients)
        if (!client.gone && client.deadline && *client.deadline <= now) Drop(client, Reason::TimedOut);
}

// Only bytes received count as a sign of life, not broadcasts sent. With a time-out of 30 s and
// clients silent for 10, 31 and 50 s, the last one goes; if none is over 30 s, nobody does. The
// entry is erased at once and not left to Sweep, as Accept is about to fill its place.
bool TCPDataServerImp::Evict()
{
    const Clock::time_point now = Clock::now();
    auto silent = _clients.end();
    for (auto client = _clients.begin(); client != _clients.end(); ++client)
        if (!client->gone && now - client->heard > _clientTimeout &&
            (silent == _clients.end() || client->heard < silent->heard))
            silent = client;
    if (silent == _clients.end()) return false;
    Drop(*silent, Reason::TimedOut);
    _clients.erase(silent);
    return true;
}

// Takes connections until none is waiting, so one wait can bring in several clients.
void TCPDataServerImp::Accept()
{
    for (;;) {
        // The reserve given up before is taken again where it can be.
        const bool reserved = _server.ReserveKeep();
        xstl::handle<Plintho::Network::TCP::CConnection> connection;
        try {
            connection = _server.Get();
        } catch (const std::exception& e) {
            // Out of descriptors (or memory) with none in reserve: the
            // connection stays waiting.
            Plintho::Debug::Output(std::string("TCP: Accept failed: ") + e.what() + "\n");
            // Prepare leaves the listening socket out until then, or until Sweep removes a client.
            _acceptResume = Clock::now() + AcceptPause;
            return;
        }
        if (!connection->OpenState()) return; // nothing more waits
        if (reserved && !_server.ReserveHeld()) {
            // Accepted on the reserve: no descriptor is left. Closed at once,
            // so that it does not wait; the reserve's descriptor comes back.
            try {
                connection->Close();
            } catch (const std::exception&) {
                // A connection the peer reset is closed all the same.
            }
            connection = {};
            Plintho::Debug::Output("TCP: Connection refused: no descriptor is left.\n");
            continue;
        }
        // Evict runs only when every place is held. A connection refused here gets no welcome
        // message, just the close.
        if (_clients.size() >= _clientLimit && !Evict()) {
            try {
                connection->Close();
            } catch (const std::exception&) {
                // A connection the peer reset is closed all the same.
            }
            Plintho::Debug::Output("TCP: Connection refused: " + std::to_string(_clients.size()) +
                                   " clients are connected.\n");
            continue;
        }
        Plintho::Debug::Output("Accepting connection.\n");
        // One slow client must not hold up the thread that serves all of them.
        connection->ModeSet(NonBlocking);
        Client& client = _clients.emplace_back();
        client.number = ++_lastNumber;
        client.connection = connection;
        client.heard = Clock::now();
        Plintho::Debug::Output("Connection accepted from client " + std::to_string(client.number) + ".\n");
        if (Send(client, _facade.WelcomeEncode())) {
            Plintho::Debug::Output("Sent welcome message\n");
        } else {
            Plintho::Debug::Output("Problem sending welcome message\n");
            // Send has already dropped this client, the last in the list. Sweep has run for this
            // round, so left here the entry would go into the next poll set with a closed
            // connection.
            _clients.pop_back();
        }
    }
}

// Makes one read, then takes every request it completed. A request without elements is 8 bytes, so
// 20 bytes received give two answers and leave 4 bytes of a third, whose deadline starts now.
void TCPDataServerImp::Receive(Client& client)
{
    char buffer[AConnection::ReadLimit];
    std::uint16_t received = 0;
    try {
        received = client.connection->Read(buffer, sizeof buffer);
    } catch (const std::exception&) {
        Drop(client, Reason::Abrupt); // reset by the peer
        return;
    }
    if (received == AConnection::WouldBlock) return;
    // Zero bytes mean the peer has closed; whether it broke off inside a request decides the
    // reason.
    if (received == 0) {
        Drop(client, client.decoder.InsideMessage() ? Reason::Abrupt : Reason::Closed);
        return;
    }
    client.decoder.Feed(buffer, received);
    client.heard = Clock::now();
    CMessage request;
    for (;;) {
        switch (client.decoder.Next(request)) {
        case CMessageDecoder::Result::NeedMore:
            // A request begun has the time-out from its first byte on to
            // come whole, however slowly its bytes trickle in.
            if (!client.decoder.InsideMessage())
                client.deadline.reset();
            else if (!client.deadline)
                client.deadline = Clock::now() + _clientTimeout;
            return;
        case CMessageDecoder::Result::Malformed:
            Drop(client, Reason::ReceiveError);
            return;
        case CMessageDecoder::Result::Message:
            // The time-out is per request: one already begun behind this message gets a fresh
            // deadline at NeedMore.
            client.deadline.reset();
            Request(client, request.IdGet());
            if (client.gone) return;
            break;
        }
    }
}

// Only the id matters; elements sent along are ignored. Before the first Publish the data answer
// has no elements. An unknown id gets no answer, but the client stays. Send's result is not
// needed, as Receive checks `gone`.
void TCPDataServerImp::Request(Client& client, std::int32_t id)
{
    if (id == CMessage::DataId) {
        Send(client, _facade.DataEncode());
    } else if (id == CMessage::WelcomeId) {
        Send(client, _facade.WelcomeEncode());
    } else {
        Plintho::Debug::Output("TCP Warning: message id " + std::to_string(id) + " not understood.\n");
    }
}

// A failed Send only marks its client, so the loop goes on undisturbed and Sweep removes the
// entries after it.
void TCPDataServerImp::Broadcast(const std::string& bytes)
{
    for (Client& client : _clients)
        Send(client, bytes);
    Sweep();
}

bool TCPDataServerImp::Send(Client& client, const std::string& bytes)
{
    // Counts just the bytes not yet sent. With 1,000,000 waiting, 50,000 more make 1,050,000,
    // above the 1,048,576 allowed, and the client is dropped rather than the message cut.
    if (client.queue.size() - client.sent + bytes.size() > QueueLimit) {
        Drop(client, Reason::SendError);
        return false;
    }
    if (client.sent == client.queue.size()) {
        client.queue.clear();
        client.sent = 0;
    }
    client.queue += bytes;
    return Flush(client);
}

// True does not mean all was sent: what the socket would not take stays queued, and Prepare then
// asks for Write.
bool TCPDataServerImp::Flush(Client& client)
{
    try {
        while (client.sent < client.queue.size()) {
            const std::size_t left = client.queue.size() - client.sent;
            // Write takes a 16-bit size, so 100,000 bytes go as 65,535 and then 34,465 if the
            // socket takes both whole.
            const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(left, 65535));
            const std::uint16_t written = client.connection->Write(client.queue.data() + client.sent, chunk);
            if (written == 0) break; // would block: the next wait asks for Write
            client.sent += written;
        }
    } catch (const std::exception&) {
        Drop(client, Reason::SendError);
        return false;
    }
    if (client.sent == client.queue.size()) {
        client.queue.clear();
        // The sent front is cut off only once it passes half the limit, which saves moving the
        // rest after each partial write. The string thus stays within about 1.5 times QueueLimit.
        client.sent = 0;
    } else if (client.sent > QueueLimit / 2) {
        client.queue.erase(0, client.sent);
        client.sent = 0;
    }
    return true;
}

void TCPDataServerImp::Drop(Client& client, int reason)
{
    // A second call does nothing, so the connection is closed once and the first reason is the one
    // reported.
    if (client.gone) return;
    client.gone = true;
    try {
        client.connection->Close();
    } catch (const std::exception&) {
        // A connection the peer reset is closed all the same.
    }
    Plintho::Debug::Output(DisconnectText(reason));
}

} // namespace QuorvaneTCPDataServer
