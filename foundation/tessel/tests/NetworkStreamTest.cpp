// Network stream buffers, streams and servers: the argument and state checks,
// and transfer over a loopback connection for narrow and wide characters.
#include "tessel/Network/basic_networkbuf.h"
#include "tessel/Network/basic_networkserver.h"
#include "tessel/Network/basic_networkstream.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "qvtest/ThrownText.h"

#include "Plintho/Exceptions.h"
#include "Plintho/Network/CConnectionInfo.h"
#include "Plintho/Network/CServer.h"
#include "xstl/exceptions.h"

namespace {

using qvtest::ThrownText;

using namespace tessel::Network;
using Plintho::Network::Win32::network_error;

// Builds the expected text through the same system message lookup, so the tests hold whatever
// wording the platform gives for a code such as ENOTCONN.
std::string NetworkText(int code)
{
    return "Network error: " + Plintho::SystemMessage(code);
}

// One row of a table of expected failures: the label shown on a mismatch, the call to make and the
// exact exception text. The actions capture the test's locals by reference, so a table must be run
// while those locals live.
struct Case {
    const char* what;
    std::function<void()> action;
    std::string text;
};

// Runs the rows in order against the same objects, so a row may depend on the state an earlier one
// left. A mismatch does not stop the loop. The exception type cannot be deduced from the rows and
// must be named by the caller.
template <class Exception> void ExpectTexts(const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(ThrownText<Exception>(c.action), c.text) << c.what;
}

// Copied into strings because what() points into a temporary exception that is gone at the end of
// the statement.
const std::string Uninitialized = xstl::uninitialized().what();
const std::string AlreadyInit = xstl::already_init().what();

TEST(NetworkStreamBuffer, OpenChecksItsArguments)
{
    // One buffer serves all the rows: a rejected open must leave it closed, or the next row would
    // meet already_init instead of invalid_argument.
    networkbuf buffer;
    ExpectTexts<std::invalid_argument>({
        {"time-out -2", [&] { buffer.open("host", 80, Protocol::TCP, -2); }, "timeout"},
        {"protocol 1", [&] { buffer.open("host", 80, Protocol::Type(1), 1000); }, "Protocol"},
        {"both wrong: time-out first", [&] { buffer.open("host", 80, Protocol::Type(1), -2); }, "timeout"},
    });
    // Zero is an accepted time-out. That this open succeeds also shows that the three rejected
    // ones left no connection behind.
    EXPECT_EQ(buffer.open("host", 80, Protocol::TCP, 0), &buffer);
}

TEST(NetworkStreamBuffer, SecondOpenThrowsAlreadyInit)
{
    networkbuf buffer;
    // A null host, port 0 and time-out -1 are all accepted here, which puts the lowest valid
    // time-out right above the rejected -2.
    buffer.open(nullptr, 0, Protocol::TCP, -1);
    ExpectTexts<xstl::already_init>({
        {"second open", [&] { buffer.open("host", 80, Protocol::TCP, 500); }, AlreadyInit},
        // The buffer is looked at before the arguments.
        {"second open, bad time-out", [&] { buffer.open("host", 80, Protocol::TCP, -5); }, AlreadyInit},
    });
}

TEST(NetworkStreamBuffer, StatesAfterOpenAndClose)
{
    networkbuf buffer;
    EXPECT_FALSE(buffer.is_open());
    EXPECT_EQ(ThrownText<xstl::uninitialized>([&] { buffer.close(); }), Uninitialized);

    buffer.open("host", 80, Protocol::TCP, 1000);
    // The connection exists but was never connected.
    EXPECT_FALSE(buffer.is_open());
    // The order of the rows matters: sgetc and sputc need the connection that the last row's close
    // drops, even though that close throws.
    ExpectTexts<network_error>({
        {"sgetc", [&] { buffer.sgetc(); }, NetworkText(ENOTCONN)},
        {"sputc", [&] { buffer.sputc('x'); }, NetworkText(ENOTCONN)},
        {"close right after open", [&] { buffer.close(); }, NetworkText(ENOTCONN)},
    });
    // That close let the connection go all the same.
    ExpectTexts<xstl::uninitialized>({
        {"second close", [&] { buffer.close(); }, Uninitialized},
        {"sgetc", [&] { buffer.sgetc(); }, Uninitialized},
        {"sputc", [&] { buffer.sputc('x'); }, Uninitialized},
    });
    // ...and it can be opened again.
    EXPECT_EQ(buffer.open("host", 80, Protocol::TCP, 1000), &buffer);
}

TEST(NetworkStreamBuffer, TransfersWithoutConnectionThrowUninitialized)
{
    networkbuf buffer;
    char text[4] = {};
    ExpectTexts<xstl::uninitialized>({
        {"sgetc", [&] { buffer.sgetc(); }, Uninitialized},
        {"sbumpc", [&] { buffer.sbumpc(); }, Uninitialized},
        {"sgetn", [&] { buffer.sgetn(text, 4); }, Uninitialized},
        {"sputc", [&] { buffer.sputc('a'); }, Uninitialized},
        {"sputn", [&] { buffer.sputn("abc", 3); }, Uninitialized},
    });
    wnetworkbuf wide;
    // As an int_type 0xFFFF is 65535, not the -1 of eof(), so sputc has a real character to send
    // and must run into the missing connection.
    ExpectTexts<xstl::uninitialized>({
        {"wide sgetc", [&] { wide.sgetc(); }, Uninitialized},
        {"wide sputc", [&] { wide.sputc(0xFFFF); }, Uninitialized},
    });
}

TEST(NetworkStream, ArgumentsAndStates)
{
    // The stream takes the time-out before the port, while the buffer's open() takes the port
    // first. The check fails in the constructor body after the delegated constructor has finished,
    // so the stream's destructor runs and frees its buffer.
    ExpectTexts<std::invalid_argument>({
        {"time-out -2", [] { networkstream("host", Protocol::TCP, -2, 80); }, "timeout"},
        {"protocol 1", [] { networkstream("host", Protocol::Type(1), 100, 80); }, "Protocol"},
    });

    networkstream stream("host", Protocol::TCP, 250, 80);
    EXPECT_FALSE(stream.is_open());
    EXPECT_NE(stream.rdbuf(), nullptr);
    EXPECT_EQ(ThrownText<xstl::already_init>([&] { stream.open("host", Protocol::TCP, 250, 80); }), AlreadyInit);

    // Reading fails with the connection's network error.
    char byte = 0;
    // With no exception mask set, the stream swallows what the buffer throws and records it as
    // badbit alone.
    EXPECT_FALSE(stream.read(&byte, 1));
    EXPECT_TRUE(stream.bad());
    // The state must be cleared before the mask is set: exceptions() throws at once if a masked
    // bit is already on.
    stream.clear();
    stream.exceptions(std::ios::badbit);
    // With badbit in the mask the stream rethrows the buffer's own exception, so the network_error
    // arrives with its text intact.
    EXPECT_EQ(ThrownText<network_error>([&] { stream.read(&byte, 1); }), NetworkText(ENOTCONN));
    stream.clear();
    // close() goes straight to the buffer, so its exceptions reach the caller whatever the
    // stream's state or mask.
    EXPECT_EQ(ThrownText<network_error>([&] { stream.close(); }), NetworkText(ENOTCONN));
    EXPECT_EQ(ThrownText<xstl::uninitialized>([&] { stream.close(); }), Uninitialized);

    // A stream never opened has no connection at all.
    wnetworkstream wide;
    EXPECT_FALSE(wide.is_open());
    wide.exceptions(std::ios::badbit);
    wide_char unit = 0;
    EXPECT_EQ(ThrownText<xstl::uninitialized>([&] { wide.read(&unit, 1); }), Uninitialized);
}

TEST(NetworkServer, ArgumentsAndStates)
{
    networkserver server;
    networkbuf client;
    ExpectTexts<std::invalid_argument>({
        // The client is checked before the server is looked at.
        {"null client", [&] { server.getconnection(nullptr); }, "client"},
        {"connections -2", [&] { server.open("host", Protocol::TCP, -2, 100); }, "connections"},
        {"time-out -2", [&] { server.open("host", Protocol::TCP, 5, -2); }, "timeout"},
        {"both wrong: connections first", [&] { server.open("host", Protocol::TCP, -2, -2); }, "connections"},
        {"protocol 1", [&] { server.open("host", Protocol::Type(1), 5, 100); }, "Protocol"},
    });
    // None of the rejected opens above may have created a server, so each of these calls still
    // finds the object uninitialized.
    ExpectTexts<xstl::uninitialized>({
        {"getconnection", [&] { server.getconnection(&client); }, Uninitialized},
        {"gettimeout", [&] { server.gettimeout(); }, Uninitialized},
        {"settimeout", [&] { server.settimeout(10); }, Uninitialized},
        {"close", [&] { server.close(); }, Uninitialized},
    });
    EXPECT_FALSE(server.is_open());

    // Here -1 is a valid number of connections, just above the rejected -2. Opening sets the
    // server up, with its time-out readable, before it listens.
    EXPECT_EQ(&server.open("host", Protocol::TCP, -1, 750), &server);
    EXPECT_FALSE(server.is_open()); // it does not listen
    EXPECT_EQ(server.gettimeout(), 750);
    server.settimeout(0);
    EXPECT_EQ(server.gettimeout(), 0);
    // settimeout() reports the argument as "Milliseconds", where open() calls it "timeout".
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { server.settimeout(-2); }), "Milliseconds");
    EXPECT_NO_THROW(server.getconnection(&client));
    EXPECT_EQ(ThrownText<xstl::already_init>([&] { server.open("host", Protocol::TCP, 5, 100); }), AlreadyInit);

    // A copy and an assigned object use the same server.
    networkserver copy(server);
    wnetworkserver unrelated;
    networkserver assigned;
    assigned = server;
    // The value 42 is set through the copy and read through the assigned object, which shows one
    // shared server and not copied settings.
    copy.settimeout(42);
    EXPECT_EQ(assigned.gettimeout(), 42);

    // As with the buffer, a close that throws still gives up this object's hold, so the second
    // close finds nothing to close.
    EXPECT_EQ(ThrownText<network_error>([&] { server.close(); }), NetworkText(ENOTCONN));
    EXPECT_EQ(ThrownText<xstl::uninitialized>([&] { server.close(); }), Uninitialized);
    EXPECT_EQ(assigned.gettimeout(), 42); // still held by the others
}

