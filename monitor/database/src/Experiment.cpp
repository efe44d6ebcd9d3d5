#include "Database/Experiment.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "Database/UserNotice.h"
#include "HAL/Device.h"
#include "Plintho/Debug.h"
#include "Shell/Engine.h"
#include "io/Aspects.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr char DisableQuestion[] = "An error occoured. Disable logging of this I/O for this session?";
constexpr char NoField[] = "Couldn't enable id, no field in the database";

unsigned short IdOf(const IO::AIO& point)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(point).get();
}

// The buffer's interval from Start until the first complete reading.
const Plintho::System::Time::CRelativeTime StartInterval(0, 0, 0, 1, 0);

// A snapshot of another kind of point: that input is left out.
bool IsForeignSnapshot(const xstl::bad_checksum& e)
{
    return std::string(e.what()) == "memento";
}

} // namespace

// ---- Recorder of one input ----------------------------------------------------

CExperiment::CLogIO::CLogIO(CQuorvaneDb* database, xstl::handle<IO::AIO> input, std::int32_t unit, bool enabled)
    : _state(std::make_shared<State>()), _input(std::move(input)), _database(database), _unit(unit),
      _observer(*this, &CLogIO::ValueUpdate)
{
    if (!_input) throw std::invalid_argument("IO");
    _state->enabled = enabled;
}

bool CExperiment::CLogIO::EnabledGet() const
{
    std::lock_guard lock(_state->lock);
    return _state->enabled;
}

void CExperiment::CLogIO::EnabledSet(bool enabled)
{
    std::lock_guard lock(_state->lock);
    _state->enabled = enabled;
}

void CExperiment::CLogIO::ValueUpdate(IO::AIO& input)
{
    const auto [snapshot, time] = input.SnapshotGet();
    _ValueLog(time, snapshot);
}

void CExperiment::CLogIO::_ValueLog(const CTime& time, const xstl::memento& snapshot)
{
    std::string failure;
    {
        std::lock_guard lock(_state->lock);
        if (!_state->enabled || _state->asking) return;
        double value = 0.0;
        try {
            value = _input->Get(snapshot, static_cast<Unit::Type>(_unit)).first;
        } catch (const xstl::bad_checksum& e) {
            if (IsForeignSnapshot(e)) return;
            throw;
        }
        try {
            _database->AddDirectEntry(time, IdOf(*_input), value);
            return;
        } catch (const database_error& e) {
            failure = e.what();
            _state->asking = true;
        }
    }
    // Posted, never awaited: the input thread goes on, and this input's
    // values are skipped until the user answered.
    std::weak_ptr<State> state = _state;
    UserNoticeGet()->QuestionPost(failure, DisableQuestion, [state](bool yes) {
        const std::shared_ptr<State> alive = state.lock();
        if (!alive) return;
        std::lock_guard lock(alive->lock);
        alive->asking = false;
        if (yes) alive->enabled = false;
    });
}

// ---- Log ------------------------------------------------------------------------

CExperiment::CExperiment(const std::string& path, const std::string& description, const CTime& start, const CTime& stop,
                         bool activate, std::uint8_t bath, std::int32_t bathCount, std::uint8_t scheduledStart,
                         std::uint8_t scheduledStop, const CTime& scheduledStartTime, const CTime& scheduledStopTime)
    : tessel::Property::alias<CExperiment>(description), _database(path, true), _buffer(StartInterval),
      _bufferObserver(*this, &CExperiment::BufferUpdate), _start(start), _stop(stop),
      _scheduledStart(scheduledStartTime), _scheduledStop(scheduledStopTime), _bath(bath),
      _scheduledStartFlag(scheduledStart), _scheduledStopFlag(scheduledStop), _bathCount(bathCount)
{
    std::vector<xstl::handle<IO::AIO>> inputs;
    if (IEngine* engine = CDeviceAccess::EngineGet()) engine->NodeEnumerate(inputs);
    CQuorvaneDb::Info info;
    _database.InfoGet(info);
    _mode = info.mode;
    // Every recorder starts disabled: only IOEnable turns one on, so a log
    // stored with channels off does not record them.
    for (const auto& input : inputs) {
        const auto channel = info.channels.find(IdOf(*input));
        if (channel == info.channels.end()) continue;
        _observers.emplace(channel->first, xstl::handle<CLogIO>(new CLogIO(&_database, input, channel->second, false)));
    }
    if (activate) Start();
}

