// The data server on loopback: clients on our own connections, the server's
// diagnostics captured from the debug output.
#include "Tcp/TCPDataServer.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HexBytes.h"

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Network/CConnection.h"
#include "Tcp/CMessage.h"
#include "Tcp/CMessageDecoder.h"
#include "xstl/exceptions.h"

namespace {

using qvtcptest::Bytes;

using Plintho::Network::TCP::CConnection;
using QuorvaneTCPDataServer::CMessage;
using QuorvaneTCPDataServer::CMessageDecoder;
namespace State = Plintho::Network::State;
using Clock = std::chrono::steady_clock;

constexpr auto Generous = std::chrono::seconds(30);

std::string Request(std::int32_t id)
{
    return CMessage(id).Encode();
}

// Waits (generously) until `done` holds.
bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + Generous;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool HasLine(const Plintho::Debug::Capture& capture, const std::string& line)
{
    const auto lines = capture.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The server's own lines, without the thread start and stop lines.
std::vector<std::string> ServerLines(const Plintho::Debug::Capture& capture)
{
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (!line.empty() && line[0] != '\t') lines.push_back(line);
    return lines;
}

// A client of the server: raw bytes out, whole messages (or raw bytes) in.
class Client {
public:
    explicit Client(std::uint16_t port) : _connection("127.0.0.1", port)
    {
        _connection.TimeoutSet(static_cast<std::int32_t>(std::chrono::milliseconds(Generous).count()));
    }

    void Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size())
            done += _connection.Write(bytes.data() + done, static_cast<std::uint16_t>(bytes.size() - done));
    }

    /// The next message's wire form; throws when none comes in time.
    std::string Message()
    {
        CMessage message;
        for (;;) {
            if (_decoder.Next(message) == CMessageDecoder::Result::Message) return message.Encode();
            char buffer[4096];
            const std::uint16_t received = _connection.Read(buffer, sizeof buffer);
            if (received == 0) throw std::runtime_error("closed by the server");
            _decoder.Feed(buffer, received);
        }
    }

    /// True when the server sends something within `milliseconds`.
    bool Answers(std::int32_t milliseconds) const
    {
        try {
            return (_connection.Poll(State::Read, milliseconds) & State::Read) != 0;
        } catch (const xstl::timeout&) {
            return false;
        }
    }

    /// True when the server has closed the connection.
    bool ClosedByServer()
    {
        char buffer[4096];
        for (;;) {
            const std::uint16_t received = _connection.Read(buffer, sizeof buffer);
            if (received == 0) return true;
        }
    }

    CConnection& ConnectionGet() { return _connection; }

private:
    CConnection _connection;
    CMessageDecoder _decoder{1 << 24};
};

// Lowers the soft limit of descriptors just above those open and takes every
// one left, so the next socket or accept fails with EMFILE; Release hands
// some back. Everything is given back when it goes. The process's tests run
// one by one, so only the server under test meets the limit.
class CDescriptorsTaken {
public:
    CDescriptorsTaken()
    {
        // The undefined-behaviour sanitizer needs two descriptors the first
        // time it checks a type: it sees the server's exception and a
        // connection that goes (as after a failed accept) before.
        try {
            throw Plintho::Network::Win32::network_error(EMFILE);
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        {
            Plintho::Network::TCP::CConnection gone;
            EXPECT_FALSE(gone.OpenState());
        }
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = _saved;
        lowered.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, static_cast<rlim_t>(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) break;
            _taken.push_back(descriptor);
        }
    }
    ~CDescriptorsTaken()
    {
        Release(_taken.size());
        ::setrlimit(RLIMIT_NOFILE, &_saved);
    }
    CDescriptorsTaken(const CDescriptorsTaken&) = delete;
    CDescriptorsTaken& operator=(const CDescriptorsTaken&) = delete;

    void Release(std::size_t count)
    {
        for (; count > 0 && !_taken.empty(); --count) {
            ::close(_taken.back());
            _taken.pop_back();
        }
    }

private:
    rlimit _saved{};
    std::vector<int> _taken;
};

std::size_t AcceptFailures(const Plintho::Debug::Capture& capture)
{
    const auto lines = capture.Lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("TCP: Accept failed: ", 0) == 0;
    }));
}