TEST(NetworkStreamBuffer, CopiesShareOneConnection)
{
    auto buffer = std::make_unique<networkbuf>();
    // Opened before it is copied, so that there is a connection to share.
    buffer->open("host", 80, Protocol::TCP, 100);
    networkbuf copy(*buffer);
    networkstream stream(*buffer);
    // Destroys the buffer that made the connection. The users left must get ENOTCONN, not the
    // uninitialized error of a buffer without a connection.
    buffer.reset();
    // The connection lives on with its users: not open, but there.
    EXPECT_EQ(ThrownText<network_error>([&] { copy.sgetc(); }), NetworkText(ENOTCONN));
    EXPECT_EQ(ThrownText<network_error>([&] { stream.close(); }), NetworkText(ENOTCONN));
    EXPECT_EQ(ThrownText<xstl::uninitialized>([&] { stream.close(); }), Uninitialized);
}

// ---- transfer over a loopback connection ----

// Reaches the buffer's connection, to connect it to a test server.
template <class charT, class traits> class ConnectedBuf : public basic_networkbuf<charT, traits> {
public:
    using basic_networkbuf<charT, traits>::ConnectionGet;
};

// A plain server on a port the system picks.
class LoopbackServer : public Plintho::Network::TCP::CServer {
public:
    // Port 0 lets the system choose a free port, so test runs do not compete for a fixed one.
    LoopbackServer() { Open(0, 4); }
    // Asks the socket for the port it was bound to, which is known once the constructor has opened
    // it. The port comes in network byte order and is converted for the caller.
    std::uint16_t PortGet()
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(ConnectionInfoGet()->SocketGet(), reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
};

// Gives the buffer a live connection and returns the server's end of it. The buffer's open() only
// creates the connection, so the connection itself is then opened to the loopback port, and the
// server fetches the peer last. Both ends get a time-out of 30000, so missing data fails a test
// instead of hanging it.
template <class charT, class traits>
xstl::handle<Plintho::Network::TCP::CConnection> Connect(ConnectedBuf<charT, traits>& buffer, LoopbackServer& server)
{
    buffer.open(nullptr, 0, Protocol::TCP, 30000);
    buffer.ConnectionGet()->Open("127.0.0.1", server.PortGet());
    auto peer = server.Get();
    peer->TimeoutSet(30000);
    return peer;
}

// Collects count bytes across as many reads as it takes, since one read may return less than was
// asked for. Read counts in 16 bits, so each request is capped at 65535.
std::vector<unsigned char> ReceiveBytes(const Plintho::Network::TCP::CConnection& peer, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(count - got, 65535));
        const std::uint16_t received = peer.Read(bytes.data() + got, chunk);
        // Zero means that the peer has ended. The result is then cut to what arrived, so that a
        // comparison sees the missing bytes and not zero padding.
        if (received == 0) break;
        got += received;
    }
    bytes.resize(got);
    return bytes;
}

