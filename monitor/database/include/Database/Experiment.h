// One log: its database, the inputs it records and the machinery that turns
// their live values into rows.
//
//   timed (0) and remote control (2): a private reading buffer samples the
//     enabled inputs; every complete reading goes to the database on the
//     buffer manager thread, which writes a row per log interval;
//   direct (1): an observer per input hands each new value to the database
//     on the device engine's input thread, a row per cycle of updates.
//
// Lock order: a buffer's subject lock, then the log's lock, then an
// observer's lock, then the database's (innermost). Stop never calls the
// buffer with the log's lock held.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Database/QuorvaneDb.h"
#include "HAL/Device.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"
#include "Shell/DeviceAccess.h"
#include "buffer/Buffer.h"
#include "io/AIO.h"
#include "tessel/Property/alias.h"
#include "xstl/command.h"
#include "xstl/handle.h"
#include "xstl/memento.h"

namespace Orvik::Quorvane::Database {

class CExperiment : public tessel::Property::alias<CExperiment> {
public:
    using CTime = Plintho::System::Time::CTime;
    using CRelativeTime = Plintho::System::Time::CRelativeTime;

    static constexpr std::int32_t TimedMode = 0;
    static constexpr std::int32_t DirectMode = 1;
    static constexpr std::int32_t RemoteControlMode = 2;

    /// The recorder of one input: in direct mode the observer of its "value".
    class CLogIO {
    public:
        /// invalid_argument "IO" for an empty input.
        CLogIO(CQuorvaneDb* database, xstl::handle<IO::AIO> input, std::int32_t unit, bool enabled);
        CLogIO(const CLogIO&) = delete;
        CLogIO& operator=(const CLogIO&) = delete;

        /// The observer of the input's "value", on the input thread: the
        /// value goes to the database in direct mode. A failed row posts its
        /// box and the question whether to stop logging the input; until
        /// the answer the input's values are skipped.
        void ValueUpdate(IO::AIO& input);

        const xstl::handle<IO::AIO>& InputGet() const { return _input; }
        std::int32_t UnitGet() const { return _unit; }
        bool EnabledGet() const;
        void EnabledSet(bool enabled);
        bool AttachedGet() const { return _attached; }
        void AttachedSet(bool attached) { _attached = attached; }
        xstl::unary_cmd<void, IO::AIO&>* ObserverGet() { return &_observer; }

    private:
        // What an answer to a posted question reaches, also when the
        // recorder is gone by then.
        struct State {
            std::mutex lock; // guards what follows and the value logging
            bool enabled = false;
            bool asking = false; // a question is open; values are skipped
        };

        void _ValueLog(const CTime& time, const xstl::memento& snapshot);

        const std::shared_ptr<State> _state;
        const xstl::handle<IO::AIO> _input;
        CQuorvaneDb* const _database;
        bool _attached = false; // under the log's lock
        const std::int32_t _unit;
        xstl::mem_cmd1_ref_t<void, IO::AIO&, CLogIO> _observer;
    };

    /// Opens and validates the database (an invalid one shows its box and
    /// throws database_error), creates a recorder for every input of the
    /// current configuration that the database logs, all disabled, and
    /// starts when `activate` is set.
    CExperiment(const std::string& path, const std::string& description, const CTime& start, const CTime& stop,
                bool activate, std::uint8_t bath, std::int32_t bathCount, std::uint8_t scheduledStart,
                std::uint8_t scheduledStop, const CTime& scheduledStartTime, const CTime& scheduledStopTime);
    /// Stops (ignoring failures), then releases recorders, buffer, database
    /// and device access.
    virtual ~CExperiment();
    CExperiment(const CExperiment&) = delete;
    CExperiment& operator=(const CExperiment&) = delete;

    void Start();
    /// Ends logging, then finishes the file: every row in the .qvd itself.
    /// When another program's snapshot keeps rows out of it, the
    /// device-status log says so and names the file (CQuorvaneDb::Finish).
    void Stop();
    bool IsActive() const;

    /// Enables the id's recorder (attached at once while logging) and counts
    /// it, once per id and only when that succeeded. database_error
    /// "Couldn't enable id, no field in the database" for an id without one.
    void IOEnable(std::uint16_t id);
    bool IOLogged(std::uint16_t id) const;
    bool IOEnabled(std::uint16_t id) const;
    std::int32_t EnabledCountGet() const;

    std::int32_t ModeGet() const;
    /// The bath flag; `bathCount` receives the count.
    std::uint8_t BathGet(std::int32_t& bathCount) const;
    CTime StartTimeGet() const;
    void StartTimeSet(const CTime& time);
    CTime StopTimeGet() const;
    void StopTimeSet(const CTime& time);

    /// The sampling interval from the first hardware device with a positive
    /// scan interval. Without one yet (a log opened before its converters set
    /// up scanning, as the workspace opened at start may be), the first
    /// complete reading after Start takes it from them.
    void ScanIntervalSet();
    CRelativeTime SamplingIntervalGet() const;
    /// The private buffer's interval: one second from Start until the first
    /// complete reading, then the sampling interval.
    CRelativeTime BufferIntervalGet() const { return _buffer.IntervalGet(); }

    /// The database, for information, aliases and export (its own lock keeps
    /// those apart from the writer).
    CQuorvaneDb& DatabaseGet() { return _database; }

    // The delayed start and stop: the log manager's, on the user-interface
    // thread only.
    bool ScheduledStartFlagGet() const { return _scheduledStartFlag != 0; }
    bool ScheduledStopFlagGet() const { return _scheduledStopFlag != 0; }
    const CTime& ScheduledStartGet() const { return _scheduledStart; }
    const CTime& ScheduledStopGet() const { return _scheduledStop; }
    void ScheduledStartSet(const CTime& time);
    void ScheduledStopSet(const CTime& time);
    void ScheduledStartClear() { _scheduledStartFlag = 0; }
    void ScheduledStopClear() { _scheduledStopFlag = 0; }

private:
    /// The observer of the buffer's "update", on the buffer manager thread.
    void BufferUpdate(Buffer::CBuffer& buffer);
    void _IOAttach(CLogIO& recorder);
    /// The sampling interval from the devices, when one has a positive scan
    /// interval; under the log's lock.
    bool _SamplingIntervalFind();
    void _LogTimedReading(const CTime& time, const std::map<std::uint16_t, double>& values);

    // Device access first: the engine outlives everything below.
    CDeviceAccess _access;
    CQuorvaneDb _database;
    Buffer::CBuffer _buffer;
    xstl::mem_cmd1_ref_t<void, Buffer::CBuffer&, CExperiment> _bufferObserver;

    // The log's lock: guards every member below.
    mutable std::mutex _lock;
    std::map<std::uint16_t, xstl::handle<CLogIO>> _observers;
    CTime _start;
    CTime _stop;
    CTime _scheduledStart;
    CTime _scheduledStop;
    std::int32_t _mode = 0;
    std::uint8_t _bath = 0;
    bool _active = false;
    bool _bufferObserverAttached = false;
    std::set<std::uint16_t> _enabled; // ids enabled since construction
    std::uint8_t _scheduledStartFlag = 0;
    std::uint8_t _scheduledStopFlag = 0;
    std::int32_t _bathCount = 0;
    CRelativeTime _samplingInterval;
    // The engine's hardware devices, asked for their scan interval. Their
    // locks are taken under the log's (and on the buffer manager thread
    // under the buffer's subject lock): no device waits for either.
    std::vector<xstl::handle<HAL::Device::IDevice>> _devices;
};

} // namespace Orvik::Quorvane::Database
