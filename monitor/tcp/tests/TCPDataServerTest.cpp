// The data server on loopback: clients on our own connections, the server's
// diagnostics captured from the debug output.
#include "Tcp/TCPDataServer.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HexBytes.h"

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Network/CConnection.h"
#include "Tcp/CMessage.h"
#include "Tcp/CMessageDecoder.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/DescriptorsTaken.h"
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

// The CPU time the process's threads but the caller's (the server's) have
// taken so far.
std::chrono::nanoseconds OtherThreadsCpuTime()
{
    const auto time = [](clockid_t clock) {
        timespec spent{};
        ::clock_gettime(clock, &spent);
        return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
    };
    return time(CLOCK_PROCESS_CPUTIME_ID) - time(CLOCK_THREAD_CPUTIME_ID);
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
    std::string Message() { return Next().Encode(); }

    /// The next message; throws when none comes in time.
    CMessage Next()
    {
        CMessage message;
        for (;;) {
            if (_decoder.Next(message) == CMessageDecoder::Result::Message) return message;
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

    // A reading that is no number goes as the double it is.
    server.Publish(7, "CJ", std::numeric_limits<double>::quiet_NaN(),
                   "\xC2\xB0"
                   "C");
    EXPECT_EQ(client.Message(),
              Bytes("00000000 04000000 04 0700000000000000 0A 02 434A 09 000000000000F87F 0A 03 C2B043"));
}

// Holds the server's worker inside its debug line `line`, the first time it
// writes it after the hold is made, until released: what is published
// meanwhile waits for the worker.
class WorkerHold {
public:
    explicit WorkerHold(std::string line) : _line(std::move(line))
    {
        _previous = Plintho::Debug::SinkSet([this](std::string_view text) {
            if (text != _line) return;
            std::unique_lock lock(_mutex);
            _held = true;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _released; });
        });
    }
    ~WorkerHold()
    {
        Release();
        Plintho::Debug::SinkSet(std::move(_previous));
    }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    /// Whether the worker is held; waits (generously) for it.
    bool HeldWait()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Generous, [this] { return _held; });
    }
    void Release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    const std::string _line;
    Plintho::Debug::Sink _previous;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _released = false;
};

// A data message's input, text and value.
using Data = std::tuple<std::uint32_t, std::string, double>;

// Values published while the worker is busy elsewhere (here: accepting a
// client) wait for it, and an input's repeated values merge into its latest
// one: each client gets one message per input, in the order of those latest
// values, never the values they replaced, and never one input's value in
// place of another's.
TEST(TCPDataServer, RepeatedValuesOfAnInputBeforeTheWorkerRunsReachAClientOnceTheLatest)
{
    TCPDataServer server(0, 0.0);
    Client listener(server.PortGet());
    ASSERT_EQ(listener.Message(), EmptyWelcome);
    std::optional<Client> newcomer;
    {
        WorkerHold hold("Accepting connection.\n");
        newcomer.emplace(server.PortGet());
        ASSERT_TRUE(hold.HeldWait()) << "the worker did not come to the newcomer";
        server.Publish(3, "Type K", 20.0, "u");
        server.Publish(3, "Type K", 21.0, "u");
        server.Publish(4, "CJ", 30.0, "u");
        server.Publish(3, "Type K", 22.0, "u");
    }
    ASSERT_EQ(newcomer->Message(), EmptyWelcome);
    // A value published once those came shows that nothing came between.
    server.Publish(9, "Volts", 1.5, "u");
    const std::vector<Data> expected = {{4, "CJ", 30.0}, {3, "Type K", 22.0}, {9, "Volts", 1.5}};
    for (Client* client : {&listener, &*newcomer}) {
        std::vector<Data> came;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CMessage message = client->Next();
            ASSERT_EQ(message.IdGet(), CMessage::DataId);
            EXPECT_EQ(message.TextGet(3), "u");
            came.emplace_back(message.UnsignedGet(0), message.TextGet(1), message.DoubleGet(2));
        }
        EXPECT_EQ(came, expected) << (client == &listener ? "listener" : "newcomer");
    }
}

