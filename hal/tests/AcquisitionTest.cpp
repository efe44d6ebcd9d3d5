// The input frame: channel tables, the acquisition thread's order, the lock
// while observers run, failures and the question wait.
#include <gtest/gtest.h>

#include "qvtest/ThrownText.h"
#include "qvtest/StatusLines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "HAL/Config.h"
#include "HAL/Implementation/AnalogInput.h"
#include "HAL/RecordingHost.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "xstl/exceptions.h"

namespace {

using qvtest::ThrownText;

using namespace Orvik::HAL;
using Implementation::ChannelKey;
using Implementation::Channels;
using Implementation::ChannelValues;
namespace Unit = Orvik::Unit;

// Bounds waits that normally end far sooner, so a slow machine does not fail a test.
constexpr auto Generous = std::chrono::seconds(30);

// An analog device that records what the frame asks of it; it scans every
// sub-channel, as a serial instrument does.
class CTestInput : public Implementation::AAnalogInput {
public:
    CTestInput() : AAnalogInput(IID::SerialInstrument, {Unit::Millivolts, Unit::Volts}) {}
    // Stops the thread while this class is still whole. The thread calls the overrides and uses
    // the hooks and _mutex, all of which are gone by the time the base destructor runs.
    ~CTestInput() override { _Stop(); }

    void EditSettings() override {}
    const std::string& GetSettingsFile() override { return _path; }
    double GetScanInterval() override { return scanInterval; }

    // Returns a copy, so a test can search it while the acquisition thread goes on recording.
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(_mutex);
        return _calls;
    }
    bool WaitForCalls(std::size_t count)
    {
        std::unique_lock lock(_mutex);
        // Counts calls since construction, not since this wait began, so a test that wants new
        // calls adds the earlier count. Returns false on timeout.
        return _changed.wait_for(lock, Generous, [&] { return _calls.size() >= count; });
    }

    // Both hooks run on the acquisition thread, so a test that sets one does so before Configure
    // or after the thread has ended.
    std::function<void()> onAcquire;
    std::function<void()> onRecalculate;
    // Atomic because a test changes it while the acquisition thread is running.
    std::atomic<double> scanInterval{-1.0};
    std::vector<char> applied;
    ChannelValues appliedValues;
    ChannelValues appliedSecondValues;

    using AInput::_QuestionAsk;
    using AInput::_ReconfigureFailed;
    using AInput::_ReconfigureRequest;
    using AInput::_StopWait;
    const Plintho::Sync::CMutex& LockGet() const { return _Lock; }
    void Store(ChannelKey key, double value)
    {
        // Stamped with the current time, which is how a test tells a stored value from one never
        // read.
        Plintho::System::Time::CTime now(true);
        _ValueStore(key, value, now);
    }

protected:
    void _ConfigRecalculate(const Channels&) override
    {
        Record("recalculate");
        if (onRecalculate) onRecalculate();
    }
    void _ScannedAcquire() override
    {
        // Recorded before the hook runs, so a hook that throws or blocks still leaves its call in
        // the list.
        Record("acquire");
        if (onAcquire) onAcquire();
    }
    void _PolledAcquire(const Channels&) override { Record("polled"); }
    void _SerialAcquire(char) override {}
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                        const ChannelValues& secondValues) override
    {
        applied = parameters;
        appliedValues = values;
        appliedSecondValues = secondValues;
    }
    void _SettingsApply(const std::vector<char>&, const ChannelValues&) override {}
    // Replaces the contents, and differs from the image in Block(), so a test can tell an export
    // from what was there before.
    void _SettingsExport(std::vector<char>& parameters) override { parameters.assign({'p', 'q'}); }
    double _UnitConvert(Unit::Type units, double value) override
    {
        // Stored values are millivolts, so 1500 reads as 1.5 in volts.
        if (units == Unit::Millivolts) return value;
        if (units == Unit::Volts) return value / 1000.0;
        throw std::invalid_argument("Unit");
    }

private:
    void Record(const std::string& call)
    {
        {
            std::lock_guard lock(_mutex);
            _calls.push_back(call);
        }
        // Notified after the mutex is released, so the woken thread does not have to wait for it
        // again.
        _changed.notify_all();
    }

    std::string _path;
    mutable std::mutex _mutex; // guards _calls
    std::condition_variable _changed;
    std::vector<std::string> _calls;
};