const std::string EmptyWelcome = Bytes("01000000 02000000 09 0000000000000000 04 0000000000000000");
const std::string EmptyData = Bytes("00000000 00000000");
const std::string CJData = Bytes("00000000 04000000 04 0700000000000000 0A 02 434A 09 0000000000003940 0A 03 C2B043");

TEST(TCPDataServer, WelcomesAtConnectWithTheIntervalAndProbes)
{
    Plintho::Debug::Capture capture;
    {
        TCPDataServer server(0, 0.0);
        ASSERT_NE(server.PortGet(), 0);
        Client client(server.PortGet());
        EXPECT_EQ(client.Message(), EmptyWelcome) << "greeted without waiting for a Publish";
    }
    {
        TCPDataServer server(0, 0.25);
        server.AddProbe(3, "Oven");
        server.AddProbe(7, "CJ");
        Client client(server.PortGet());
        EXPECT_EQ(client.Message(), Bytes("01000000 06000000 09 000000000000D03F 04 0200000000000000"
                                          "04 0300000000000000 0A 04 4F76656E 04 0700000000000000 0A 02 434A"));
    }
    const std::vector<std::string> greeting = {"TCP: Initializing tcp server.", "TCP: Waiting for event.",
                                               "Accepting connection.", "Connection accepted from client 1.",
                                               "Sent welcome message"};
    const auto lines = ServerLines(capture);
    ASSERT_GE(lines.size(), greeting.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + greeting.size()), greeting);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCP: quit event received."), 2);
}

TEST(TCPDataServer, AnswersRequestsAndBroadcastsEachNewPublish)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0);
    Client client(server.PortGet());
    ASSERT_EQ(client.Message(), EmptyWelcome);

    client.Send(Request(0));
    EXPECT_EQ(client.Message(), EmptyData) << "no value published yet";
    client.Send(Request(2) + Request(1));
    EXPECT_EQ(client.Message(), EmptyWelcome) << "id 2 gets nothing";
    EXPECT_TRUE(Eventually([&] { return HasLine(capture, "TCP Warning: message id 2 not understood."); }));

    server.Publish(7, "CJ", 25.0,
                   "\xC2\xB0"
                   "C");
    EXPECT_EQ(client.Message(), CJData);
    EXPECT_FALSE(client.Answers(200)) << "one broadcast per Publish";

    // A request split across sends is answered once it is whole.
    const std::string request = Request(0);
    client.Send(request.substr(0, 3));
    EXPECT_FALSE(client.Answers(200));
    client.Send(request.substr(3));
    EXPECT_EQ(client.Message(), CJData);

    // Calls that come before the worker sends are merged: the last one goes.
    for (int i = 0; i < 50; ++i)
        server.Publish(i, "p", i, "u");
    std::string last;
    CMessage expected(0);
    expected.Add(std::uint32_t{49});
    expected.Add(std::string("p"));
    expected.Add(49.0);
    expected.Add(std::string("u"));
    ASSERT_TRUE(Eventually([&] { return (last = client.Message()) == expected.Encode(); }));
    EXPECT_FALSE(client.Answers(200));
}

TEST(TCPDataServer, ToldWhyEachClientWent)
{
    const struct {
        const char* what;
        std::function<void(Client&)> leave;
        const char* line;
    } cases[] = {
        {"close between messages", [](Client& client) { client.ConnectionGet().Close(); },
         "TCP: Client closed normally."},
        {"close inside a message",
         [](Client& client) {
             client.Send(Request(0).substr(0, 5));
             client.ConnectionGet().Close();
         },
         "TCP: Client closed connection abruptly."},
        {"malformed request",
         [](Client& client) {
             client.Send(Bytes("00000000 FFFFFFFF"));
             EXPECT_TRUE(client.ClosedByServer());
         },
         "TCP: Error receiving message from client."},
    };
    for (const auto& c : cases) {
        Plintho::Debug::Capture capture;
        TCPDataServer server(0, 0.0);
        Client client(server.PortGet());
        ASSERT_EQ(client.Message(), EmptyWelcome) << c.what;
        c.leave(client);
        EXPECT_TRUE(Eventually([&] { return HasLine(capture, c.line); })) << c.what;
        // The server goes on serving others.
        Client other(server.PortGet());
        EXPECT_EQ(other.Message(), EmptyWelcome) << c.what;
    }
}