CExperiment::~CExperiment()
{
    try {
        Stop();
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("\nCExperiment: stopping failed: ") + e.what() + "\n");
    }
}

void CExperiment::_IOAttach(CLogIO& recorder)
{
    if (_mode == DirectMode)
        recorder.InputGet()->attach(IO::Aspect::Value, recorder.ObserverGet());
    else
        _buffer.Watch(recorder.InputGet());
    recorder.AttachedSet(true);
}

void CExperiment::Start()
{
    bool bufferObserver = false;
    {
        std::lock_guard lock(_lock);
        if (_active) return;
        _buffer.IntervalSet(StartInterval);
        for (auto& [id, recorder] : _observers)
            if (recorder->EnabledGet() && !recorder->AttachedGet()) _IOAttach(*recorder);
        bufferObserver = !std::exchange(_bufferObserverAttached, true);
        _active = true;
        _database.NextEntryTimeReset();
    }
    // The last call into the buffer, after the log's lock is released: the
    // buffer's subject lock comes before it, as in BufferUpdate.
    if (bufferObserver) {
        try {
            _buffer.attach(IO::Aspect::Update, &_bufferObserver);
        } catch (...) {
            std::lock_guard lock(_lock);
            _bufferObserverAttached = false;
            throw;
        }
    }
}

void CExperiment::Stop()
{
    std::vector<xstl::handle<IO::AIO>> watched;
    bool bufferObserver = false;
    {
        std::lock_guard lock(_lock);
        if (!_active) return;
        _active = false;
        for (auto& [id, recorder] : _observers) {
            if (!recorder->AttachedGet()) continue;
            if (_mode == DirectMode)
                recorder->InputGet()->detach(IO::Aspect::Value, recorder->ObserverGet());
            else
                watched.push_back(recorder->InputGet());
            recorder->AttachedSet(false);
        }
        bufferObserver = std::exchange(_bufferObserverAttached, false);
    }
    // The buffer notifies with its subject lock held and BufferUpdate then
    // takes the log's lock: the buffer is called only after it is released.
    for (const auto& input : watched)
        _buffer.Remove(input);
    if (bufferObserver) _buffer.detach(IO::Aspect::Update, &_bufferObserver);
    // The rows written so far go to disk, into the file itself: a stopped log
    // is one whole file that the user may copy at once. When another
    // program's reading keeps rows out of it, the database says so.
    _database.Finish();
}

bool CExperiment::IsActive() const
{
    std::lock_guard lock(_lock);
    return _active;
}

void CExperiment::IOEnable(std::uint16_t id)
{
    std::lock_guard lock(_lock);
    const auto found = _observers.find(id);
    if (found == _observers.end()) throw database_error(NoField);
    CLogIO& recorder = *found->second;
    const bool was = recorder.EnabledGet();
    recorder.EnabledSet(true);
    try {
        if (!recorder.AttachedGet() && _active) _IOAttach(recorder);
    } catch (...) {
        recorder.EnabledSet(was);
        throw;
    }
    // Counted once per id: the count is what a complete reading holds.
    _enabled.insert(id);
}

bool CExperiment::IOLogged(std::uint16_t id) const
{
    std::lock_guard lock(_lock);
    return _observers.count(id) != 0;
}

bool CExperiment::IOEnabled(std::uint16_t id) const
{
    std::lock_guard lock(_lock);
    const auto found = _observers.find(id);
    return found != _observers.end() && found->second->EnabledGet();
}