// Sends everything in chunks of at most 65535 and moves on by what each write accepted: of 100000
// bytes, 34465 remain after a full first chunk.
void SendBytes(const Plintho::Network::TCP::CConnection& peer, const std::vector<unsigned char>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - sent, 65535));
        sent += peer.Write(bytes.data() + sent, chunk);
    }
}

TEST(NetworkStreamTransfer, NarrowRoundTrip)
{
    LoopbackServer server;
    ConnectedBuf<char, std::char_traits<char>> buffer;
    auto peer = Connect(buffer, server);
    EXPECT_TRUE(buffer.is_open());

    networkstream stream(buffer);
    EXPECT_TRUE(stream.is_open());
    stream << "T1 " << 215 << '\n';
    stream.write("end", 3);
    // "T1 215" and the line break are 7 bytes and "end" adds 3. Nothing flushes the stream first,
    // so output must reach the peer without a flush.
    const auto written = ReceiveBytes(*peer, 10);
    EXPECT_EQ(std::string(written.begin(), written.end()), "T1 215\nend");

    SendBytes(*peer, {'4', '2', ' ', 'o', 'k', '\n', 'r', 'e', 's', 't'});
    int value = 0;
    std::string word;
    // The number stops at the blank and the word at the line break. After the get() below, the 4
    // bytes of "rest" are still unread and count in the big read.
    stream >> value >> word;
    EXPECT_EQ(value, 42);
    EXPECT_EQ(word, "ok");
    stream.get(); // the line break

    // More than one receive's worth, then the peer's end.
    const std::string big(100000, 'q');
    // Sent from a second thread because 100000 bytes may not fit in the socket buffers: a send on
    // this thread could block before the read starts.
    std::thread sender([&] {
        SendBytes(*peer, std::vector<unsigned char>(big.begin(), big.end()));
        peer->Close();
    });
    // Ten characters more than will arrive, so the read has to run into the peer's end. It stops
    // at 100004 and sets eofbit, which an exact size would not do.
    std::string rest(4 + big.size() + 10, '\0');
    stream.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    sender.join();
    EXPECT_EQ(stream.gcount(), static_cast<std::streamsize>(4 + big.size()));
    EXPECT_TRUE(stream.eof());
    rest.resize(static_cast<std::size_t>(stream.gcount()));
    EXPECT_EQ(rest, "rest" + big);

    stream.clear();
    stream.close();
    EXPECT_FALSE(stream.is_open());
    EXPECT_FALSE(buffer.is_open()); // one connection, closed through the stream
}