TEST(TCPDataServer, ResetClientWentAbruptly)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.PortGet());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(Eventually([&] { return HasLine(capture, "Sent welcome message"); }));
    // A zero linger time makes the close a reset.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    ::close(socket);
    EXPECT_TRUE(Eventually([&] { return HasLine(capture, "TCP: Client closed connection abruptly."); }));
    EXPECT_FALSE(HasLine(capture, "TCP: Client closed normally."));
}

TEST(TCPDataServer, ClientThatNeverReadsIsDroppedAndOthersGoOn)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0);
    Client stalled(server.PortGet());
    Client reader(server.PortGet());
    ASSERT_EQ(reader.Message(), EmptyWelcome);

    const std::string big(60 * 1024, 'v');
    const auto dataOf = [&](int id) {
        CMessage message(0);
        message.Add(static_cast<std::uint32_t>(id));
        message.Add(big);
        message.Add(static_cast<double>(id));
        message.Add(std::string("u"));
        return message.Encode();
    };
    // The stalled client's socket buffers and the server's queue for it fill
    // up within a few MiB; the bound is far above that.
    const int bound = 1000;
    int published = 0;
    while (published < bound && !HasLine(capture, "TCP: Error sending message to client.")) {
        ++published;
        server.Publish(published, big, published, "u");
        ASSERT_EQ(reader.Message(), dataOf(published)) << "the reader gets every publish in turn";
    }
    EXPECT_LT(published, bound);
    server.Publish(bound, big, bound, "u");
    EXPECT_EQ(reader.Message(), dataOf(bound));
    EXPECT_EQ(ServerLines(capture).back(), "TCP: Error sending message to client.");
}

TEST(TCPDataServer, ClientsBeyondTheLimitAreRefusedAtOnce)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0, 2);
    auto first = std::make_unique<Client>(server.PortGet());
    ASSERT_EQ(first->Message(), EmptyWelcome);
    Client second(server.PortGet());
    ASSERT_EQ(second.Message(), EmptyWelcome);

    Client refused(server.PortGet());
    EXPECT_THROW(refused.Message(), std::runtime_error) << "closed without a welcome";
    EXPECT_TRUE(Eventually([&] { return HasLine(capture, "TCP: Connection refused: 2 clients are connected."); }));

    // A place freed is taken again; those served go on.
    first.reset();
    ASSERT_TRUE(Eventually([&] { return HasLine(capture, "TCP: Client closed normally."); }));
    Client third(server.PortGet());
    EXPECT_EQ(third.Message(), EmptyWelcome);
    second.Send(Request(0));
    EXPECT_EQ(second.Message(), EmptyData);
}

// Slow clients cannot hold every place: one that stays inside a message, or
// says nothing from its connect, longer than the time-out is closed, and a
// client that waits for a place is served once they go. A client that keeps
// up is served all along.
TEST(TCPDataServer, SlowOrSilentClientsGoAfterTheTimeOutAndAWaitingClientIsServed)
{
    constexpr auto timeout = std::chrono::seconds(2);
    constexpr int holders = 3;
    // A request a slow client sends one byte at a time: longer than the
    // whole test at that pace.
    CMessage long_(0);
    long_.Add(std::string(500, 'x'));
    const std::string slowRequest = long_.Encode();
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "slow");
        Plintho::Debug::Capture capture;
        TCPDataServer server(0, 0.0, holders + 1, timeout);
        Client keeper(server.PortGet());
        ASSERT_EQ(keeper.Message(), EmptyWelcome);
        keeper.Send(Request(0));
        ASSERT_EQ(keeper.Message(), EmptyData);
        std::vector<std::unique_ptr<Client>> slow;
        for (int i = 0; i < holders; ++i) {
            slow.push_back(std::make_unique<Client>(server.PortGet()));
            ASSERT_EQ(slow.back()->Message(), EmptyWelcome);
        }
        {
            Client refused(server.PortGet());
            EXPECT_THROW(refused.Message(), std::runtime_error) << "every place is held";
        }
        const auto start = Clock::now();
        std::size_t sent = 0;
        std::optional<std::string> welcome;
        while (!welcome && Clock::now() - start < timeout + Generous) {
            if (!silent && sent < slowRequest.size()) {
                for (auto& client : slow) {
                    try {
                        client->Send(slowRequest.substr(sent, 1));
                    } catch (const std::exception&) {
                        // Closed by the server meanwhile.
                    }
                }
                ++sent;
            }
            keeper.Send(Request(0));
            EXPECT_EQ(keeper.Message(), EmptyData) << "a client that keeps up is served";
            Client waiting(server.PortGet());
            try {
                welcome = waiting.Message();
                waiting.Send(Request(0));
                EXPECT_EQ(waiting.Message(), EmptyData);
            } catch (const std::runtime_error&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        ASSERT_TRUE(welcome.has_value()) << "no place freed";
        EXPECT_EQ(*welcome, EmptyWelcome);
        EXPECT_GE(Clock::now() - start, timeout - std::chrono::milliseconds(100));
        for (auto& client : slow)
            EXPECT_TRUE(client->ClosedByServer());
        EXPECT_TRUE(HasLine(capture, "TCP: Client timed out."));
        keeper.Send(Request(1));
        EXPECT_EQ(keeper.Message(), EmptyWelcome);
    }
}

