#include "HAL/Implementation/Input.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "HAL/Config.h"
#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Sync/Lock.h"
#include "Plintho/Thread/Priority.h"
#include "xstl/command.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Implementation {

namespace {

constexpr std::int32_t PassWaitMilliseconds = 20;
/// A failed reconfiguration is retried no sooner than this (or a scan
/// interval, if longer).
constexpr std::int32_t RetryMilliseconds = 1000;

} // namespace

// The units are value-initialised: a const member has no default initialiser.
AInput::AInput() : _Units() {}

AInput::AInput(std::set<Orvik::Unit::Type> units) : _Units(std::move(units)) {}

AInput::~AInput()
{
    _Stop();
    Plintho::Debug::Output("HAL device destructed.\n");
}

void AInput::Configure(const Config::CManager& block)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (_ThreadRunning()) throw xstl::bad_object();
    try {
        ADevice::Configure(block);
        for (const auto& [key, descriptor] : block.analogInputs) {
            _Ids[key] = {descriptor.channel, descriptor.subchannel, false};
            _Channels[{descriptor.channel, descriptor.subchannel}] = true;
        }
        for (const auto& [key, descriptor] : block.digitalInputs) {
            _Ids[key] = {descriptor.channel, descriptor.subchannel, true};
            _Channels[{descriptor.channel, descriptor.subchannel}] = true;
        }
        // A stop left over from a thread that ended by itself must not end
        // the new one at once.
        _StopFlag = false;
        _StopSignal.Reset();
        _Thread = std::make_unique<Plintho::Thread::CThread>(
            new xstl::mem_cmd_ref_t<void, AInput>(*this, &AInput::_AcquireThread), true,
            Plintho::Thread::Priority::BelowNormal);
        _Thread->Activate();
        _Thread->PrioritySet(Plintho::Thread::Priority::Lowest);
    } catch (const std::invalid_argument&) {
        throw xstl::bad_object();
    }
}

bool AInput::ChangeProperty(const std::string&, unsigned short)
{
    return false;
}

void AInput::SetChannelActive(unsigned short id, bool active, bool reconfigure)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto entry = _Ids.find(id);
    if (entry == _Ids.end()) throw std::invalid_argument("ID");
    auto flag = _Channels.find({entry->second.channel, entry->second.subchannel});
    if (flag == _Channels.end()) throw std::invalid_argument("ID");
    flag->second = active;
    if (reconfigure) _ReconfigureRequest();
}

std::vector<unsigned short> AInput::EnumerateChannels(bool activeOnly)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    std::vector<unsigned short> ids;
    for (const auto& [id, entry] : _Ids)
        if (!activeOnly || _ChannelActiveGet({entry.channel, entry.subchannel})) ids.push_back(id);
    return ids;
}

std::set<Orvik::Unit::Type> AInput::GetUnits()
{
    return _Units;
}

bool AInput::_ChannelActiveGet(const ChannelKey& key)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto found = _Channels.find(key);
    if (found == _Channels.end()) throw std::invalid_argument("Channel");
    return found->second;
}

void AInput::_Stop()
{
    if (!_Thread) return;
    if (_Thread->ActivityGet()) {
        _StopFlag = true;
        _StopSignal.Set();
    }
    _Thread->WaitForCompletion();
}

void AInput::_ReconfigureRequest()
{
    _ReconfigureSignal.Set();
}

void AInput::_ReconfigureFailed(const std::string& reason)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _ReconfigureFailure = reason;
}

void AInput::_FaultSet(const std::string& reason)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Fault = reason;
}

void AInput::_FaultClear()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Fault.reset();
}

std::optional<std::string> AInput::_FaultGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Fault;
}

std::optional<std::string> AInput::_ReconfigureFailureTake()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return std::exchange(_ReconfigureFailure, std::nullopt);
}

std::int32_t AInput::_RetryMilliseconds()
{
    const double interval = GetScanInterval() * 1000.0;
    if (!(interval > RetryMilliseconds)) return RetryMilliseconds;
    return static_cast<std::int32_t>(std::min(interval, static_cast<double>(INT32_MAX - 1)));
}

