/*
 * Checks that a notification leaves its argument in the command and wakes a waiter through the
 * signal, first by direct calls and then through a subject with a worker thread. The signal is
 * declared before the command because the command keeps its address.
 */
#include "tessel/Sync/signal_cmd1.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Plintho/Sync/Signal.h"
#include "tessel/Behavior/unary_subject.h"

namespace {

using Plintho::Sync::ASync;
using Plintho::Sync::CSignal;

TEST(SignalCmd, KeepsTheLatestArgumentAndSetsTheSignal)
{
    CSignal signal;
    tessel::Sync::signal_cmd1<int> command(signal);
    EXPECT_THROW(command.argument(), xstl::bad_object) << "the \"argument\" unavailability becomes bad_object";
    EXPECT_FALSE(ASync::PollObject(signal, 0));

    command(1);
    command(2);
    EXPECT_EQ(command.argument(), 2);
    EXPECT_EQ(command.argument(), 2) << "fetching does not consume";
    // A poll with time-out 0 does not wait. The first one uses up the signal that both calls set,
    // so the second finds it reset.
    EXPECT_TRUE(ASync::PollObject(signal, 0));
    EXPECT_FALSE(ASync::PollObject(signal, 0)) << "self-resetting: two calls, one wake-up";
}

struct Device {
    std::string name;
};

// The device engine's use: a worker thread waits on the signal and learns
// which device notified "update" from another thread.
TEST(SignalCmd, ReferencePayloadReachesTheWaitingThread)
{
    CSignal signal;
    tessel::Sync::signal_cmd1<Device&> command(signal);
    tessel::Behavior::unary_subject<Device&, std::string> subject;
    subject.publish("update");
    subject.attach("update", &command);

    Device first{"first"};
    Device second{"second"};
    Device* seen = nullptr;
    std::thread worker([&] {
        // Keeps the address of the referenced object. The main thread reads it after join(), so it
        // needs no lock.
        if (ASync::PollObject(signal, 60000)) seen = &command.argument();
    });
    subject.notify("update", first);
    worker.join();
    EXPECT_EQ(seen, &first) << "the object itself, not a copy";

    subject.notify("update", second);
    EXPECT_EQ(&command.argument(), &second);
    subject.detach("update", &command);
}

} // namespace