// The index is the channel id and the first two numbers are its position: id 3 sits at {2, 1}. Its
// 0.5 is the only non-zero value, which makes it easy to follow into _SettingsApply.
Config::CManager Block()
{
    Config::CManager block(12);
    block.analogInputs[3] = {2, 1, 0.5, 0.0};
    block.analogInputs[5] = {2, 4, 0.0, 0.0};
    block.digitalInputs[7] = {6, 0, 0.0, 0.0};
    block.parameters = {'x', 'y', 'z'};
    return block;
}

// Calls a function on each notification of an aspect.
template <class A> class CObserver : public xstl::unary_cmd<void, A> {
public:
    explicit CObserver(std::function<void(A)> call) : _call(std::move(call)) {}
    void operator()(A argument) override { _call(argument); }

private:
    std::function<void(A)> _call;
};

} // namespace

TEST(Acquisition, NewDeviceHasNoIdentityYet)
{
    CTestInput device;
    EXPECT_EQ(device.IdProperty::get(), 0);
    EXPECT_EQ(device.AliasProperty::get(), "");
    EXPECT_EQ(device.GetScanInterval(), -1.0);
    EXPECT_TRUE(device.EnumerateChannels(false).empty());
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { device.GetProperty("Connection"); }), "Type");
}

TEST(Acquisition, ConfigureTakesIdAliasAndChannels)
{
    CTestInput device;
    std::vector<std::string> aspects;
    // One observer serves both aspects and notes alias and id together, so each entry shows the
    // state at that notification as well as the order.
    CObserver<Device::IDevice&> identity([&](Device::IDevice& d) {
        aspects.push_back(d.AliasProperty::get() + "/" + std::to_string(d.IdProperty::get()));
    });
    device.attach(Device::Aspect::Alias, &identity);
    device.attach(Device::Aspect::Id, &identity);

    Plintho::Debug::Capture debug;
    device.Configure(Block());
    // Alias first (the id still old), then the id.
    EXPECT_EQ(aspects, (std::vector<std::string>{"Hardware 12/0", "Hardware 12/12"}));
    EXPECT_EQ(device.EnumerateChannels(false), (std::vector<unsigned short>{3, 5, 7}));
    // Channel 5 leaves the active list but stays configured, and an id that was never configured
    // is refused.
    device.SetChannelActive(5, false, false);
    EXPECT_EQ(device.EnumerateChannels(true), (std::vector<unsigned short>{3, 7}));
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { device.SetChannelActive(9, false, true); }), "ID");
    EXPECT_EQ(device.applied, (std::vector<char>{'x', 'y', 'z'}));
    // The values arrive keyed by position, not by id: id 3 is looked up as {2, 1}.
    EXPECT_EQ(device.appliedValues.at({2, 1}), 0.5);
    EXPECT_TRUE(device.appliedSecondValues.empty());
    const auto lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2, 1 at 0.5"), lines.end());

    device.detach(Device::Aspect::Alias, &identity);
    device.detach(Device::Aspect::Id, &identity);
}

TEST(Acquisition, TwoIdsOnOnePositionShareTheActiveFlag)
{
    CTestInput device;
    Config::CManager block(1);
    // Ids 1 and 2 share position {0, 0}, so switching off id 1 leaves no active channel at all.
    block.analogInputs[1] = {0, 0, 0.0, 0.0};
    block.analogInputs[2] = {0, 0, 0.0, 0.0};
    device.Configure(block);
    device.SetChannelActive(1, false, false);
    EXPECT_TRUE(device.EnumerateChannels(true).empty());
}

