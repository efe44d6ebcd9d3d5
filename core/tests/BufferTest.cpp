// The reading buffer on its own: the schedule of readings, what they hold,
// and the manager thread's life and failures.
#include "buffer/Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "qvtest/InputTestSupport.h"
#include "Plintho/Debug.h"
#include "io/Aspects.h"
#include "qvtest/ThrownText.h"
#include "xstl/exceptions.h"

namespace {

using namespace InputTest;
using Orvik::Buffer::CBuffer;
using Plintho::System::Time::CRelativeTime;
using qvtest::ThrownText;

constexpr auto Patience = std::chrono::seconds(60);

/// Pops every reading on the manager thread; may fail on purpose.
class CReadings : public xstl::unary_cmd<void, CBuffer&> {
public:
    void operator()(CBuffer& buffer) override
    {
        std::unique_lock lock(_mutex);
        ++_notifications;
        _changed.notify_all();
        if (failures > 0) {
            --failures;
            throw std::runtime_error("observer failed");
        }
        std::size_t popped = 0;
        for (; !buffer.EOB(); ++popped)
            _readings.push_back(buffer.Pop());
        mostAtOnce = std::max(mostAtOnce, popped);
        _changed.notify_all();
    }
    /// Waits for `count` readings, then hands them over.
    std::vector<CBuffer::Reading> WaitFor(std::size_t count)
    {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, Patience, [&] { return _readings.size() >= count; });
        return _readings;
    }
    void Clear()
    {
        std::lock_guard lock(_mutex);
        _readings.clear();
    }
    int failures = 0;           // set before attaching
    std::size_t mostAtOnce = 0; // read after detaching

private:
    std::mutex _mutex; // guards _readings, _notifications and failures
    std::condition_variable _changed;
    std::vector<CBuffer::Reading> _readings;
    int _notifications = 0;
};

unsigned short IdOf(const Orvik::IO::AIO& point)
{
    return static_cast<const tessel::Property::id<Orvik::IO::AIO, unsigned short>&>(point).get();
}

TEST(Buffer, ReadingsHoldTheLatestSnapshotOfWatchedPointsThatHaveAValue)
{
    CReadings readings;
    const xstl::handle<AInput> fed = Probe(3, 20.0);
    const xstl::handle<AInput> quiet(new Orvik::Input::Implementation::CSolidState(4, 1, CCalibration(), Identity(),
                                                                                   1.0, xstl::handle<AInput>(), true));
    CBuffer buffer(CRelativeTime(0));
    EXPECT_TRUE(buffer.EOB());
    EXPECT_EQ(ThrownText<xstl::unavailable>([&] { buffer.Pop(); }), "Reading");
    buffer.attach(Orvik::IO::Aspect::Update, &readings);
    buffer.Watch(fed);
    buffer.Watch(quiet);
    buffer.Watch(fed); // watched once

    // An empty map with the zero time until a point stores a value.
    auto taken = readings.WaitFor(1);
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken[0].mementos.empty());
    EXPECT_EQ(taken[0].time, Plintho::System::Time::CTime());

    // Two values between ticks: the later one, with its time.
    Feed(*fed, Orvik::Unit::Kelvin, 300.0, 1);
    Feed(*fed, Orvik::Unit::Kelvin, 310.0, 2);
    readings.Clear();
    taken = readings.WaitFor(2);
    ASSERT_GE(taken.size(), 2u);
    for (const auto& reading : taken) {
        ASSERT_EQ(reading.mementos.size(), 1u) << "the quiet point has no value";
        EXPECT_EQ(fed->Get(reading.mementos.at(3), Orvik::Unit::Kelvin).first, 310.0);
        EXPECT_EQ(reading.time, At(2));
    }

    buffer.Remove(fed);
    readings.Clear();
    taken = readings.WaitFor(1);
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken.back().mementos.empty());
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { buffer.Remove(fed); }), "observer");
    buffer.detach(Orvik::IO::Aspect::Update, &readings);
    EXPECT_EQ(IdOf(*quiet), 4);
}

