// The alarms of every user-visible input: evaluated on the thread that
// publishes the inputs' values, edited on a copy, kept in the alarm settings
// file. The workspace owns one handler.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Alarms/Alarm.h"
#include "Alarms/AlarmSounds.h"
#include "Plintho/Process/ProgramStarter.h"
#include "Plintho/Sync/Mutex.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::IO {
class AIO;
}

namespace Orvik::Quorvane {

class CAlarmEditModel;

/// Every point of the device engine, reached through a device access held
/// for the call (user-interface thread).
using AlarmInputSource = std::function<std::vector<xstl::handle<IO::AIO>>()>;

/// The user-visible inputs among the points, in ascending id.
std::vector<xstl::handle<IO::AIO>> AlarmInputsVisible(const std::vector<xstl::handle<IO::AIO>>& points);

/// Runs the alarm editor on the user-interface thread.
class IAlarmEditor {
public:
    virtual ~IAlarmEditor() = default;
    /// Shows the editor modally on the model; true when it ended with OK.
    virtual bool Run(CAlarmEditModel& model) = 0;
    /// Ends a running editor as if cancelled.
    virtual void Cancel() = 0;
};

struct AlarmServices {
    AlarmInputSource inputs;
    std::shared_ptr<ISoundPlayer> player;
    std::shared_ptr<IAlarmEditor> editor;
};

class AlarmHandler {
public:
    /// An empty set, attached to every user-visible input.
    explicit AlarmHandler(AlarmServices services);
    /// Cancels a running editor, detaches, stops the sounds.
    ~AlarmHandler();
    AlarmHandler(const AlarmHandler&) = delete;
    AlarmHandler& operator=(const AlarmHandler&) = delete;

    /// The default high and low alarm of every user-visible input.
    void Reset();
    void Attach();
    void Detach();
    /// 0, 1 when the file cannot be read (no message), 2 when records were
    /// malformed (those are dropped; the first is shown, the others go to
    /// the debug output).
    int Load(const std::filesystem::path& path);
    /// 0, or 1 on any failure (the old file stays as it was).
    int Save(const std::filesystem::path& path) const;
    /// Runs the editor on a copy; OK replaces the set.
    void Edit();
    /// Ends a running editor as if cancelled.
    void EditCancel();

    /// The observer of every input's "value" (the input thread).
    void OnValue(IO::AIO& input);

    AlarmSet AlarmsGet() const;
    /// Sounds waiting for the player (for tests).
    std::size_t SoundsWaitingGet() const { return _sounds.WaitingGet(); }
    /// Whether OnValue waited for the lock and gave up (for tests).
    std::size_t ValuesDroppedGet() const { return _dropped.load(); }

private:
    class CActions;

    AlarmServices _services;
    // Guards _alarms and _attached: held by OnValue to evaluate, by the
    // user-interface side only to copy or swap.
    Plintho::Sync::CMutex _mutex;
    AlarmSet _alarms;
    bool _attached = false;
    Plintho::Process::CProgramStarter _programs;
    // Set while the editor runs: OnValue skips values at once.
    std::atomic<bool> _editing{false};
    std::atomic<std::size_t> _dropped{0};
    // The inputs the observer is attached to (user-interface thread only).
    std::vector<xstl::handle<IO::AIO>> _inputs;
    // Cleared by the destructor, so an editor that returns after the handler
    // went touches nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    CSoundQueue _sounds;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, AlarmHandler> _observer{*this, &AlarmHandler::OnValue};
};

} // namespace Orvik::Quorvane
