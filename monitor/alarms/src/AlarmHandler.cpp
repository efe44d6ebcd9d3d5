/*
 * Connects the inputs' values with the alarm set. Each value an attached input publishes reaches
 * OnValue, which looks up the input's high and low alarm and lets them fire through CActions.
 * Reset, Load and Edit prepare their new alarms outside the lock and take it just to put them in
 * place, so the publishing thread is held up briefly at most. While the editor runs, values are
 * skipped, since its copy replaces the set afterwards. Attach and Detach link the observer to the
 * inputs and must run without the lock held.
 */
#include "Alarms/AlarmHandler.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <system_error>

#include "Alarms/AlarmEditModel.h"
#include "Alarms/AlarmFile.h"
#include "Alarms/AlarmInput.h"
#include "Alarms/AlarmNotice.h"
#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Plintho/Sync/Lock.h"
#include "Shell/Units.h"
#include "io/AIO.h"
#include "io/AInput.h"
#include "io/Aspects.h"

namespace Orvik::Quorvane {

namespace {

// How long OnValue lets the publishing thread wait for the lock before it gives the value up.
constexpr std::int32_t ValuePatience = 200; // milliseconds

/// Holds a mutex when it could be taken within the patience.
class CTryLock {
public:
    CTryLock(const Plintho::Sync::CMutex& mutex, std::int32_t milliseconds)
        : _mutex(mutex), _owned(mutex.Poll(milliseconds))
    {
    }
    ~CTryLock()
    {
        // Released only if Poll obtained it; a timed-out attempt must not release a mutex another
        // thread holds.
        if (_owned) _mutex.Release();
    }
    CTryLock(const CTryLock&) = delete;
    CTryLock& operator=(const CTryLock&) = delete;
    bool Owned() const { return _owned; }

private:
    const Plintho::Sync::CMutex& _mutex;
    const bool _owned;
};

} // namespace

/// The actions of alarms fired by OnValue, which holds the handler's lock.
class AlarmHandler::CActions : public IAlarmActions {
public:
    explicit CActions(AlarmHandler& handler) : _handler(handler) {}
    void Sound(const AlarmKey& key, const std::string& path) override { _handler._sounds.Request(key, path); }
    Plintho::Process::StartResult Start(const std::string& path, const std::vector<std::string>& words) override
    {
        return _handler._programs.Start(path, words);
    }
    void Notice(const std::string& text) override { AlarmNoticeGet()->MessagePost(text); }
    void Log(const std::string& text) override { AlarmNoticeGet()->LogPost(text); }

private:
    AlarmHandler& _handler;
};

std::vector<xstl::handle<IO::AIO>> AlarmInputsVisible(const std::vector<xstl::handle<IO::AIO>>& points)
{
    std::vector<xstl::handle<IO::AIO>> inputs;
    // Null handles are dropped before they are dereferenced, as are points that are not an AInput.
    for (const auto& point : points)
        if (point && dynamic_cast<const IO::AInput*>(&*point) && point->IsUserVisible()) inputs.push_back(point);
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const auto& a, const auto& b) { return AlarmInputId(*a) < AlarmInputId(*b); });
    return inputs;
}

AlarmHandler::AlarmHandler(AlarmServices services) : _services(std::move(services)), _sounds(_services.player)
{
    Attach();
}

// The order matters: _alive is cleared first, so an Edit still waiting for its editor leaves the
// members alone once Run returns. Detach comes before the members go, so that the inputs no longer
// hold a pointer to _observer.
AlarmHandler::~AlarmHandler()
{
    *_alive = false;
    if (_editing.load()) EditCancel();
    Detach();
}

void AlarmHandler::Reset()
{
    AlarmSet alarms;
    for (const auto& input : AlarmInputsVisible(_services.inputs ? _services.inputs() : decltype(_inputs)())) {
        const std::uint16_t id = AlarmInputId(*input);
        const Unit::Type units = input->DefUnitsGet();
        alarms[{AlarmType::High, id}] = AlarmDefault(AlarmType::High, units);
        alarms[{AlarmType::Low, id}] = AlarmDefault(AlarmType::Low, units);
    }
    // The swap leaves the old set in the local variable, which is destroyed after the lock is
    // released. Alarms of inputs that are no longer visible are gone with it.
    Plintho::Sync::CLock lock(_mutex);
    _alarms.swap(alarms);
}

void AlarmHandler::Attach()
{
    // Does nothing while inputs are attached; to take up a changed list of inputs, call Detach
    // first.
    if (!_inputs.empty()) return;
    // Attached outside the lock: OnValue takes it under the input's subject.
    auto inputs = AlarmInputsVisible(_services.inputs ? _services.inputs() : decltype(_inputs)());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        try {
            inputs[i]->attach(IO::Aspect::Value, &_observer);
        } catch (...) {
            // All or nothing: if the input at index 2 throws, those at 0 and 1 are detached again
            // and _inputs stays empty, so a later call can retry.
            for (std::size_t j = 0; j < i; ++j)
                inputs[j]->detach(IO::Aspect::Value, &_observer);
            throw;
        }
    }
    _inputs = std::move(inputs);
    Plintho::Sync::CLock lock(_mutex);
    _attached = true;
}