TEST(Acquisition, ValueBeforeTheFirstScanAndUnits)
{
    CTestInput device;
    device.Configure(Block());
    // Starts at a value the test does not expect, so the 0.0 below must have been written by
    // GetValue. The time likewise starts as the current one and must come back with year 0.
    double value = -1.0;
    Plintho::System::Time::CTime time(true);
    device.GetValue(3, Unit::Volts, value, time);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(time.year, 0);
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { device.GetValue(42, Unit::Volts, value, time); }), "ID");
    EXPECT_THROW(device.GetValue(3, Unit::Kelvin, value, time), xstl::bad_object);
    EXPECT_THROW(device.GetValue(7, Unit::Volts, value, time), xstl::bad_object); // digital: no reading
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { device.GetState(3); }), "ID");

    // The thread is already running, but this device's acquire stores nothing, so the value put in
    // here stays until it is read.
    device.Store({2, 1}, 1500.0);
    device.Store({9, 9}, 1.0); // not configured: ignored
    device.GetValue(3, Unit::Volts, value, time);
    EXPECT_EQ(value, 1.5);
    EXPECT_NE(time.year, 0);
}

TEST(Acquisition, ReconfigureRunsBeforeThePassAndUpdateFollowsEveryPass)
{
    std::atomic<int> updates{0};
    CObserver<Device::IDevice&> update([&](Device::IDevice&) { ++updates; });
    CTestInput device;
    device.attach(Device::Aspect::Update, &update);
    device.Configure(Block());
    // Three calls cover the first reconfiguration, its pass and the start of another, so at least
    // one pass has been completed by then.
    ASSERT_TRUE(device.WaitForCalls(3));
    auto calls = device.Calls();
    EXPECT_EQ(calls[0], "recalculate");
    EXPECT_EQ(calls[1], "acquire");

    const std::size_t before = device.Calls().size();
    device._ReconfigureRequest();
    // Four more calls leave room for a pass that slips in before the request is seen, then the
    // recalculation and the pass after it, so the element after the match exists.
    ASSERT_TRUE(device.WaitForCalls(before + 4));
    calls = device.Calls();
    auto again = std::find(calls.begin() + static_cast<long>(before), calls.end(), "recalculate");
    ASSERT_NE(again, calls.end());
    EXPECT_EQ(*(again + 1), "acquire");
    EXPECT_GT(updates.load(), 0);
}