std::int32_t CExperiment::EnabledCountGet() const
{
    std::lock_guard lock(_lock);
    return static_cast<std::int32_t>(_enabled.size());
}

std::int32_t CExperiment::ModeGet() const
{
    std::lock_guard lock(_lock);
    return _mode;
}

std::uint8_t CExperiment::BathGet(std::int32_t& bathCount) const
{
    std::lock_guard lock(_lock);
    bathCount = _bathCount;
    return _bath;
}

CExperiment::CTime CExperiment::StartTimeGet() const
{
    std::lock_guard lock(_lock);
    return _start;
}

void CExperiment::StartTimeSet(const CTime& time)
{
    std::lock_guard lock(_lock);
    _start = time;
}

CExperiment::CTime CExperiment::StopTimeGet() const
{
    std::lock_guard lock(_lock);
    return _stop;
}

void CExperiment::StopTimeSet(const CTime& time)
{
    std::lock_guard lock(_lock);
    _stop = time;
}

void CExperiment::ScheduledStartSet(const CTime& time)
{
    _scheduledStart = time;
    _scheduledStartFlag = 1;
}

void CExperiment::ScheduledStopSet(const CTime& time)
{
    _scheduledStop = time;
    _scheduledStopFlag = 1;
}

void CExperiment::ScanIntervalSet()
{
    std::lock_guard lock(_lock);
    CDeviceAccess access;
    IEngine* engine = CDeviceAccess::EngineGet();
    if (engine == nullptr) return;
    _devices = engine->ConnectionEnumerate();
    if (_SamplingIntervalFind()) _buffer.IntervalSet(_samplingInterval);
}

bool CExperiment::_SamplingIntervalFind()
{
    for (const auto& device : _devices) {
        const double seconds = device->GetScanInterval();
        if (seconds > 0.0) {
            _samplingInterval.FromDecimalSeconds(seconds);
            return true;
        }
    }
    return false;
}

CExperiment::CRelativeTime CExperiment::SamplingIntervalGet() const
{
    std::lock_guard lock(_lock);
    return _samplingInterval;
}

void CExperiment::BufferUpdate(Buffer::CBuffer& buffer)
{
    // Every row of this pass carries the same time.
    const CTime now(true);
    std::lock_guard lock(_lock);
    if (!_active) return;
    while (!buffer.EOB()) {
        const Buffer::CBuffer::Reading reading = buffer.Pop();
        if (_mode == DirectMode) continue;
        if (reading.mementos.size() != _enabled.size()) continue;
        // The first complete reading after Start leaves the start interval.
        // A log opened before its converters set up scanning learns their
        // interval here: they have scanned.
        if (buffer.IntervalGet() != _samplingInterval) {
            if (_samplingInterval == CRelativeTime()) _SamplingIntervalFind();
            buffer.IntervalSet(_samplingInterval);
        }
        std::map<std::uint16_t, double> values;
        for (const auto& [id, snapshot] : reading.mementos) {
            const auto recorder = _observers.find(id);
            if (recorder == _observers.end()) continue;
            try {
                values[id] = recorder->second->InputGet()
                                 ->Get(snapshot, static_cast<Unit::Type>(recorder->second->UnitGet()))
                                 .first;
            } catch (const xstl::bad_checksum& e) {
                if (IsForeignSnapshot(e)) continue;
                Plintho::Debug::Output(std::string("\n") + e.what() + "\n");
                throw database_error(e.what());
            }
        }
        _LogTimedReading(now, values);
    }
}

void CExperiment::_LogTimedReading(const CTime& time, const std::map<std::uint16_t, double>& values)
{
    try {
        _database.AddTimedEntry(time, values);
    } catch (const database_error&) {
        // The reading is lost and logging goes on: the database has told the
        // user, once until it writes again.
    }
}

} // namespace Orvik::Quorvane::Database