void AlarmHandler::Detach()
{
    {
        // Cleared before the observers are removed: an OnValue that is evaluating finishes first,
        // and one still waiting for the lock finds the flag cleared and returns. The lock is given
        // up before detach, because OnValue takes it under the input's subject and the opposite
        // order could deadlock.
        Plintho::Sync::CLock lock(_mutex);
        _attached = false;
    }
    for (const auto& input : _inputs) {
        try {
            input->detach(IO::Aspect::Value, &_observer);
        } catch (const std::exception& e) {
            // A failure is logged and the loop goes on, so the remaining inputs are still
            // detached.
            Plintho::Debug::Output(std::string("Alarm: detach failed: ") + e.what() + "\n");
        }
    }
    _inputs.clear();
}

int AlarmHandler::Load(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code form does not throw: a missing file or a directory simply gives 1.
    if (!std::filesystem::is_regular_file(path, error)) return 1;
    std::ifstream file(path, std::ios::binary);
    if (!file) return 1;
    const AlarmFileContent content = AlarmFileParse(file, path.string());
    {
        Plintho::Sync::CLock lock(_mutex);
        // Merges into the set: alarms the file does not name stay as they are, and good records
        // are taken even when others were malformed. A record replaces the whole alarm, its fired
        // and told state included.
        for (const auto& [key, alarm] : content.alarms)
            _alarms[key] = alarm;
    }
    if (content.errors.empty()) return 0;
    AlarmNoticeGet()->MessagePost(content.errors.front());
    for (std::size_t i = 1; i < content.errors.size(); ++i)
        Plintho::Debug::Output(content.errors[i] + "\n");
    return 2;
}

int AlarmHandler::Save(const std::filesystem::path& path) const
{
    // Works on a copy, so the lock is not held while the file is written.
    const std::string text = AlarmFileText(AlarmsGet());
    try {
        Plintho::File::CAtomicFile::Save(path.string(), text);
        return 0;
    } catch (const std::exception& e) {
        Plintho::Debug::Output("Alarm: could not save " + path.string() + ": " + e.what() + "\n");
        return 1;
    }
}

void AlarmHandler::Edit()
{
    // exchange tests and sets in one step. A refused second call returns before Done exists and so
    // cannot clear the flag of the editor that is running.
    if (_editing.exchange(true)) {
        AlarmNoticeGet()->MessagePost("Couldn't edit; alarms are busy, please try again later");
        return;
    }
    // The flag is cleared on every way out, unless the handler went meanwhile.
    const std::shared_ptr<bool> alive = _alive;
    struct Done {
        AlarmHandler& handler;
        const std::shared_ptr<bool>& alive;
        ~Done()
        {
            if (*alive) handler._editing.store(false);
        }
    } done{*this, alive};
    // A handle of its own keeps the editor alive until Run returns, even if the handler and its
    // services are destroyed meanwhile.
    const std::shared_ptr<IAlarmEditor> editor = _services.editor;
    if (!editor) {
        Plintho::Debug::Output("Alarm: no editor\n");
        return;
    }
    CAlarmEditModel model(AlarmsGet(), AlarmInputsVisible(_services.inputs ? _services.inputs() : decltype(_inputs)()));
    const bool accepted = editor->Run(model);
    // _alive is tested before any member is touched, because the handler may have been destroyed
    // during Run.
    if (!*alive || !accepted) return;
    Plintho::Sync::CLock lock(_mutex);
    _alarms = model.AlarmsGet();
}

void AlarmHandler::EditCancel()
{
    if (_services.editor) _services.editor->Cancel();
}

void AlarmHandler::OnValue(IO::AIO& input)
{
    // Values that arrive during editing are neither kept for later nor counted in _dropped, which
    // counts lock timeouts.
    if (_editing.load()) return;
    try {
        CTryLock lock(_mutex, ValuePatience);
        if (!lock.Owned()) {
            ++_dropped;
            return;
        }
        // Tested under the lock, as a value may have been on its way when Detach cleared the flag.
        if (!_attached) return;
        const std::uint16_t id = AlarmInputId(input);
        const auto high = _alarms.find({AlarmType::High, id});
        const auto low = _alarms.find({AlarmType::Low, id});
        if (high == _alarms.end() && low == _alarms.end()) return;
        const Unit::Type units = input.DefUnitsGet();
        const IO::Reading value = input.Get(units);
        AlarmReading reading{value.first, units, value.second, AlarmInputAlias(input),
                             [&input](Unit::Type other) { return input.Get(other).first; }};
        reading.difference = UnitsAreDifferences(input);
        CActions actions(*this);
        // Both alarms see the same reading and can both fire: with high at 20 and low at 30, a
        // value of 25 sets off each. If the high one throws, the low one is not evaluated for this
        // value.
        if (high != _alarms.end()) high->second.Fire(high->first, reading, actions);
        if (low != _alarms.end()) low->second.Fire(low->first, reading, actions);
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("Alarm: value not evaluated: ") + e.what() + "\n");
    } catch (...) {
        Plintho::Debug::Output("Alarm: value not evaluated\n");
    }
}

AlarmSet AlarmHandler::AlarmsGet() const
{
    Plintho::Sync::CLock lock(_mutex);
    return _alarms;
}

} // namespace Orvik::Quorvane