TEST(Buffer, AFailingObserverIsReportedAndTheManagerServesOn)
{
    Plintho::Debug::Capture debug;
    CReadings readings;
    readings.failures = 2;
    {
        CBuffer buffer(CRelativeTime(0));
        buffer.attach(Orvik::IO::Aspect::Update, &readings);
        EXPECT_FALSE(readings.WaitFor(2).empty()) << "readings after the failures";
        buffer.detach(Orvik::IO::Aspect::Update, &readings);
    }
    const std::string text = debug.Text();
    EXPECT_NE(text.find("update observer failed in _CManager::_ManageThread(): observer failed"), std::string::npos);
    // The last buffer ended the manager; a new buffer starts another one.
    EXPECT_NE(text.find("[CORE] *** Exiting thread _CManager::_CManageThread ()."), std::string::npos);
    debug.Clear();
    CReadings more;
    CBuffer again(CRelativeTime(0));
    again.attach(Orvik::IO::Aspect::Update, &more);
    EXPECT_FALSE(more.WaitFor(1).empty());
    again.detach(Orvik::IO::Aspect::Update, &more);
    EXPECT_NE(debug.Text().find("Starting thread _CManager::_CManageThread ()."), std::string::npos);
}

/// Takes its time in its first notification, as a log writing its database
/// may: it waits there until the test lets it go (20 s at most) and tells
/// whether it was let go.
class CSlowObserver : public xstl::unary_cmd<void, CBuffer&> {
public:
    void operator()(CBuffer&) override
    {
        std::unique_lock lock(_mutex);
        if (_entered) return;
        _entered = true;
        _changed.notify_all();
        _released = _changed.wait_for(lock, std::chrono::seconds(20), [&] { return _go; });
    }
    bool WaitInside()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [&] { return _entered; });
    }
    void Go()
    {
        {
            std::lock_guard lock(_mutex);
            _go = true;
        }
        _changed.notify_all();
    }
    bool Released() const
    {
        std::lock_guard lock(_mutex);
        return _released;
    }

private:
    mutable std::mutex _mutex; // guards the flags
    std::condition_variable _changed;
    bool _entered = false;
    bool _go = false;
    bool _released = false;
};

// The observers of "update" run outside the manager's process-wide lock:
// while one takes its time, buffers are made and destroyed elsewhere.
TEST(Buffer, ASlowObserverHoldsUpNoOtherBuffer)
{
    CSlowObserver slow;
    CBuffer buffer(CRelativeTime(0));
    buffer.attach(Orvik::IO::Aspect::Update, &slow);
    ASSERT_TRUE(slow.WaitInside());
    {
        CBuffer other(CRelativeTime(0));
    }
    slow.Go();
    buffer.detach(Orvik::IO::Aspect::Update, &slow);
    EXPECT_TRUE(slow.Released()) << "another buffer waited for the observer";
}

TEST(Buffer, ALateBufferCatchesUpOneReadingPerTick)
{
    CReadings readings;
    CBuffer buffer(CRelativeTime(0, 0, 0, 1));
    buffer.attach(Orvik::IO::Aspect::Update, &readings);
    // The first reading is due a second after construction: a shorter
    // interval from then on leaves about five readings to catch up, queued
    // one per tick rather than all at once.
    buffer.IntervalSet(CRelativeTime(0, 0, 0, 0, 100));
    EXPECT_EQ(buffer.IntervalGet(), CRelativeTime(0, 0, 0, 0, 100));
    const auto taken = readings.WaitFor(4);
    EXPECT_GE(taken.size(), 4u);
    buffer.detach(Orvik::IO::Aspect::Update, &readings);
    EXPECT_EQ(readings.mostAtOnce, 1u);
}

} // namespace
