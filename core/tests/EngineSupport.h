// Helpers of the device engine tests: scripted hardware devices, an engine
// whose protected steps a test may call, and an observer of "value".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "HAL/Config.h"
#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Output.h"
#include "Plintho/System/Time/CTime.h"
#include "device/Hybrid.h"
#include "io/AIO.h"
#include "io/Aspects.h"
#include "qvtest/InertDevice.h"
#include "xstl/command.h"

namespace EngineTest {

namespace Unit = Orvik::Unit;
using Orvik::IO::AIO;

/// Bounds for waits on scans: generous, and longer for a slow device.
inline std::chrono::milliseconds Patience(double scanSeconds = 0.0, int scans = 1)
{
    const double seconds = scanSeconds > 0.0 ? scanSeconds * scans * 10.0 : 0.0;
    return std::chrono::milliseconds(60000 + static_cast<long long>(seconds * 1000.0));
}

inline unsigned short IdOf(const AIO& point)
{
    return static_cast<const tessel::Property::id<AIO, unsigned short>&>(point).get();
}

/// A device delivering one fixed reading in one unit on every position of
/// its block, every 20 ms. With `gated`, its first scan waits for Open; its
/// first `emptyPasses` passes store nothing (as a converter that averages
/// several scans per reading). It scans every sub-channel, as a serial
/// instrument does.
class CScripted : public Orvik::HAL::Implementation::AAnalogInput {
public:
    CScripted(Unit::Type units, double value, bool gated = false, int emptyPasses = 0)
        : AAnalogInput(Orvik::HAL::IID::SerialInstrument, {units}), _units(units), _value(value), _open(!gated),
          _emptyPasses(emptyPasses)
    {
    }
    ~CScripted() override
    {
        Open();
        _Stop();
    }
    void EditSettings() override {}
    const std::string& GetSettingsFile() override { return _path; }
    void Open()
    {
        {
            std::lock_guard lock(_gateMutex);
            _open = true;
        }
        _gate.notify_all();
    }

protected:
    void _ConfigRecalculate(const Orvik::HAL::Implementation::Channels&) override {}
    void _ScannedAcquire() override
    {
        {
            std::unique_lock lock(_gateMutex);
            _gate.wait(lock, [&] { return _open; });
        }
        // The acquisition thread alone counts: the device lock is held.
        if (_emptyPasses > 0) {
            --_emptyPasses;
            return;
        }
        const Plintho::System::Time::CTime now(true);
        for (const auto& entry : _Readings)
            _ValueStore(entry.first, _value, now);
    }
    void _PolledAcquire(const Orvik::HAL::Implementation::Channels&) override {}
    void _SerialAcquire(char) override {}
    void _SettingsApply(const std::vector<char>&, const Orvik::HAL::Implementation::ChannelValues&,
                        const Orvik::HAL::Implementation::ChannelValues&) override
    {
    }
    void _SettingsApply(const std::vector<char>&, const Orvik::HAL::Implementation::ChannelValues&) override {}
    void _SettingsExport(std::vector<char>&) override {}
    double _UnitConvert(Unit::Type units, double value) override
    {
        if (units != _units) throw std::invalid_argument("Unit");
        return value;
    }

private:
    const Unit::Type _units;
    const double _value;
    std::string _path;
    std::mutex _gateMutex; // guards _open
    std::condition_variable _gate;
    bool _open;
    int _emptyPasses;
};

/// A block with the points' ids as channel keys, one sub-channel each.
inline Orvik::HAL::Config::CManager Block(unsigned short id, const std::vector<unsigned short>& keys)
{
    Orvik::HAL::Config::CManager block(id);
    std::uint16_t subchannel = 0;
    for (const unsigned short key : keys)
        block.analogInputs[key] = {0, subchannel++, 0.0, 0.0};
    return block;
}

/// An output device that records what it is sent.
class CRecordingOutput : public qvtest::CInertDevice<Orvik::HAL::Device::IOutput> {
public:
    struct Sent {
        unsigned short channel;
        Unit::Type units;
        double value;
    };
    explicit CRecordingOutput(unsigned short id) : CInertDevice(id) {}
    void SetState(unsigned short, bool) override {}
    void SetValue(unsigned short channel, Unit::Type units, double value) override
    {
        std::lock_guard lock(_mutex);
        _sent.push_back({channel, units, value});
    }
    void SetRate(unsigned short, float) override {}
    std::set<Unit::Type> GetUnits() override { return {Unit::Percent, Unit::Boolean}; }
    std::vector<Sent> SentGet() const
    {
        std::lock_guard lock(_mutex);
        return _sent;
    }

private:
    mutable std::mutex _mutex; // guards _sent
    std::vector<Sent> _sent;
};

/// The hybrid engine with the steps Initialize takes open to the test.
class CTestEngine : public Orvik::Device::CHybrid {
public:
    using CInput::ConnectionAdd;
    using CInput::InitializeThread;
    using CInput::InputsAdd;
    using COutput::ConnectionAdd;
    using COutput::OutputsAdd;
};

/// Observes "value": counts per point and runs an action on the notifying
/// thread (the engine's, with the point's lock held).
class CValues : public xstl::unary_cmd<void, AIO&> {
public:
    void operator()(AIO& point) override
    {
        std::function<void(AIO&)> action;
        {
            std::lock_guard lock(_mutex);
            action = _action;
        }
        if (action) action(point);
        {
            std::lock_guard lock(_mutex);
            ++_counts[IdOf(point)];
        }
        _changed.notify_all();
    }
    void ActionSet(std::function<void(AIO&)> action)
    {
        std::lock_guard lock(_mutex);
        _action = std::move(action);
    }
    int Count(unsigned short id) const
    {
        std::lock_guard lock(_mutex);
        const auto found = _counts.find(id);
        return found == _counts.end() ? 0 : found->second;
    }
    bool WaitFor(unsigned short id, int count, std::chrono::milliseconds patience) const
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, patience, [&] {
            const auto found = _counts.find(id);
            return found != _counts.end() && found->second >= count;
        });
    }

private:
    mutable std::mutex _mutex; // guards _counts and _action
    mutable std::condition_variable _changed;
    std::map<unsigned short, int> _counts;
    std::function<void(AIO&)> _action;
};

/// Counts a device's "update" passes; with `hold`, every pass after the
/// first waits until Release (the device lock is not held then).
class CPasses : public xstl::unary_cmd<void, Orvik::HAL::Device::IDevice&> {
public:
    explicit CPasses(bool hold = false) : _hold(hold) {}
    void operator()(Orvik::HAL::Device::IDevice&) override
    {
        std::unique_lock lock(_mutex);
        ++_count;
        _changed.notify_all();
        if (_count > 1) _changed.wait(lock, [&] { return !_hold; });
    }
    void Release()
    {
        {
            std::lock_guard lock(_mutex);
            _hold = false;
        }
        _changed.notify_all();
    }
    bool WaitFor(int count, std::chrono::milliseconds patience)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, patience, [&] { return _count >= count; });
    }

private:
    std::mutex _mutex; // guards _count and _hold
    std::condition_variable _changed;
    int _count = 0;
    bool _hold;
};

} // namespace EngineTest