// The inputs of a scan publish one after the other, faster than the worker
// wakes: each input's latest value reaches every client, the latest values
// in the order they were published, and an input's values come in order, at
// most one for each published. Request 0 answers the last value published.
TEST(TCPDataServer, EveryInputsLatestValueReachesEveryClientAfterEachScan)
{
    TCPDataServer server(0, 0.0);
    Client one(server.PortGet());
    Client two(server.PortGet());
    ASSERT_EQ(one.Message(), EmptyWelcome);
    ASSERT_EQ(two.Message(), EmptyWelcome);
    const std::vector<std::pair<int, std::string>> inputs = {{3, "Type K"}, {4, "CJ"}, {9, "Volts"}, {12, "Diff"}};
    constexpr int repeats = 3; // values of each input per scan
    constexpr int scans = 40;
    for (int scan = 0; scan < scans; ++scan) {
        SCOPED_TRACE("scan " + std::to_string(scan));
        // Value `repeat` of input k: unique, and growing for each input.
        const auto value = [&](std::size_t k, int repeat) { return scan * 1000.0 + repeat * 10.0 + k; };
        for (int repeat = 0; repeat < repeats; ++repeat)
            for (std::size_t k = 0; k < inputs.size(); ++k)
                server.Publish(inputs[k].first, inputs[k].second, value(k, repeat), "u");
        const double lastValue = value(inputs.size() - 1, repeats - 1);
        for (Client* client : {&one, &two}) {
            // The last value published comes last: everything of this scan
            // has come with it.
            std::map<std::uint32_t, std::vector<double>> values;
            std::vector<std::uint32_t> latestOrder; // the inputs whose latest value came, as it came
            for (;;) {
                const CMessage message = client->Next();
                ASSERT_EQ(message.IdGet(), CMessage::DataId);
                values[message.UnsignedGet(0)].push_back(message.DoubleGet(2));
                for (std::size_t k = 0; k < inputs.size(); ++k)
                    if (message.DoubleGet(2) == value(k, repeats - 1)) latestOrder.push_back(message.UnsignedGet(0));
                if (message.DoubleGet(2) == lastValue) break;
            }
            EXPECT_EQ(latestOrder, (std::vector<std::uint32_t>{3, 4, 9, 12}));
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const std::vector<double>& came = values[static_cast<std::uint32_t>(inputs[k].first)];
                ASSERT_FALSE(came.empty()) << inputs[k].second << " lost";
                EXPECT_EQ(came.back(), value(k, repeats - 1)) << inputs[k].second << ": its latest value";
                EXPECT_TRUE(std::is_sorted(came.begin(), came.end())) << inputs[k].second;
                EXPECT_LE(came.size(), static_cast<std::size_t>(repeats)) << inputs[k].second;
            }
            EXPECT_EQ(values.size(), inputs.size());
        }
    }
    EXPECT_FALSE(one.Answers(200)) << "nothing beyond the values published";
    EXPECT_FALSE(two.Answers(0));
    CMessage last(CMessage::DataId);
    last.Add(static_cast<std::uint32_t>(inputs.back().first));
    last.Add(inputs.back().second);
    last.Add((scans - 1) * 1000.0 + (repeats - 1) * 10.0 + (inputs.size() - 1));
    last.Add(std::string("u"));
    one.Send(Request(0));
    EXPECT_EQ(one.Message(), last.Encode());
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

// Slow clients cannot hold every place: one that stays inside a message
// longer than the time-out is closed; one that only listens keeps its place
// while there is room, but when every place is held a client that comes
// takes the place of the one silent longest, once that is longer than the
// time-out. A client that keeps up is served all along.
TEST(TCPDataServer, SlowOrSilentClientsCannotHoldEveryPlace)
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
        // Freed at the time-out, not long after it: the margin is for a busy
        // machine's scheduling alone.
        EXPECT_GE(Clock::now() - start, timeout - std::chrono::milliseconds(100));
        EXPECT_LE(Clock::now() - start, timeout + std::chrono::seconds(3));
        EXPECT_TRUE(HasLine(capture, "TCP: Client timed out."));
        if (!silent) {
            for (auto& client : slow)
                EXPECT_TRUE(client->ClosedByServer());
        } else {
            // The first to connect was silent longest and made place; the
            // others still hear every value.
            EXPECT_TRUE(slow[0]->ClosedByServer());
            server.Publish(7, "CJ", 25.0,
                           "\xC2\xB0"
                           "C");
            for (int i = 1; i < holders; ++i)
                EXPECT_EQ(slow[i]->Message(), CJData) << "listener " << i;
            EXPECT_EQ(keeper.Message(), CJData);
        }
        keeper.Send(Request(1));
        EXPECT_EQ(keeper.Message(), EmptyWelcome);
    }
}