bool AInput::_StopWait(std::int32_t milliseconds)
{
    if (_StopFlag) return true;
    if (_StopSignal.Poll(milliseconds)) {
        // The wait consumed the signal: set it again for the loop.
        _StopSignal.Set();
        return true;
    }
    return _StopFlag;
}

Host::Answer AInput::_QuestionAsk(const Host::Box& question)
{
    // Let go of every level of the device lock this thread holds, so that the
    // user-interface thread can take it while the question is open.
    int levels = 0;
    try {
        for (;;) {
            _Lock.Release();
            ++levels;
        }
    } catch (const Plintho::sync_error&) {
        // Not (or no longer) the owner: every level is released.
    }
    Host::Answer answer = Host::Answer::None;
    try {
        answer = Host::QuestionWait(question, [this] { return _StopRequested(); });
    } catch (...) {
        for (int i = 0; i < levels; ++i)
            _Lock.Poll(-1);
        throw;
    }
    for (int i = 0; i < levels; ++i)
        _Lock.Poll(-1);
    return _StopRequested() ? Host::Answer::None : answer;
}

bool AInput::_ThreadRunning() const
{
    return _Thread && _Thread->ActivityGet();
}

void AInput::_AcquireThread()
{
    Plintho::Debug::Output("\t*** Starting HAL::AInput::_AcquireThread ().\n");
    const std::vector<const Plintho::Sync::ASync*> waits{&_StopSignal, &_ReconfigureSignal};
    std::string failure;
    // After a failed reconfiguration: the retry waits (only a stop or a new
    // request ends that wait early), and the failure is said once.
    bool retry = false;
    bool failureSaid = false;
    if (_FaultGet()) {
        // Nothing can run: the fault was said as it was found.
        while (!_StopFlag && !_StopSignal.Poll(-1)) {
        }
        Plintho::Debug::Output("*** Shutting down HAL::AInput::_AcquireThread ().\n");
        return;
    }
    try {
        for (;;) {
            // A stop whose signal a wait of the pass consumed ends the loop too.
            const int result = _StopFlag ? 0
                                         : Plintho::Sync::ASync::PollObjects(
                                               waits, retry ? _RetryMilliseconds() : PassWaitMilliseconds, false);
            if (result == 0 || _StopFlag) {
                Plintho::Debug::Output("*** Shutting down HAL::AInput::_AcquireThread ().\n");
                return;
            }
            // The pass works on a copy, so the tables may change meanwhile.
            Channels channels;
            {
                Plintho::Sync::CLock lock(_Lock, -1);
                channels = _Channels;
            }
            if (result == 1 || retry) {
                _ReconfigureFailureTake();
                _ConfigRecalculate(channels);
                if (_StopFlag) continue;
                if (auto reason = _ReconfigureFailureTake()) {
                    retry = true;
                    if (!failureSaid) {
                        failureSaid = true;
                        while (reason->ends_with('\n') || reason->ends_with('\r'))
                            reason->pop_back();
                        StatusUpdate("\tConfiguration error: " + *reason + "\r\n");
                    }
                    continue;
                }
                retry = false;
                failureSaid = false;
            }
            _Acquire(channels);
            notify(Device::Aspect::Update, *this);
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("Exception in AInput::_AcquireThread ():\n\t") + e.what() + "\n");
        failure = e.what();
    } catch (...) {
        Plintho::Debug::Output("Unknown Exception in AInput::_AcquireThread ()\n");
        failure = "unknown exception";
    }
    Plintho::Debug::Output("\t*** Shutting down HAL::AInput::_AcquireThread ().\n");
    // Tell the user why readings stopped.
    try {
        StatusUpdate("Acquisition stopped: " + failure + "\r\n");
    } catch (...) {
        Plintho::Debug::Output("Unknown Exception in AInput::_AcquireThread ()\n");
    }
}

} // namespace Orvik::HAL::Implementation
