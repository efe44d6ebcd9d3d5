// TCP connections and servers on loopback. Every server listens on a port the
// system picks (port 0, read back), so parallel runs never collide.
#include "Plintho/Network/CConnection.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "Plintho/Network/CServer.h"
#include "Plintho/Network/Descriptors.h"
#include "Plintho/Process/DescriptorLimit.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qvtest/DescriptorsTaken.h"
#include "qvtest/ThrownText.h"

#include "Plintho/Exceptions.h"
#include "xstl/exceptions.h"

namespace {

using qvtest::ThrownText;

using Plintho::Network::Mode::Blocking;
using Plintho::Network::Mode::NonBlocking;
namespace State = Plintho::Network::State;
using Plintho::Network::ANetworkObject;
using Plintho::Network::TCP::CConnection;
using Plintho::Network::TCP::CServer;
using Plintho::Network::Win32::network_error;
using Clock = std::chrono::steady_clock;

// A server that listens on a port the system picks and reaches the descriptors.
class TestServer : public CServer {
public:
    explicit TestServer(Plintho::Network::Mode::Type mode = Blocking) : CServer(mode) {}

    // Passes port 0 to Open and reads the real port back through PortGet, so the returned value is
    // what clients connect to. A test that wants a full accept queue passes its own backlog
    // instead of 8.
    std::uint16_t Listen(std::int32_t backlog = 8)
    {
        Open(0, backlog);
        return PortGet();
    }
    // An object without a record gives NoSocket instead of a null dereference, so callers compare
    // one value whether or not an open was ever tried. The base class parameter lets servers and
    // connections share it.
    static int SocketOf(ANetworkObject& object)
    {
        auto* record = ConnectionInfoOf(object);
        return record ? record->SocketGet() : Plintho::Network::Win32::CConnectionInfo::NoSocket;
    }
};

// A port on which nothing listens: bound, so that no other process (and no
// client's own source port) can take it, but not listening, so connects to it
// are refused.
class RefusingPort {
public:
    RefusingPort() : _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // The zeroed address leaves sin_port at 0, which makes bind pick a free port. getsockname
        // then overwrites the same structure with the port chosen, in network byte order, hence
        // the ntohs below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(_socket, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        _port = ntohs(address.sin_port);
    }
    // The port stays taken just as long as this object lives, so a test keeps it in scope while it
    // connects. Copying is deleted because two owners would close the same descriptor.
    ~RefusingPort() { ::close(_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t PortGet() const { return _port; }

private:
    int _socket;
    std::uint16_t _port = 0;
};

std::string NetworkText(int code)
{
    return "Network error: " + Plintho::SystemMessage(code);
}

// The count includes the descriptor that the directory listing itself holds open. That cancels out
// when two results of this function are compared, but must be subtracted when comparing with a
// count made another way.
std::size_t OpenDescriptors()
{
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The i / 251 term keeps the bytes from repeating every 256 positions: index 0 gives 0, while
// index 256 gives 1792 + 1, which is 1 as a byte. A lost, doubled or swapped block of 256 bytes
// therefore shows in a comparison.
std::vector<char> Pattern(std::size_t size)
{
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Writes every byte, however the connection splits the sends.
void WriteAll(const CConnection& connection, const std::vector<char>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The limit is applied before the cast to 16 bits. For 70000 bytes the first chunk is
        // 65535; casting first would wrap it to 4464.
        const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - done, 65535));
        // Advances by what Write reports, not by what was asked, so a partial send continues at
        // the right byte. Callers pass a blocking client: on a non-blocking one a full buffer
        // reports 0 and this loop would spin.
        done += connection.Write(bytes.data() + done, chunk);
    }
}

// Waits (generously) until ReadSize reports at least `wanted` bytes.
std::uint16_t AwaitSize(const CConnection& connection, std::uint16_t wanted)
{
    // The deadline is looked at only between calls, so a blocking ReadSize still waits by the
    // connection's own time-out. When it passes, the last size is returned and the caller's
    // comparison fails. Use it on blocking connections: the would-block marker 65535 would pass
    // for a size of at least `wanted`.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::uint16_t size = 0;
    while ((size = connection.ReadSize()) < wanted && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return size;
}

// A connected pair on loopback: client and the server's accepted end.
class NetworkPair : public ::testing::Test {
protected:
    // The server must listen before the client opens, and the mode is set before Open because it
    // decides whether Open waits for the handshake. The server itself stays blocking, so Get waits
    // for the connection rather than handing back one that is not open.
    void Connect(Plintho::Network::Mode::Type mode = Blocking)
    {
        port = server.Listen();
        client.ModeSet(mode);
        client.Open("127.0.0.1", port);
        // A non-blocking Open returns before the connection stands, so the Connect event is
        // awaited here. Only after it does the client count as open.
        if (mode != Blocking) {
            EXPECT_EQ(client.Poll(State::Connect, 30000), State::Connect);
        }
        accepted = server.Get();
        ASSERT_TRUE(accepted->OpenState());
    }

    TestServer server;
    std::uint16_t port = 0;
    CConnection client;
    xstl::handle<CConnection> accepted;
};

TEST(NetworkObjects, ArgumentErrors)
{
    // A label over 63 characters fails in the resolver itself, before any
    // name server would be asked.
    const std::string unknownHost(70, 'x');
    // `text` is the exact message expected from std::invalid_argument, and `what` only labels a
    // failure.
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string text;
    };
    CConnection connection;
    CServer server;
    // The expected texts also fix the order of the checks: an empty host with a bad port reports
    // the path, so the host is tested first. 70000 has to be refused as given, since narrowed to
    // 16 bits it would become the valid port 4464. The two Poll overloads spell their argument
    // differently, and the comparison is case-sensitive.
    const std::vector<Case> cases = {
        {"empty host", [&] { connection.Open("", 80); }, "Path"},
        {"port 65535", [&] { connection.Open("127.0.0.1", 65535); }, "Port"},
        {"port above 16 bits", [&] { connection.Open("127.0.0.1", 70000); }, "Port"},
        {"empty host and bad port", [&] { connection.Open("", 65535); }, "Path"},
        {"unknown host", [&] { connection.Open(unknownHost, 80); }, "Address"},
        {"server port 65535", [&] { server.Open(65535, 5); }, "Port"},
        {"time-out -2", [&] { connection.TimeoutSet(-2); }, "Milliseconds"},
        {"state poll -2", [&] { server.Poll(State::Accept, -2); }, "Milliseconds"},
        {"wait -2", [&] { connection.Poll(-2); }, "milliseconds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownText<std::invalid_argument>(c.action), c.text) << c.what;
    }
    // No socket was made by any of them.
    EXPECT_FALSE(connection.OpenState());
    // The Poll that takes only a time-out throws xstl::uninitialized on an object without a
    // socket, while the one that also takes states throws a network_error.
    EXPECT_THROW(connection.Poll(0), xstl::uninitialized);
    EXPECT_EQ(TestServer::SocketOf(connection), Plintho::Network::Win32::CConnectionInfo::NoSocket);
    // The refused -2 above must leave the default of -1 untouched.
    EXPECT_EQ(connection.TimeoutGet(), -1);
}

TEST(NetworkObjects, TimeoutSetAcceptsZeroAndMinusOne)
{
    CConnection connection;
    connection.TimeoutSet(0);
    EXPECT_EQ(connection.TimeoutGet(), 0);
    connection.TimeoutSet(-1);
    EXPECT_EQ(connection.TimeoutGet(), -1);
}

TEST(NetworkObjects, OperationsBeforeOpenReportTheirOwnCause)
{
    CConnection connection;
    char byte = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Close", [&] { connection.Close(); }},
        {"Read", [&] { connection.Read(&byte, 1); }},
        {"Write", [&] { connection.Write(&byte, 1); }},
        {"ReadSize", [&] { connection.ReadSize(); }},
    };
    errno = EACCES; // a stale error must not leak into the text
    for (const auto& [what, action] : cases) {
        EXPECT_EQ(ThrownText<network_error>(action), NetworkText(ENOTCONN)) << what;
    }
    // The two polling calls report EBADF where the four operations above report ENOTCONN, so they
    // cannot join the same table.
    EXPECT_EQ(ThrownText<network_error>([&] { connection.Poll(State::Read, 0); }), NetworkText(EBADF));
    EXPECT_EQ(ThrownText<network_error>([&] { connection.ToggledStatesEnumerate(); }), NetworkText(EBADF));
}

TEST_F(NetworkPair, RoundTrip)
{
    Connect();
    EXPECT_TRUE(client.OpenState());
    EXPECT_EQ(client.PathGet(), "127.0.0.1");
    // Only the side that opened by host has a path; an accepted connection reports an empty one.
    EXPECT_EQ(accepted->PathGet(), "");

    const std::string question = "temperature?";
    EXPECT_EQ(client.Write(question.data(), static_cast<std::uint16_t>(question.size())), question.size());
    std::string received(question.size(), '\0');
    std::size_t got = 0;
    // TCP keeps no message borders, so one Read may return only part of the question. The answer
    // below takes the other way: it waits until all its bytes are queued, after which a single
    // Read must return them all.
    while (got < received.size()) {
        got += accepted->Read(received.data() + got, static_cast<std::uint16_t>(received.size() - got));
    }
    EXPECT_EQ(received, question);

    const std::string answer = "21.5 C";
    EXPECT_EQ(accepted->Write(answer.data(), static_cast<std::uint16_t>(answer.size())), answer.size());
    ASSERT_EQ(AwaitSize(client, static_cast<std::uint16_t>(answer.size())), answer.size());
    std::string back(answer.size(), '\0');
    EXPECT_EQ(client.Read(back.data(), static_cast<std::uint16_t>(back.size())), answer.size());
    EXPECT_EQ(back, answer);
}

TEST_F(NetworkPair, ReadSizeThenReadGiveTheSameBytes)
{
    Connect();
    const auto sent = Pattern(1000);
    WriteAll(client, sent);
    const std::uint16_t size = AwaitSize(*accepted, 1000);
    ASSERT_EQ(size, 1000);
    // The peek left everything queued: asking twice gives the same.
    EXPECT_EQ(accepted->ReadSize(), size);
    std::vector<char> received(size);
    EXPECT_EQ(accepted->Read(received.data(), size), size);
    EXPECT_EQ(received, sent);
}

TEST_F(NetworkPair, CountsStayBelowTheWouldBlockMarker)
{
    Connect();
    const auto sent = Pattern(70000);
    // The writer needs its own thread because 70000 bytes may not fit the socket buffers: a
    // blocking Write on this thread could then wait forever for a reader that has not started. It
    // uses `sent` and `client` by reference, so it is joined before either goes away.
    std::thread writer([&] { WriteAll(client, sent); });
    EXPECT_EQ(AwaitSize(*accepted, 65534), 65534);
    std::vector<char> received(70000);
    // 65535 is the would-block marker, so a real count stops at 65534 even when more is asked for
    // and more is queued. The loop below fetches the remaining 70000 - 65534 = 4466 bytes.
    const std::uint16_t first = accepted->Read(received.data(), 65535);
    EXPECT_EQ(first, 65534);
    std::size_t got = first;
    while (got < sent.size()) {
        got += accepted->Read(received.data() + got,
                              static_cast<std::uint16_t>(std::min<std::size_t>(65535, 70000 - got)));
    }
    writer.join();
    EXPECT_EQ(received, sent);
}

TEST_F(NetworkPair, BlockingReadTimesOut)
{
    Connect();
    char byte = 0;
    client.TimeoutSet(500);
    const auto start = Clock::now();
    EXPECT_EQ(ThrownText<xstl::timeout>([&] { client.Read(&byte, 1); }), "connection poll");
    const auto waited = Clock::now() - start;
    // The lower bound leaves 50 ms of slack under the time-out of 500, and the upper one only
    // rules out a read that ignores it, so a slow machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::seconds(30));

    // Time-out 0 tests once.
    client.TimeoutSet(0);
    EXPECT_EQ(ThrownText<xstl::timeout>([&] { client.ReadSize(); }), "connection poll");
    EXPECT_TRUE(client.OpenState());
}

TEST_F(NetworkPair, NonBlockingReportsWouldBlock)
{
    Connect(NonBlocking);
    EXPECT_TRUE(client.OpenState());
    char byte = 0;
    // Read and ReadSize report would-block as 65535 because 0 already means that the peer has
    // closed. Write has no such clash and reports 0 when nothing could be sent.
    EXPECT_EQ(client.Read(&byte, 1), 65535);
    EXPECT_EQ(client.ReadSize(), 65535);
    EXPECT_EQ(client.Poll(State::Read, 0), 0);

    // The accepted end never reads: the buffers fill up.
    const auto chunk = Pattern(65535);
    // Starts at 1 so that the loop is entered. Partial sends keep it going and only a send of
    // nothing ends it; 100000 rounds of up to 65535 bytes are far more than the socket buffers
    // hold, so the bound is there to stop a Write that never reports a full buffer.
    std::uint16_t written = 1;
    for (int i = 0; i < 100000 && written != 0; ++i)
        written = client.Write(chunk.data(), 65535);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(client.Poll(State::Write, 0), 0);
}

TEST_F(NetworkPair, PollReportsAcceptReadAndClose)
{
    // The fixture's Connect is not used here, because the server has to be polled while no client
    // has come yet.
    port = server.Listen();
    server.ModeSet(NonBlocking);
    EXPECT_EQ(server.Poll(State::Accept, 0), 0);
    // Nothing waiting: the connection handed back is not open.
    EXPECT_FALSE(server.Get()->OpenState());

    client.Open("127.0.0.1", port);
    EXPECT_EQ(server.Poll(State::Accept, 30000), State::Accept);
    accepted = server.Get();
    ASSERT_TRUE(accepted->OpenState());

    // A blocking wait that runs out throws; a non-blocking one reports nothing.
    EXPECT_THROW(accepted->Poll(State::Read | State::Close, 0), xstl::timeout);
    // The connection came from a non-blocking server but starts out blocking, as the time-out just
    // thrown shows, so its mode is set separately.
    accepted->ModeSet(NonBlocking);
    EXPECT_EQ(accepted->Poll(State::Read | State::Close, 0), 0);
    const char byte = 'x';
    client.Write(&byte, 1);
    EXPECT_EQ(accepted->Poll(State::Read, 30000), State::Read);
    client.Close();
    // The byte 'x' is still unread at this point. Close is reported all the same, and Read stays
    // out of the result because it was not asked for.
    EXPECT_EQ(accepted->Poll(State::Close, 30000), State::Close);
}

TEST(NetworkObjects, RefusedConnectLeavesTheObjectReusable)
{
    const RefusingPort refusing;
    const std::uint16_t closed = refusing.PortGet();
    CConnection connection;
    // Counted after both objects exist and before the first attempt, so a socket left behind by
    // any of the three refused opens makes the later count differ.
    const std::size_t descriptors = OpenDescriptors();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ThrownText<network_error>([&] { connection.Open("127.0.0.1", closed); }), NetworkText(ECONNREFUSED));
        EXPECT_FALSE(connection.OpenState());
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);

    TestServer server;
    const std::uint16_t port = server.Listen();
    connection.Open("127.0.0.1", port);
    EXPECT_TRUE(connection.OpenState());
    EXPECT_TRUE(server.Get()->OpenState());
}