// Out of descriptors the listening socket stays ready while accept fails:
// the server stops asking until a second passes or a client leaves, and
// then takes the waiting clients. Nothing is checked while the descriptors
// are taken (a failing check needs some).
TEST(TCPDataServer, OutOfDescriptorsTheServerWaitsInsteadOfSpinning)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0);
    auto first = std::make_unique<Client>(server.PortGet());
    ASSERT_EQ(first->Message(), EmptyWelcome);

    std::unique_ptr<Client> waiting;
    bool failed = false;
    std::size_t failures = 0;
    {
        CDescriptorsTaken taken;
        taken.Release(1); // the client's socket
        waiting = std::make_unique<Client>(server.PortGet());
        failed = Eventually([&] { return AcceptFailures(capture) > 0; });
        // A spinning server fails thousands of times in this while.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        failures = AcceptFailures(capture);
    }
    ASSERT_TRUE(failed);
    EXPECT_LE(failures, 5u);
    EXPECT_EQ(waiting->Message(), EmptyWelcome) << "accepted once a descriptor is free";

    std::string greeting;
    {
        CDescriptorsTaken taken;
        taken.Release(1);
        Client next(server.PortGet());
        failures = AcceptFailures(capture);
        failed = Eventually([&] { return AcceptFailures(capture) > failures; });
        // The descriptor of a client that leaves serves the one waiting.
        first.reset();
        greeting = next.Message();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(greeting, EmptyWelcome);
    waiting->Send(Request(1));
    EXPECT_EQ(waiting->Message(), EmptyWelcome);
}

TEST(TCPDataServer, DestructionWithClientsConnectedAndAPortTakenTwice)
{
    Plintho::Debug::Capture capture;
    auto first = std::make_unique<TCPDataServer>(0, 0.0);
    const std::uint16_t port = first->PortGet();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        ASSERT_EQ(clients.back()->Message(), EmptyWelcome);
    }
    {
        TCPDataServer second(port, 0.0);
        EXPECT_EQ(second.PortGet(), 0) << "the port is taken";
        second.Publish(1, "a", 1, "u"); // a worker without a listening socket runs on
    }
    EXPECT_TRUE(HasLine(capture, "TCP: Cannot listen on port " + std::to_string(port) +
                                     ": Network error: " + Plintho::SystemMessage(EADDRINUSE)));
    clients[0]->Send(Request(0));
    EXPECT_EQ(clients[0]->Message(), EmptyData) << "the first server still serves";

    first.reset();
    for (auto& client : clients)
        EXPECT_TRUE(client->ClosedByServer());
}

TEST(TCPDataServer, PublishersAndClientsOnSeveralThreadsThenDestruction)
{
    auto server = std::make_unique<TCPDataServer>(0, 0.5);
    const std::uint16_t port = server->PortGet();
    std::atomic<bool> stop = false;
    const auto publisher = [&](int first) {
        for (int i = 0; !stop; ++i) {
            server->Publish(first + i % 100, "probe", i, "u");
            if (i % 50 == 0) server->AddProbe(first + i, "probe");
            std::this_thread::yield();
        }
    };
    std::thread one(publisher, 0);
    std::thread two(publisher, 1000);
    for (int i = 0; i < 20; ++i) {
        Client client(port);
        const std::string welcome = client.Message();
        EXPECT_EQ(welcome.substr(0, 4), Bytes("01000000"));
        if (i % 2 == 0) client.Send(Request(0));
    }
    Client lingering(port);
    lingering.Message();
    stop = true;
    one.join();
    two.join();
    server.reset();
    EXPECT_TRUE(lingering.ClosedByServer());
}

} // namespace
