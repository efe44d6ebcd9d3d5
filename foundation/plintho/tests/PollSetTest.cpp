// One wait over a listening server, connections and the wake-up, on loopback.
#include "Plintho/Network/CPollSet.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Network/CConnection.h"
#include "Plintho/Network/CServer.h"

namespace {

using Plintho::Network::CPollSet;
using Plintho::Network::Mode::NonBlocking;
using Plintho::Network::TCP::CConnection;
using Plintho::Network::TCP::CServer;
namespace State = Plintho::Network::State;

// Milliseconds for waits that are expected to succeed. They return as soon as something is ready,
// so the length costs time only when a test fails.
constexpr std::int32_t Generous = 30000;

TEST(PollSet, WakeFromAnotherThreadEndsAWaitWithoutLimitOnce)
{
    CServer server(0, 5);
    CPollSet set;
    // No client ever connects to this server, so only the wake-up can end the endless wait below,
    // and the server's states stay 0.
    set.Add(server, State::Accept);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        set.Wake();
        set.Wake();
    });
    EXPECT_TRUE(set.Wait(-1));
    waker.join();
    EXPECT_TRUE(set.WokenGet());
    EXPECT_EQ(set.StatesGet(0), 0);
    set.Wait(0); // the second wake, when it came after the wait read the first
    EXPECT_FALSE(set.Wait(0)) << "a wake-up is consumed by the wait that sees it";
    EXPECT_FALSE(set.WokenGet());

    set.Wake(); // before the wait: not lost
    EXPECT_TRUE(set.Wait(0));
    EXPECT_TRUE(set.WokenGet());
}

TEST(PollSet, ReportsEachObjectsStatesNarrowedToWhatItAsks)
{
    CServer server(0, 5);
    ASSERT_NE(server.PortGet(), 0);
    CPollSet set;

    set.Add(server, State::Accept);
    EXPECT_FALSE(set.Wait(50)) << "nothing waits to be accepted";

    CConnection client("127.0.0.1", server.PortGet());
    // Clear starts the numbering over, so the server added next is entry 0 again. Each later step
    // refills the set in the same way.
    set.Clear();
    set.Add(server, State::Accept);
    ASSERT_TRUE(set.Wait(Generous));
    EXPECT_EQ(set.StatesGet(0), State::Accept);
    EXPECT_FALSE(set.WokenGet());

    auto accepted = server.Get();
    accepted->ModeSet(NonBlocking);
    set.Clear();
    // Add returns the index under which StatesGet later reports this object, which matters once a
    // set holds more than one.
    const std::size_t reading = set.Add(*accepted, State::Read);
    const std::size_t writing = set.Add(client, State::Write);
    ASSERT_TRUE(set.Wait(Generous));
    EXPECT_EQ(set.StatesGet(reading), 0) << "nothing was sent";
    EXPECT_EQ(set.StatesGet(writing), State::Write) << "a connection that can send is ready at once";

    ASSERT_EQ(client.Write("ab", 2), 2);
    set.Clear();
    set.Add(*accepted, State::Read);
    ASSERT_TRUE(set.Wait(Generous));
    EXPECT_EQ(set.StatesGet(0), State::Read);

    // The peer's close is told with the data still waiting, asked or not.
    client.Close();
    // The two bytes "ab" were never read, so the connection has data and a close pending together.
    // Only Write is asked for, so Close has to come unasked while Read must be left out. The
    // states are masked because Write may be set as well.
    set.Clear();
    set.Add(*accepted, State::Write);
    ASSERT_TRUE(set.Wait(Generous));
    EXPECT_TRUE(set.StatesGet(0) & State::Close);
    EXPECT_FALSE(set.StatesGet(0) & State::Read);
}

TEST(PollSet, Errors)
{
    CPollSet set;
    CConnection unopened;
    // The refused object leaves no entry behind: the wait below runs on an empty set, and
    // StatesGet(0) is out of range.
    EXPECT_THROW(set.Add(unopened, State::Read), Plintho::Network::Win32::network_error);
    EXPECT_THROW(set.Wait(-2), std::invalid_argument);
    EXPECT_FALSE(set.Wait(10)) << "an empty set only waits for the wake-up";
    CServer notListening;
    EXPECT_EQ(notListening.PortGet(), 0);
    EXPECT_THROW(set.StatesGet(0), std::out_of_range);
}

} // namespace