TEST(NetworkObjects, NonBlockingRefusalShowsAtTheConnectEvent)
{
    const RefusingPort refusing;
    const std::uint16_t closed = refusing.PortGet();
    CConnection connection(NonBlocking);
    connection.Open("127.0.0.1", closed); // returns at once
    EXPECT_FALSE(connection.OpenState());
    // A non-blocking Open cannot throw the refusal itself; the wait for the Connect event does.
    // The object needs no Close afterwards and is opened again below.
    EXPECT_EQ(ThrownText<network_error>([&] { connection.Poll(State::Connect, 30000); }), NetworkText(ECONNREFUSED));
    EXPECT_FALSE(connection.OpenState());

    TestServer server;
    const std::uint16_t port = server.Listen();
    connection.Open("127.0.0.1", port);
    // The connect is reported once.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Each pass replaces `seen` with what that call reports, so the loop must stop at the very
    // call that carries Connect: the next one no longer has it.
    State::Type seen = 0;
    while (!(seen & State::Connect) && Clock::now() < deadline)
        seen = connection.ToggledStatesEnumerate();
    EXPECT_TRUE(seen & State::Connect);
    EXPECT_TRUE(connection.OpenState());
    EXPECT_FALSE(connection.ToggledStatesEnumerate() & State::Connect);
}

