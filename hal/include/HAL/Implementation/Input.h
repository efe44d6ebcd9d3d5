// AInput: the input frame of every input device. It keeps the channel tables
// taken from the configuration block and runs the acquisition thread: wait up
// to 20 ms for a stop or reconfigure request, reconfigure when asked, run one
// acquisition pass, notify "update" (without the device lock held).
//
// A reconfiguration that failed (nothing to scan, no converter) is retried
// by the frame, no sooner than a second later (or a scan interval, if that is
// longer) or at the next reconfigure request, and said once on "status" until
// one succeeds; meanwhile no pass runs, and a stop ends the wait at once.
// A device that cannot run at all (its vendor library failed) is faulted as
// it is configured: its thread runs nothing until it is stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HAL/HostServices.h"
#include "HAL/Implementation/Channels.h"
#include "HAL/Implementation/Device.h"
#include "HAL/Input.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"

namespace Orvik::HAL::Implementation {

class AInput : public virtual ADevice, public virtual Device::IInput {
public:
    /// Stops the thread, then writes "HAL device destructed.".
    ~AInput() override;

    /// Under the device lock: refuses with bad_object while the thread runs;
    /// then id and alias, the channel tables (analog inputs, then digital
    /// inputs) and the thread start.
    void Configure(const Config::CManager& block) override;
    /// No choice is accepted.
    bool ChangeProperty(const std::string& type, unsigned short index) override;
    /// invalid_argument "ID" for an id the configuration does not list.
    void SetChannelActive(unsigned short id, bool active, bool reconfigure) override;
    std::vector<unsigned short> EnumerateChannels(bool activeOnly) override;
    std::set<Orvik::Unit::Type> GetUnits() override;

protected:
    AInput();
    explicit AInput(std::set<Orvik::Unit::Type> units);

    /// The active flag of a position; invalid_argument "Channel" when it is
    /// not configured.
    virtual bool _ChannelActiveGet(const ChannelKey& key);
    /// One acquisition pass, on the acquisition thread, without the device
    /// lock taken by the thread.
    virtual void _Acquire(const Channels& channels) = 0;
    /// Brings the hardware in line with the configuration and the active
    /// flags, on the acquisition thread, without the device lock. A failure
    /// is reported with _ReconfigureFailed.
    virtual void _ConfigRecalculate(const Channels& channels) = 0;

    /// Ends the acquisition thread and waits for it.
    void _Stop() override;
    /// The reconfigure request: the thread reconfigures on its next pass.
    void _ReconfigureRequest();
    /// From _ConfigRecalculate: the reconfiguration failed for `reason` (a
    /// sentence); the frame retries it, paced.
    void _ReconfigureFailed(const std::string& reason);
    /// From Configure, before the thread starts: the device cannot run, for
    /// `reason`; its thread only waits for the stop. The next Configure
    /// clears it (_FaultClear).
    void _FaultSet(const std::string& reason);
    void _FaultClear();
    /// The reason the device cannot run; none while it can.
    std::optional<std::string> _FaultGet() const;
    /// True once the thread is asked to stop.
    bool _StopRequested() const { return _StopFlag.load(); }
    /// Sleeps up to `milliseconds` on the acquisition thread, waking early on
    /// a stop request; true when the stop was requested (it stays visible to
    /// the loop).
    bool _StopWait(std::int32_t milliseconds);
    /// Asks the user and waits for the answer on the acquisition thread. Every
    /// level of the device lock this thread holds is let go while the question
    /// is open (the user-interface thread may need the lock) and taken back
    /// afterwards: the caller re-checks its state. A stop request ends the
    /// wait with Answer::None.
    Host::Answer _QuestionAsk(const Host::Box& question);

    /// The units the device delivers.
    const std::set<Orvik::Unit::Type> _Units;
    /// Active flag per configured position; guarded by _Lock.
    Channels _Channels;
    /// The channels as the configuration block lists them; guarded by _Lock.
    std::map<unsigned short, ChannelEntry> _Ids;

    /// The acquisition thread was started and has not ended.
    bool _ThreadRunning() const;

private:
    void _AcquireThread();
    /// The reason the reconfiguration just run failed, if it did; cleared.
    std::optional<std::string> _ReconfigureFailureTake();
    /// How long a failed reconfiguration waits for its retry.
    std::int32_t _RetryMilliseconds();

    // Started by Configure, stopped by _Stop (the destructor's too); a new one
    // per Configure, so a thread that ended can be started again.
    std::unique_ptr<Plintho::Thread::CThread> _Thread;
    Plintho::Sync::CSignal _StopSignal;
    Plintho::Sync::CSignal _ReconfigureSignal;
    // Set by _Stop, cleared by Configure: a pass that consumed the stop
    // signal in a wait of its own still ends the loop.
    std::atomic<bool> _StopFlag{false};
    // Set by _ReconfigureFailed, taken by the thread after _ConfigRecalculate;
    // guarded by _Lock.
    std::optional<std::string> _ReconfigureFailure;
    // Set and cleared by Configure while no thread runs; guarded by _Lock.
    std::optional<std::string> _Fault;
};

} // namespace Orvik::HAL::Implementation