// A client that only listens to the values keeps its place while there is
// room, however long it says nothing: when a client stuck inside a request
// is closed at the time-out, the listener, silent since before, is still
// served, and a newcomer finds a place.
TEST(TCPDataServer, AListenerKeepsItsPlaceWhileThereIsRoom)
{
    constexpr auto timeout = std::chrono::milliseconds(300);
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0, 3, timeout);
    Client listener(server.PortGet());
    ASSERT_EQ(listener.Message(), EmptyWelcome);
    Client stuck(server.PortGet());
    ASSERT_EQ(stuck.Message(), EmptyWelcome);
    stuck.Send(Request(0).substr(0, 1));
    bool closed = false;
    try {
        closed = stuck.ClosedByServer();
    } catch (const std::exception&) {
        // Not closed in time.
    }
    ASSERT_TRUE(closed) << "a client stuck inside a request is closed at the time-out";
    ASSERT_TRUE(Eventually([&] { return HasLine(capture, "TCP: Client timed out."); }));
    const auto lines = capture.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCP: Client timed out."), 1) << "the stuck client alone";
    Client other(server.PortGet());
    ASSERT_EQ(other.Message(), EmptyWelcome) << "a place was free";
    server.Publish(7, "CJ", 25.0,
                   "\xC2\xB0"
                   "C");
    try {
        EXPECT_EQ(listener.Message(), CJData);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the listener is not served: " << e.what();
    }
    EXPECT_EQ(other.Message(), CJData);
}

// Out of descriptors a client that comes is closed at once: the server gives
// up the descriptor it keeps in reserve to accept and close it, so that the
// client does not wait and the listening socket does not stay ready for
// nothing. Clients served go on, and once descriptors are free new ones are
// served. The clients' sockets are opened before the descriptors are taken,
// so that only the server needs one, and nothing is checked meanwhile (a
// failing check needs some). A client that came and went beforehand has the
// server close a connection once: UBSan's type check needs two descriptors
// the first time it meets a kind of object. Meanwhile the server rests: one
// that spun (on a listening socket left ready, or on a wait that does not
// wait) would take most of the time in CPU, whatever it writes.
TEST(TCPDataServer, OutOfDescriptorsANewClientIsClosedAtOnceWithoutSpinning)
{
    Plintho::Debug::Capture capture;
    TCPDataServer server(0, 0.0);
    auto first = std::make_unique<Client>(server.PortGet());
    ASSERT_EQ(first->Message(), EmptyWelcome);
    {
        Client gone(server.PortGet());
        ASSERT_EQ(gone.Message(), EmptyWelcome);
    }
    ASSERT_TRUE(Eventually([&] { return HasLine(capture, "TCP: Client closed normally."); }));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.PortGet());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int sockets[3];
    for (int& socket : sockets) {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket, 0);
    }
    bool closed[3] = {};
    std::chrono::nanoseconds serverCpu{};
    Clock::duration wall{};
    {
        qvtest::CDescriptorsTaken taken;
        const std::chrono::nanoseconds cpuBefore = OtherThreadsCpuTime();
        const auto wallBefore = Clock::now();
        for (int i = 0; i < 3; ++i) {
            if (::connect(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
            pollfd ready{sockets[i], POLLIN, 0};
            char byte = 0;
            closed[i] = ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(Generous).count())) == 1 &&
                        ::recv(sockets[i], &byte, 1, 0) <= 0;
        }
        // The server's time, for a while after the last client as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        serverCpu = OtherThreadsCpuTime() - cpuBefore;
        wall = Clock::now() - wallBefore;
    }
    for (const int socket : sockets)
        ::close(socket);
    EXPECT_TRUE(closed[0] && closed[1] && closed[2]);
    const auto lines = capture.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCP: Connection refused: no descriptor is left."), 3);
    EXPECT_EQ(AcceptFailures(capture), 0u);
    EXPECT_LT(serverCpu * 10, wall) << "the server used " << serverCpu.count() / 1000000 << " ms of CPU in "
                                    << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() << " ms";

    first->Send(Request(1));
    EXPECT_EQ(first->Message(), EmptyWelcome);
    Client next(server.PortGet());
    EXPECT_EQ(next.Message(), EmptyWelcome);
}