TEST(NetworkStreamTransfer, WideUnitsTravelAsTwoBytesEach)
{
    LoopbackServer server;
    ConnectedBuf<wide_char, wide_traits> buffer;
    auto peer = Connect(buffer, server);
    wnetworkstream stream(buffer);

    // 0xFFFF is a character like any other, not end-of-file.
    const std::vector<wide_char> units = {0x0041, 0xFFFF, 0x0000, 0xD800, 0x1234};
    stream.write(units.data(), static_cast<std::streamsize>(units.size()));
    stream.put(0xFFFF);
    EXPECT_TRUE(stream.good());
    // Each unit travels low byte first, so 0x1234 becomes 0x34, 0x12. Five written units and the
    // one from put() make 12 bytes.
    const std::vector<unsigned char> expected = {0x41, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                                                 0x00, 0xD8, 0x34, 0x12, 0xFF, 0xFF};
    EXPECT_EQ(ReceiveBytes(*peer, expected.size()), expected);

    // A unit split between two sends is put together again.
    SendBytes(*peer, {0xFF, 0xFF, 0x34});
    // Takes the first two bytes and leaves 0x34 waiting. The next send's 0x12 completes it to
    // 0x1234, and 0x00, 0xD8 give 0xD800.
    EXPECT_EQ(stream.get(), 0xFFFF);
    SendBytes(*peer, {0x12, 0x00, 0xD8});
    std::vector<wide_char> back(2);
    stream.read(back.data(), 2);
    EXPECT_EQ(back, (std::vector<wide_char>{0x1234, 0xD800}));

    // A dangling half unit at the peer's end is dropped: end-of-file.
    SendBytes(*peer, {0x07});
    peer->Close();
    EXPECT_EQ(stream.get(), wide_traits::eof());
    EXPECT_TRUE(stream.eof());
}

TEST(NetworkStreamTransfer, WideStreamsHaveNoFormatting)
{
    LoopbackServer server;
    ConnectedBuf<wide_char, wide_traits> buffer;
    // Connected first, so that badbit below comes from the missing facets and not from ENOTCONN.
    auto peer = Connect(buffer, server);
    wnetworkstream stream(buffer);
    stream << 5; // no number facets for 16-bit units: fails, never crashes
    EXPECT_TRUE(stream.bad());
}

TEST(NetworkStreamTransfer, ReadTimesOutWithTheBuffersTimeout)
{
    LoopbackServer server;
    ConnectedBuf<char, std::char_traits<char>> buffer;
    // Connect() is not used here because it would set the long time-out of 30000.
    buffer.open(nullptr, 0, Protocol::TCP, 300);
    buffer.ConnectionGet()->Open("127.0.0.1", server.PortGet());
    // The peer is held but sends nothing, so the read finds neither data nor an end and must time
    // out.
    auto peer = server.Get();
    EXPECT_EQ(ThrownText<xstl::timeout>([&] { buffer.sgetc(); }), "connection poll");
}

} // namespace