TEST(NetworkObjects, BlockingConnectThatTimesOutIsNotOpen)
{
    // With a backlog of 0 the accept queue takes one connection; further
    // handshakes are dropped, so their connects hang until the time-out.
    TestServer server;
    const std::uint16_t port = server.Listen(0);
    std::vector<std::unique_ptr<CConnection>> waiting;
    std::string failure;
    for (int i = 0; i < 8 && failure.empty(); ++i) {
        auto connection = std::make_unique<CConnection>();
        connection->TimeoutSet(500);
        // A connect that runs out of time is a network_error with ETIMEDOUT, unlike a read, which
        // throws xstl::timeout. ThrownText answers "nothing thrown" when Open succeeds; such
        // connections are kept in `waiting` and the server never calls Get, so the queue stays
        // full for the next attempt.
        failure = ThrownText<network_error>([&] { connection->Open("127.0.0.1", port); });
        if (failure == "nothing thrown") {
            failure.clear();
            waiting.push_back(std::move(connection));
        } else {
            EXPECT_FALSE(connection->OpenState());
            EXPECT_EQ(TestServer::SocketOf(*connection), Plintho::Network::Win32::CConnectionInfo::NoSocket);
        }
    }
    EXPECT_EQ(failure, NetworkText(ETIMEDOUT));
}