TEST(Acquisition, UpdateObserversRunWithoutTheDeviceLock)
{
    std::promise<bool> readFromElsewhere;
    std::atomic<bool> once{false};
    CObserver<Device::IDevice&> update([&](Device::IDevice& d) {
        // Updates come after each pass, but a promise can be set only once.
        if (once.exchange(true)) return;
        // Another thread can take the device lock while this observer runs.
        auto other = std::async(std::launch::async, [&d] {
            double value;
            Plintho::System::Time::CTime time;
            dynamic_cast<Device::IInput&>(d).GetValue(3, Unit::Millivolts, value, time);
            return true;
        });
        // A bounded wait reports false if the lock is held, rather than hanging here.
        readFromElsewhere.set_value(other.wait_for(Generous) == std::future_status::ready);
    });
    CTestInput device;
    device.attach(Device::Aspect::Update, &update);
    device.Configure(Block());
    auto result = readFromElsewhere.get_future();
    ASSERT_EQ(result.wait_for(Generous), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

TEST(Acquisition, ConfigureWhileAcquiringChangesNothing)
{
    CTestInput device;
    device.Configure(Block());
    device.Store({2, 1}, 7.0);
    // Removes the trace of the first Configure, so a second image being applied would show.
    device.applied.clear();

    // Differs in device id, channel list and image, so a refusal that came too late would show in
    // one of the checks below.
    Config::CManager other(99);
    other.analogInputs[3] = {2, 1, 0.0, 0.0};
    other.analogInputs[8] = {3, 3, 0.0, 0.0};
    EXPECT_THROW(device.Configure(other), xstl::bad_object);

    double value = 0.0;
    Plintho::System::Time::CTime time;
    device.GetValue(3, Unit::Millivolts, value, time);
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(device.applied.empty());
    EXPECT_EQ(device.IdProperty::get(), 12);
    EXPECT_EQ(device.EnumerateChannels(false), (std::vector<unsigned short>{3, 5, 7}));
}

TEST(Acquisition, ExportReplacesTheImage)
{
    CTestInput device;
    Config::CManager block = Block();
    // Exported twice into a block that already holds x, y, z: appending would leave those or give
    // p, q, p, q.
    device.ExportSettings(block);
    device.ExportSettings(block);
    EXPECT_EQ(block.parameters, (std::vector<char>{'p', 'q'}));
}

TEST(Acquisition, DebugLinesInOrder)
{
    Plintho::Debug::Capture debug;
    {
        // The inner block destroys the device while the capture is still active, so the shutdown
        // and destructor lines are caught too.
        CTestInput device;
        device.Configure(Block());
        // Makes sure the thread has started before the device goes away.
        ASSERT_TRUE(device.WaitForCalls(2));
    }
    std::vector<std::string> frame;
    // Other debug output, such as the channel table, is left out so that only the order of these
    // lines counts.
    for (const auto& line : debug.Lines())
        if (line.find("_AcquireThread") != std::string::npos || line.find("destructed") != std::string::npos)
            frame.push_back(line);
    EXPECT_EQ(frame, (std::vector<std::string>{"\t*** Starting HAL::AInput::_AcquireThread ().",
                                               "*** Shutting down HAL::AInput::_AcquireThread ().",
                                               "HAL device destructed."}));
}

TEST(Acquisition, StatusSaidBeforeAnyoneListensIsHeardByTheFirstListener)
{
    CTestInput device;
    device.StatusUpdate("Signing on...\r\n");
    device.StatusUpdate("failed!\r\n");
    qvtest::CStatusLines first;
    qvtest::CStatusLines second;
    // The first attach receives the whole backlog in order and empties it, so the second observer
    // gets nothing from before.
    device.attach(Device::Aspect::Status, &first);
    device.attach(Device::Aspect::Status, &second);
    EXPECT_EQ(first.Lines(), (std::vector<std::string>{"Signing on...\r\n", "failed!\r\n"}));
    EXPECT_TRUE(second.Lines().empty());
    // With observers attached, a line goes to each of them once and is not kept.
    device.StatusUpdate("later\r\n");
    EXPECT_EQ(first.Count("later"), 1u);
    EXPECT_EQ(second.Count("later"), 1u);
    device.detach(Device::Aspect::Status, &first);
    device.detach(Device::Aspect::Status, &second);

    // Unheard again, and bounded: what is not kept is counted.
    for (std::size_t i = 0; i < Device::IDevice::UnheardKept + 3; ++i)
        device.StatusUpdate("line " + std::to_string(i) + "\r\n");
    qvtest::CStatusLines third;
    device.attach(Device::Aspect::Status, &third);
    const std::vector<std::string> lines = third.Lines();
    // The earliest lines are kept and the last three are dropped; one extra line reports their
    // number.
    ASSERT_EQ(lines.size(), Device::IDevice::UnheardKept + 1);
    EXPECT_EQ(lines.front(), "line 0\r\n");
    EXPECT_EQ(lines.back(), "(3 further status lines were said before anyone listened.)\r\n");
    device.detach(Device::Aspect::Status, &third);
}

TEST(Acquisition, AnExceptionEndsTheThreadAndTellsTheUser)
{
    Plintho::Debug::Capture debug;
    std::vector<std::string> status;
    // The observer runs on the acquisition thread while this thread waits, so status needs its own
    // lock.
    std::mutex statusMutex;
    std::condition_variable statusChanged;
    CObserver<const std::string&> statusObserver([&](const std::string& text) {
        std::lock_guard lock(statusMutex);
        status.push_back(text);
        statusChanged.notify_all();
    });
    CTestInput device;
    device.attach(Device::Aspect::Status, &statusObserver);
    device.onAcquire = [] { throw std::runtime_error("converter gone"); };
    device.Configure(Block());
    {
        std::unique_lock lock(statusMutex);
        ASSERT_TRUE(statusChanged.wait_for(lock, Generous, [&] { return !status.empty(); }));
    }
    // The hook would throw on each pass, so a single line shows that no pass followed the first
    // failure.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_NE(status[0].find("converter gone"), std::string::npos);
    EXPECT_EQ(status[0].substr(status[0].size() - 2), "\r\n");

    const std::string text = debug.Text();
    const auto exception = text.find("Exception in AInput::_AcquireThread ():\n\tconverter gone\n");
    const auto shutdown = text.find("\t*** Shutting down HAL::AInput::_AcquireThread ().\n");
    ASSERT_NE(exception, std::string::npos);
    // The cause is logged ahead of the shutdown line.
    EXPECT_LT(exception, shutdown);

    // The thread has ended: the device may be configured again.
    for (int i = 0; i < 3000; ++i) {
        // The status line is said before the thread is quite gone, so Configure may still be
        // refused with bad_object. The loop allows 3000 tries of 10 ms, about 30 seconds.
        try {
            // Cleared before configuring, or the new thread would fail on its first pass as well.
            device.onAcquire = nullptr;
            device.Configure(Block());
            break;
        } catch (const xstl::bad_object&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const std::size_t before = device.Calls().size();
    // Two further calls, a recalculation and a pass, show that a new thread is at work.
    EXPECT_TRUE(device.WaitForCalls(before + 2));
}

TEST(Acquisition, InvalidArgumentInAPassBecomesBadObject)
{
    Plintho::Debug::Capture debug;
    {
        // Destroying the device ends the thread, so its last lines are in the capture before the
        // text is searched.
        CTestInput device;
        std::promise<void> thrown;
        std::atomic<bool> once{false};
        device.onAcquire = [&] {
            if (!once.exchange(true)) thrown.set_value();
            throw std::invalid_argument("Unit");
        };
        device.Configure(Block());
        thrown.get_future().wait();
    }
    // The original text "Unit" is gone: the frame reports the general message of bad_object
    // instead.
    EXPECT_NE(debug.Text().find("Exception in AInput::_AcquireThread ():\n\tbad object.\n"), std::string::npos);
}

TEST(Acquisition, StopWakesALongWaitAndTheLoopStillSeesIt)
{
    auto device = std::make_unique<CTestInput>();
    std::promise<bool> woke;
    std::atomic<bool> once{false};
    // The hook uses this pointer because reset() empties the unique_ptr before it runs the
    // destructor, while the hook may still be waiting inside the device.
    CTestInput* raw = device.get();
    device->onAcquire = [&, raw] {
        if (once.exchange(true)) return;
        // 4000000 ms is more than an hour, so only the stop can end this wait within the test. It
        // then returns true, which is checked at the end.
        woke.set_value(raw->_StopWait(4000000));
    };
    device->Configure(Block());
    // The second call is the pass, recorded just before its hook, so the thread is in the long
    // wait or about to enter it.
    ASSERT_TRUE(device->WaitForCalls(2));
    // The destructor stops the device; the thread must not sleep on.
    auto stopped = std::async(std::launch::async, [&] { device.reset(); });
    ASSERT_EQ(stopped.wait_for(Generous), std::future_status::ready);
    EXPECT_TRUE(woke.get_future().get());
}

TEST(Acquisition, QuestionLetsGoOfEveryLevelOfTheDeviceLock)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    // Questions stay open until the test answers them, which gives it time to use the device
    // meanwhile.
    host->QuestionsHold();

    CTestInput device;
    std::promise<Host::Answer> answered;
    std::atomic<bool> once{false};
    device.onRecalculate = [&] {
        if (once.exchange(true)) return;
        // Two nested locks on purpose: letting go of only one level would still shut out the other
        // threads.
        Plintho::Sync::CLock outer(device.LockGet(), -1);
        Plintho::Sync::CLock inner(device.LockGet(), -1);
        answered.set_value(device._QuestionAsk({"Could not connect to hardware", "", Host::Buttons::AbortRetryIgnore,
                                                Host::Icon::Warning, Host::Answer::Retry}));
        // Both levels are held again: another thread cannot take the lock.
        auto other = std::async(std::launch::async, [&] { return device.LockGet().Poll(0); });
        EXPECT_FALSE(other.get());
    };
    device.Configure(Block());
    ASSERT_TRUE(host->QuestionWaitOpen(30000));
    // The user-interface thread can use the device while the question is open.
    EXPECT_EQ(device.EnumerateChannels(false).size(), 3u);
    // Ignore is not the question's default of Retry, so the result can only have come from this
    // answer.
    host->QuestionAnswer(Host::Answer::Ignore);
    EXPECT_EQ(answered.get_future().get(), Host::Answer::Ignore);
}

TEST(Acquisition, StopEndsAnOpenQuestion)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    host->QuestionsHold();
    // Declared outside the block, so the answer can still be read after the device has been
    // destroyed.
    std::promise<Host::Answer> answered;
    {
        CTestInput device;
        std::atomic<bool> once{false};
        device.onRecalculate = [&] {
            if (once.exchange(true)) return;
            // The question is asked with the lock held, so a stop has to get through although the
            // asking thread owned it.
            Plintho::Sync::CLock lock(device.LockGet(), -1);
            answered.set_value(device._QuestionAsk({"?", "", Host::Buttons::AbortRetryIgnore}));
        };
        device.Configure(Block());
        ASSERT_TRUE(host->QuestionWaitOpen(30000));
    } // the destructor stops the device
    // None is the answer nobody gave; _SignOnRetry treats it the same way, as a stop.
    EXPECT_EQ(answered.get_future().get(), Host::Answer::None);
}

// A reconfiguration that keeps failing must not spin: the frame retries it a
// second apart (or a scan interval, when longer), says it once on "status",
// runs no pass meanwhile, and still stops at once.
TEST(Acquisition, FailedReconfigurationIsRetriedPacedAndSaidOnce)
{
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> attempts; // guarded by mutex
    std::vector<std::string> status;         // guarded by mutex
    CObserver<const std::string&> statusObserver([&](const std::string& text) {
        std::lock_guard lock(mutex);
        status.push_back(text);
        changed.notify_all();
    });
    // Returns a copy even on timeout, so the caller's comparison then shows what did arrive.
    const auto statusLines = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, Generous, [&] { return status.size() >= count; });
        return status;
    };
    std::atomic<bool> failing{true};
    auto device = std::make_unique<CTestInput>();
    CTestInput* raw = device.get();
    device->attach(Device::Aspect::Status, &statusObserver);
    device->onRecalculate = [&, raw] {
        // Returns after noting the failure, so failed attempts are timed below as well.
        if (failing) raw->_ReconfigureFailed("nothing to scan.\r\n");
        std::lock_guard lock(mutex);
        attempts.push_back(Clock::now());
        changed.notify_all();
    };
    device->Configure(Block());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, Generous, [&] { return attempts.size() >= 3; }));
        // The scan interval is -1 here, so the one-second pace applies; 950 ms leaves a little
        // slack for timer and clock.
        for (std::size_t i = 1; i < attempts.size(); ++i)
            EXPECT_GE(attempts[i] - attempts[i - 1], std::chrono::milliseconds(950)) << i;
    }
    // Three attempts have failed by now, yet there is one line. The frame adds the prefix to the
    // text given by the device.
    EXPECT_EQ(statusLines(1), std::vector<std::string>{"\tConfiguration error: nothing to scan.\r\n"});
    const auto count = [&](const char* call) {
        const auto calls = device->Calls();
        return std::count(calls.begin(), calls.end(), call);
    };
    EXPECT_EQ(count("acquire"), 0) << "no pass while it fails";

    // A request does not wait for the retry; once it succeeds the passes run,
    // and the next failure is said again.
    device->scanInterval = 4000000.0;
    // Cleared before the request, so the attempt it triggers succeeds.
    failing = false;
    device->_ReconfigureRequest();
    for (int i = 0; i < 3000 && count("acquire") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(count("acquire"), 0);
    failing = true;
    // Recalculations come only from requests or retries, so this count stays put until the next
    // line even though passes are running.
    const auto before = count("recalculate");
    device->_ReconfigureRequest();
    // The success in between makes the same failure news again, hence the second line.
    EXPECT_EQ(statusLines(2).size(), 2u);

    // The retry now waits for the long scan interval, not a second; a stop
    // ends that wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // After 1500 ms a one-second retry would already have raised the count to before + 2.
    EXPECT_EQ(count("recalculate"), before + 1);
    // No pass has followed the failed recalculation.
    EXPECT_EQ(device->Calls().back(), "recalculate");
    device->detach(Device::Aspect::Status, &statusObserver);
    // The thread is now in a wait of over an hour, so a prompt return proves that the stop ended
    // it.
    auto stopped = std::async(std::launch::async, [&] { device.reset(); });
    EXPECT_EQ(stopped.wait_for(Generous), std::future_status::ready);
}