// More clients than the descriptors allow never take the last of them: the
// server's process can still open a file, start a thread and (with Qt) show
// a box while they are held, at its own limit or one raised to the hard
// limit. A low limit still leaves at least one client a place, and the
// server says how many it serves. In a process of its own, so that the
// tests keep their limit.
TEST(TCPDataServer, HeldClientsLeaveTheProgramTheDescriptorsItNeeds)
{
    const struct {
        const char* soft;
        const char* hard;
        const char* limit; // once the server started
    } cases[] = {{"64", "64", "64"}, {"40", "80", "80"}, {"40", "40", "40"}, {"24", "24", "24"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soft) + " of " + c.hard);
        qvtest::CChildProcess child({QV_TCP_CHILD, c.soft, c.hard}, true);
        ASSERT_TRUE(child.Started());
        const auto port = child.LineRead(Generous);
        ASSERT_TRUE(port.has_value());
        ASSERT_EQ(port->rfind("port ", 0), 0u) << *port;
        EXPECT_EQ(child.LineRead(Generous), "limit " + std::string(c.limit));
        const auto clients = child.LineRead(Generous);
        ASSERT_TRUE(clients.has_value());
        ASSERT_EQ(clients->rfind("clients ", 0), 0u) << *clients;
        const std::size_t served = std::stoul(clients->substr(8));
        std::vector<std::unique_ptr<Client>> held;
        int refused = 0;
        for (int i = 0; i < 150; ++i) {
            auto client = std::make_unique<Client>(static_cast<std::uint16_t>(std::stoi(port->substr(5))));
            try {
                EXPECT_EQ(client->Message(), EmptyWelcome);
                held.push_back(std::move(client));
            } catch (const xstl::timeout&) {
                ADD_FAILURE() << "left waiting after " << held.size() << " clients";
                break;
            } catch (const std::runtime_error&) {
                ++refused; // closed at once
            }
        }
        EXPECT_GT(held.size(), 0u);
        EXPECT_EQ(held.size(), served) << "as many as it says it serves";
        EXPECT_GE(refused, 30);
        ASSERT_TRUE(child.InputWrite("check\n"));
        std::vector<std::string> checks = {"file ok", "thread ok", "done"};
#ifdef QV_TCP_CHILD_QT
        checks.insert(checks.begin() + 2, "box ok");
#endif
        for (const std::string& check : checks)
            EXPECT_EQ(child.LineRead(Generous), check);
        // The clients held are served all along.
        for (auto& client : held) {
            client->Send(Request(0));
            EXPECT_EQ(client->Message(), EmptyData);
        }
        child.InputClose();
        EXPECT_EQ(child.OutputRead(Generous), "");
        EXPECT_EQ(child.Wait(), 0);
    }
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
        EXPECT_EQ(second.FailureGet(), Plintho::SystemMessage(EADDRINUSE)) << "why, in the system's words";
        EXPECT_EQ(first->FailureGet(), "");
        second.Publish(1, "a", 1, "u"); // a worker without a listening socket runs on
    }
    EXPECT_TRUE(HasLine(capture, "TCP: Cannot listen on port " + std::to_string(port) +
                                     ": Network error: " + Plintho::SystemMessage(EADDRINUSE)));
    clients[0]->Send(Request(0));
    EXPECT_EQ(clients[0]->Message(), EmptyData) << "the first server still serves";

    first.reset();
    for (auto& client : clients)
        EXPECT_TRUE(client->ClosedByServer());
    // The monitor started again at once serves on the same port, whatever
    // its closed connections leave behind: a client connects again.
    TCPDataServer again(port, 0.0);
    EXPECT_EQ(again.PortGet(), port);
    Client back(port);
    EXPECT_EQ(back.Message(), EmptyWelcome);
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