TEST_F(NetworkPair, WritingToAClosedPeerFails)
{
    Connect();
    accepted->Close();
    EXPECT_FALSE(accepted->OpenState());

    // The peer's end shows as a read of 0.
    char byte = 0;
    EXPECT_EQ(client.ReadSize(), 0);
    EXPECT_EQ(client.Read(&byte, 1), 0);

    // The first sends after the peer closed usually succeed; the peer's reset
    // then fails the next ones (without SIGPIPE).
    const auto chunk = Pattern(1024);
    std::string failure;
    // The pause of 1 ms gives the peer's reset time to arrive between sends, and 1000 rounds bound
    // the wait for it. Which of the two errors comes depends on when the reset is noticed, so both
    // are accepted below.
    for (int i = 0; i < 1000 && failure.empty(); ++i) {
        try {
            client.Write(chunk.data(), 1024);
        } catch (const network_error& e) {
            failure = e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(failure == NetworkText(EPIPE) || failure == NetworkText(ECONNRESET)) << failure;
    EXPECT_TRUE(client.OpenState());
    // Closing after the reset still succeeds and frees the socket.
    client.Close();
    EXPECT_FALSE(client.OpenState());
}

TEST_F(NetworkPair, BlockingCloseThenReopen)
{
    Connect();
    // Our own shutdown raises the hang-up: Close does not wait for the peer,
    // which would keep this one waiting the whole time-out and then throw.
    client.TimeoutSet(60000);
    const auto start = Clock::now();
    client.Close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(client.OpenState());
    // A second Close fails with the same cause as a Close before any Open.
    EXPECT_EQ(ThrownText<network_error>([&] { client.Close(); }), NetworkText(ENOTCONN));

    char byte = 0;
    EXPECT_EQ(accepted->Read(&byte, 1), 0);

    client.Open("127.0.0.1", port);
    EXPECT_TRUE(client.OpenState());
    auto second = server.Get();
    const char sent = 'k';
    EXPECT_EQ(client.Write(&sent, 1), 1);
    EXPECT_EQ(second->Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'k');
}

TEST_F(NetworkPair, CopyTakesTheSocketOver)
{
    Connect();
    // Copying moves ownership: `copy` now has the socket and `client` is left without one. Such an
    // object differs from one never opened, since its operations report EBADF rather than ENOTCONN
    // and Open refuses it with xstl::bad_object.
    CConnection copy(client);
    EXPECT_TRUE(copy.OpenState());
    const char sent = 'c';
    EXPECT_EQ(copy.Write(&sent, 1), 1);
    char byte = 0;
    EXPECT_EQ(accepted->Read(&byte, 1), 1);

    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Read", [&] { client.Read(&byte, 1); }},
        {"Write", [&] { client.Write(&byte, 1); }},
        {"ReadSize", [&] { client.ReadSize(); }},
        {"Close", [&] { client.Close(); }},
        {"Poll", [&] { client.Poll(State::Read, 0); }},
        {"ToggledStatesEnumerate", [&] { client.ToggledStatesEnumerate(); }},
    };
    for (const auto& [what, action] : cases) {
        EXPECT_EQ(ThrownText<network_error>(action), NetworkText(EBADF)) << what;
    }
    EXPECT_THROW(client.Open("127.0.0.1", port), xstl::bad_object);
    EXPECT_THROW(client.Poll(0), xstl::uninitialized);

    // Assignment takes it over as well.
    CConnection assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Write(&sent, 1), 1);
    EXPECT_EQ(accepted->Read(&byte, 1), 1);
    EXPECT_THROW(copy.ReadSize(), network_error);
}

