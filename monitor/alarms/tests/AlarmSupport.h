// Helpers of the alarm tests: a scripted sound player, a recording notice,
// recording actions and test inputs fed from the test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Alarms/Alarm.h"
#include "Alarms/AlarmEditModel.h"
#include "Alarms/AlarmHandler.h"
#include "Alarms/AlarmNotice.h"
#include "Alarms/AlarmSounds.h"
#include "input/DifferentialThermocouple.h"
#include "input/Its90.h"
#include "input/SolidState.h"
#include "input/VoltMeter.h"
#include "qvtest/InputTestSupport.h"

namespace AlarmTest {

using namespace Orvik::Quorvane;
namespace Unit = Orvik::Unit;
using Orvik::IO::AIO;

inline constexpr auto Patience = std::chrono::seconds(20);

/// Plays nothing: records what it was asked, fails the files listed, and
/// with `block` holds every play until Release or Cancel.
class CFakePlayer : public ISoundPlayer {
public:
    bool Play(const std::string& path) override
    {
        std::unique_lock lock(_mutex);
        log.push_back("play " + path);
        _changed.notify_all();
        _changed.wait(lock, [&] { return !block || _released; });
        _released = false;
        return failing.count(path) == 0;
    }
    bool Beep() override
    {
        std::lock_guard lock(_mutex);
        log.push_back("beep");
        _changed.notify_all();
        return true;
    }
    void Cancel() override { Release(); }
    void Release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [&] { return log.size() >= count; });
    }
    std::vector<std::string> LogGet()
    {
        std::lock_guard lock(_mutex);
        return log;
    }

    std::set<std::string> failing;
    bool block = false;

private:
    std::mutex _mutex; // guards log, _released
    std::condition_variable _changed;
    std::vector<std::string> log;
    bool _released = false;
};

class CRecordingNotice : public IAlarmNotice {
public:
    void MessagePost(const std::string& text) override
    {
        std::lock_guard lock(_mutex);
        _texts.push_back(text);
        _changed.notify_all();
    }
    void LogPost(const std::string& text) override
    {
        std::lock_guard lock(_mutex);
        _lines.push_back(text);
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(_mutex);
        return _texts;
    }
    std::vector<std::string> LinesGet()
    {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [&] { return _texts.size() >= count; });
    }

private:
    std::mutex _mutex; // guards _texts, _lines
    std::condition_variable _changed;
    std::vector<std::string> _texts;
    std::vector<std::string> _lines;
};

/// Registers a recording notice for the life of a test.
class CNoticeScope {
public:
    CNoticeScope() { AlarmNoticeSet(notice); }
    ~CNoticeScope() { AlarmNoticeSet(nullptr); }
    std::shared_ptr<CRecordingNotice> notice = std::make_shared<CRecordingNotice>();
};

/// Records what fired alarms asked for; Start answers `startError`, as the
/// starter's when `starter` is set.
class CRecordingActions : public IAlarmActions {
public:
    void Sound(const AlarmKey& key, const std::string& path) override
    {
        log.push_back((path.empty() ? "beep " : "sound " + path + " ") + std::to_string(key.id));
    }
    Plintho::Process::StartResult Start(const std::string& path, const std::vector<std::string>& words) override
    {
        std::string line = "start " + path;
        for (const std::string& word : words)
            line += " [" + word + "]";
        log.push_back(line);
        return {startError, starter};
    }
    void Notice(const std::string& text) override { log.push_back("notice " + text); }
    void Log(const std::string& text) override { log.push_back("log " + text); }

    std::vector<std::string> log;
    int startError = 0;
    std::string starter;
};

/// A temperature probe (Celsius by default) whose raw readings are kelvin.
inline xstl::handle<AIO> Temperature(unsigned short id, const std::string& alias = "", bool visible = true)
{
    auto* probe = new Orvik::Input::Implementation::CSolidState(id, 1, Orvik::IO::CCalibration(), InputTest::Identity(),
                                                                1.0, {}, visible);
    xstl::handle<AIO> handle(probe);
    if (!alias.empty()) static_cast<tessel::Property::alias<AIO>&>(*probe).set(alias);
    return handle;
}

/// A voltmeter (Volts by default, Millivolts too).
inline xstl::handle<AIO> Voltmeter(unsigned short id, const std::string& alias = "")
{
    auto* meter = new Orvik::Input::Implementation::CVoltMeter(id, 1, Orvik::IO::CCalibration(), InputTest::Identity(),
                                                               1.0, {}, true);
    xstl::handle<AIO> handle(meter);
    if (!alias.empty()) static_cast<tessel::Property::alias<AIO>&>(*meter).set(alias);
    return handle;
}

/// Stores a raw reading and converts it, notifying "value".
inline void Feed(const xstl::handle<AIO>& point, Unit::Type units, double raw, int second = 1)
{
    InputTest::Feed(dynamic_cast<Orvik::IO::AInput&>(*point), units, raw, second);
}

/// A reading of a value in the given units, read in other units through the
/// temperature rules only.
inline AlarmReading Reading(double value, Unit::Type units, const std::string& alias = "Probe")
{
    AlarmReading reading;
    reading.value = value;
    reading.units = units;
    reading.alias = alias;
    reading.time = InputTest::At(7);
    return reading;
}

} // namespace AlarmTest

namespace AlarmTest {

/// An editor that plays the user with `step` (true: OK).
class CFakeEditor : public IAlarmEditor {
public:
    explicit CFakeEditor(std::function<bool(CAlarmEditModel&)> step = {}) : step(std::move(step)) {}
    bool Run(CAlarmEditModel& model) override { return step ? step(model) : false; }
    void Cancel() override { ++cancels; }
    std::function<bool(CAlarmEditModel&)> step;
    int cancels = 0;
};

/// Services over a fixed list of points.
inline AlarmServices Services(std::vector<xstl::handle<AIO>> points, std::shared_ptr<ISoundPlayer> player,
                              std::shared_ptr<IAlarmEditor> editor = nullptr)
{
    return {[points] { return points; }, std::move(player), std::move(editor)};
}

} // namespace AlarmTest