TEST(NetworkObjects, ServerReopensOnceItsPortIsFree)
{
    TestServer first;
    const std::uint16_t port = first.Listen();
    TestServer second;
    // The failed Open leaves `second` without a listening socket but still usable, so the same
    // object can take the port once `first` has closed.
    EXPECT_EQ(ThrownText<network_error>([&] { second.Open(port, 5); }), NetworkText(EADDRINUSE));
    EXPECT_FALSE(second.OpenState());
    first.Close();
    EXPECT_FALSE(first.OpenState());
    EXPECT_EQ(ThrownText<network_error>([&] { first.Get(); }), NetworkText(EBADF));

    second.Open(port, 5);
    EXPECT_TRUE(second.OpenState());
    CConnection connection("127.0.0.1", port);
    EXPECT_TRUE(second.Get()->OpenState());
}

TEST_F(NetworkPair, DescriptorsAreCloseOnExecAndNotWaitEngineObjects)
{
    Connect();
    for (ANetworkObject* object : std::vector<ANetworkObject*>{&client, &server, accepted.get()}) {
        const int socket = TestServer::SocketOf(*object);
        ASSERT_GE(socket, 0);
        EXPECT_TRUE(::fcntl(socket, F_GETFD) & FD_CLOEXEC);
        // The pair is in blocking mode, yet each descriptor is non-blocking: the mode belongs to
        // the object, which does its waiting in poll(), and not to the socket.
        EXPECT_TRUE(::fcntl(socket, F_GETFL) & O_NONBLOCK);
    }
    // They wait through poll(), never in the wait engine.
    EXPECT_THROW(Plintho::Sync::AWaitable::PollObject(client, 0), std::invalid_argument);
    EXPECT_TRUE(client.Poll(0)); // an open connection can send
}

// Out of descriptors a server that keeps one in reserve gives it up for the
// waiting connection, which comes open. Once a descriptor is free the
// reserve is kept again. Nothing is checked while the descriptors are taken
// (a failing check needs some).
TEST(NetworkObjects, OutOfDescriptorsTheReserveTakesTheWaitingConnection)
{
    TestServer server;
    const std::uint16_t port = server.Listen();
    EXPECT_FALSE(server.ReserveHeld());
    ASSERT_TRUE(server.ReserveKeep());
    ASSERT_TRUE(server.ReserveKeep()) << "kept already";
    std::optional<CConnection> first;
    std::optional<CConnection> second;
    xstl::handle<CConnection> accepted;
    // Each flag starts at the opposite of what is expected, so a value that was never filled in
    // fails its check. The connections are declared out here too, because they must outlive the
    // block that takes the descriptors.
    bool open = false;
    bool held = true;
    bool keptAgain = true;
    {
        // Two descriptors are given back and the two clients use them up, so Get finds none free
        // and has to spend the reserve. Leaving the block frees the rest before anything is
        // checked.
        qvtest::CDescriptorsTaken taken;
        taken.Release(2); // the clients' sockets
        first.emplace("127.0.0.1", port);
        second.emplace("127.0.0.1", port);
        accepted = server.Get();
        open = accepted->OpenState();
        held = server.ReserveHeld();
        keptAgain = server.ReserveKeep();
    }
    EXPECT_TRUE(open);
    EXPECT_FALSE(held);
    EXPECT_FALSE(keptAgain) << "no descriptor was free for it";
    EXPECT_TRUE(server.ReserveKeep());
    EXPECT_TRUE(server.ReserveHeld());
    EXPECT_TRUE(server.Get()->OpenState()) << "the second connection still waited";
}

TEST(NetworkDescriptors, TheLimitIsRaisedToTheHardOneAndOpenOnesCounted)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Puts the soft limit just under the hard one so that the raise has a step to make: 1024 and
    // 4096 become 4095 and 4096. A soft limit already that close is left as it is.
    if (limit.rlim_max > limit.rlim_cur + 1) {
        rlimit lowered = limit;
        lowered.rlim_cur = limit.rlim_max - 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    EXPECT_EQ(Plintho::Process::DescriptorLimitRaise(), limit.rlim_max);
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);

    const std::uint64_t before = Plintho::Network::Descriptors::OpenCount();
    EXPECT_EQ(before, OpenDescriptors() - 1) << "the list's own descriptor is not counted";
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(Plintho::Network::Descriptors::OpenCount(), before + 1);
    ::close(file);
}

// A listener's clients get what leaves the program half of the free
// descriptors and at least a quarter of the limit (up to 32): at a low limit
// a program with room beyond that still serves a client.
TEST(NetworkDescriptors, TheProgramKeepsHalfTheFreeAndAShareOfTheLimit)
{
    // With limit 200 and 150 open, 50 are free: half is 25, a quarter of the limit is 50 but
    // capped at 32, so 32 are kept and 18 go to clients. With 16 and 11, half of 5 is 2 and the
    // quarter is 4, which leaves 1. What is kept never exceeds what is free, as 10 and 12 show.
    const struct {
        std::uint64_t limit, open, kept, clients;
    } cases[] = {
        {44, 12, 16, 16}, {40, 8, 16, 16},          {24, 8, 8, 8},        {16, 11, 4, 1},
        {16, 12, 4, 0},   {64, 12, 26, 26},         {1024, 12, 506, 506}, {200, 150, 32, 18},
        {10, 12, 0, 0},   {20000, 100, 9950, 9950}, {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto share = Plintho::Network::Descriptors::ShareOf(c.limit, c.open);
        // The values are unsigned, so more open than the limit allows has to be caught before
        // subtracting, or the difference would wrap to a huge number.
        EXPECT_EQ(share.free, c.limit > c.open ? c.limit - c.open : 0) << c.limit << " " << c.open;
        EXPECT_EQ(share.kept, c.kept) << c.limit << " " << c.open;
        EXPECT_EQ(share.clients, c.clients) << c.limit << " " << c.open;
    }
}

} // namespace
