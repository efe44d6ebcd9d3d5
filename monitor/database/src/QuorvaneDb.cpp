#include "Database/QuorvaneDb.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>
#include <utility>

#include "CommitTimer.h"
#include "Database/UserNotice.h"
#include "Export/Export.h"
#include "HAL/StandInUse.h"
#include "LogDb/DebugHook.h"
#include "LogDb/TimeText.h"
#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "io/AIO.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr auto CommitSpacing = std::chrono::milliseconds(250);
// The file alone lags the commits by this much at most while a log writes.
constexpr auto CheckpointSpacing = std::chrono::seconds(2);
constexpr auto FlushRetry = std::chrono::milliseconds(20);

std::mutex aliasSourceLock; // guards aliasSource
CQuorvaneDb::InputAliasSource aliasSource;

// The program's end, while it is under way. Innermost.
std::mutex endLock; // guards endWaitLeft, unfinished
std::optional<std::chrono::milliseconds> endWaitLeft;
std::vector<std::string> unfinished;

// The developer line of readings lost: "Reading 50 was lost: WHY", "Readings
// 50 to 52 were lost: WHY".
std::string LostLine(std::int32_t first, std::int32_t last, const std::string& why)
{
    if (first == last) return "\nReading " + DecimalText(first) + " was lost: " + why + "\n";
    return "\nReadings " + DecimalText(first) + " to " + DecimalText(last) + " were lost: " + why + "\n";
}

// How long finishing a log may wait for other programs' readers now.
std::chrono::milliseconds ReaderWaitNow()
{
    std::lock_guard lock(endLock);
    if (!endWaitLeft) return CConnection::BusyTime;
    return std::min(*endWaitLeft, CConnection::BusyTime);
}

// Finishes the file of `database`, waiting for readers as chosen. While the
// program ends, the time it took is taken from the wait all logs share;
// time spent between finishes (a question the user answers) is not.
bool FileFinishTimed(CConnection& database)
{
    const auto begun = std::chrono::steady_clock::now();
    const bool finished = database.FileFinish();
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    std::lock_guard lock(endLock);
    if (endWaitLeft) endWaitLeft = std::max(*endWaitLeft - spent, std::chrono::milliseconds(0));
    return finished;
}

// Runs `f` when the scope ends: declared before a lock, after the lock is let go.
template <class F> struct AtScopeEnd {
    F f;
    ~AtScopeEnd() { f(); }
};
template <class F> AtScopeEnd(F) -> AtScopeEnd<F>;

LogTime ToLogTime(const Plintho::System::Time::CTime& time)
{
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// Day of the week of a Gregorian date, 0 for Sunday.
int DayOfWeek(int year, int month, int day)
{
    static constexpr int Offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + Offsets[month - 1] + day) % 7;
}

// The lines of the log database code go to the program's debug output.
void DebugRoute()
{
    static std::once_flag routed;
    std::call_once(routed, [] { DebugHookSet([](std::string_view text) { Plintho::Debug::Output(text); }); });
}

void Warn(const std::string& text)
{
    UserNoticeGet()->MessagePost(text);
}

LogLayout LayoutOf(const CQuorvaneDb::Info& info)
{
    LogLayout layout;
    layout.intervalMinutes = info.interval.DecimalMinutes();
    layout.mode = info.mode;
    layout.bath = info.bath != 0;
    layout.bathCount = info.bathCount;
    layout.statisticsMask = info.statisticsMask;
    for (const auto& [id, units] : info.channels)
        if (!IsBathId(id)) layout.channels.emplace(id, units);
    return layout;
}

// The names a new log's columns are made of: the baths' first, then per
// channel in ascending id the alias of its input in the current
// configuration. Takes device access without a source: never under the
// wrapper's lock.
std::vector<std::string> SchemaAliases(const LogLayout& layout, const CQuorvaneDb::InputAliasSource& given)
{
    CQuorvaneDb::InputAliasSource source = given;
    std::map<std::uint16_t, std::string> inputs;
    std::optional<CDeviceAccess> access;
    if (!source) {
        access.emplace();
        std::vector<xstl::handle<IO::AIO>> points;
        if (IEngine* engine = CDeviceAccess::EngineGet()) engine->NodeEnumerate(points);
        for (const auto& point : points)
            inputs.emplace(static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(*point).get(),
                           static_cast<const tessel::Property::alias<IO::AIO>&>(*point).get());
        source = [&inputs](std::uint16_t id) -> std::optional<std::string> {
            const auto input = inputs.find(id);
            if (input == inputs.end()) return std::nullopt;
            return input->second;
        };
    }
    std::vector<std::string> aliases;
    aliases.reserve(layout.channels.size() + 2);
    if (layout.BathColumns() > 0) aliases.push_back("Bath");
    if (layout.BathColumns() > 1) aliases.push_back("Bath2");
    for (const auto& [id, units] : layout.channels) {
        std::optional<std::string> alias = source(id);
        // A channel the configuration no longer has keeps its place in the
        // list under a name of its own.
        aliases.push_back(alias ? *alias : "Input " + DecimalText(id));
    }
    return aliases;
}

// An export's file: saved beside the target and renamed over it on Commit.
class CAtomicExportFile : public IExportFile {
public:
    void Open(const std::filesystem::path& target) override
    {
        // What an export killed while it wrote left there goes now.
        Plintho::File::CAtomicFile::StaleTemporariesRemove(target.string());
        _file.emplace(target.string());
    }
    void Write(std::string_view bytes) override { _file->Write(bytes); }
    void Rewrite(std::uint64_t offset, std::string_view bytes) override { _file->Rewrite(offset, bytes); }
    void Commit() override { _file->Commit(); }

private:
    std::optional<Plintho::File::CAtomicFile> _file;
};

} // namespace

void CQuorvaneDb::InputAliasSourceSet(InputAliasSource source)
{
    std::lock_guard lock(aliasSourceLock);
    aliasSource = std::move(source);
}

void CQuorvaneDb::FileCreate(const std::string& path)
{
    try {
        CConnection::FileCreate(path);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

void CQuorvaneDb::Create(const std::string& path, const Info& info)
{
    DebugRoute();
    InputAliasSource source;
    {
        std::lock_guard sourceLock(aliasSourceLock);
        source = aliasSource;
    }
    const LogLayout layout = LayoutOf(info);
    const std::vector<std::string> aliases = SchemaAliases(layout, source);
    // The file takes its name only with its tables: a path it refuses is left
    // alone, and a new log that fails or is killed on the way leaves no file
    // under it.
    try {
        CConnection::FileCreate(
            path, [&](CConnection& connection) { Database::SchemaCreate(connection, layout, aliases, Warn); });
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

CQuorvaneDb::CQuorvaneDb(const std::string& path, bool validate)
{
    DebugRoute();
    // The fixed words, then the file and why on a line of their own; the
    // caller shows what it catches.
    const auto refusal = [&path](const std::string& fault) {
        return database_error(std::string(InvalidText) + "\n" + path + ": " + fault);
    };
    // Asked before the open, which finishes the file: rows its writer kept in
    // a -wal that is gone are lost, and the next rows take their reading
    // numbers; the user hears of it once, here.
    const std::optional<std::string> missingRows = MissingRowsNote(path);
    if (validate) {
        // Decided before a connection that makes journal files beside the
        // file: one refused here stays as it was, and so does its folder.
        std::optional<std::string> fault;
        try {
            fault = LogFileFault(path);
        } catch (const logdb_error& e) {
            throw database_error(e.what());
        }
        if (fault) {
            Plintho::Debug::Output("\n" + *fault + "\n");
            throw refusal(*fault);
        }
    }
    Open(path);
    try {
        std::string fault;
        if (validate && !Validate(&fault)) throw refusal(fault);
    } catch (...) {
        // No destructor runs for a wrapper whose construction failed.
        CommitTimer::Remove(*this);
        throw;
    }
    if (!_valid) return;
    if (missingRows) {
        _missingRows = *missingRows;
        _Note(*missingRows, false);
        _Tell();
    }
    // Rows that another program's reading kept beside the file when the log
    // last closed go into it now; while that program still reads, the timer
    // copies them once it lets go. Nobody waits for it here.
    std::lock_guard lock(_lock);
    _database.ReaderWaitSet(std::chrono::milliseconds(0));
    if (!_database.FileFinish()) {
        _uncheckpointed = true;
        CommitTimer::Wake();
    }
}

CQuorvaneDb::~CQuorvaneDb()
{
    CommitTimer::Remove(*this);
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    try {
        _CommitNow();
    } catch (...) {
    }
    _writer.reset();
    _Close();
}

void CQuorvaneDb::_RequireOpen() const
{
    xstl::ThrowBadCastUnless(_database.IsOpen());
}

void CQuorvaneDb::Open(const std::string& path)
{
    {
        std::lock_guard lock(_lock);
        _writer.reset();
        try {
            _database.Open(path, CConnection::Access::ReadWrite);
        } catch (const logdb_error& e) {
            throw database_error(e.what());
        }
        _lastCommit = {};
        _lastCheckpoint = {};
        _journalChosen = false;
        _writeAhead = false;
        _uncheckpointed = false;
        _valid = false;
        _lossReading = -1;
        _standIns.clear();
        _standInChangesSeen = 0;
    }
    {
        std::lock_guard lock(_noticeLock);
        _loss.clear();
    }
    CommitTimer::Add(*this);
}

void CQuorvaneDb::Close()
{
    CommitTimer::Remove(*this);
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    std::string failure;
    try {
        _CommitNow();
    } catch (const database_error& e) {
        failure = e.what();
    }
    _writer.reset();
    _Close();
    if (!failure.empty()) throw database_error(failure);
}

void CQuorvaneDb::_Close() noexcept
{
    if (_valid && _database.IsOpen()) {
        // What a failed commit left open is lost, and was told.
        _database.Rollback();
        _ReaderWaitChoose();
        if (!FileFinishTimed(_database)) _UnfinishedNote(false);
        // Waited for above: the close only tries again.
        _database.ReaderWaitSet(std::chrono::milliseconds(0));
    }
    _database.Close();
    _valid = false;
}

bool CQuorvaneDb::IsOpen() const
{
    std::lock_guard lock(_lock);
    return _database.IsOpen();
}

std::string CQuorvaneDb::NameGet() const
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    return _database.NameGet();
}

LogLayout CQuorvaneDb::_Layout() const
{
    return LayoutOf(_info);
}

void CQuorvaneDb::SchemaCreate()
{
    InputAliasSource source;
    {
        std::lock_guard sourceLock(aliasSourceLock);
        source = aliasSource;
    }
    LogLayout layout;
    {
        std::lock_guard lock(_lock);
        _RequireOpen();
        layout = _Layout();
    }
    std::vector<std::string> aliases = SchemaAliases(layout, source);
    std::lock_guard lock(_lock);
    _RequireOpen();
    _aliases = std::move(aliases);
    try {
        Database::SchemaCreate(_database, layout, _aliases, Warn);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

bool CQuorvaneDb::Validate(std::string* fault)
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    const auto refused = [fault](const std::string& why) {
        Plintho::Debug::Output("\n" + why + "\n");
        if (fault) *fault = why;
        return false;
    };
    try {
        std::string why;
        const std::optional<StoredLayout> stored = LayoutRead(_database, &why);
        if (!stored) return refused(why);
        _info.mode = stored->info.mode;
        _info.statisticsMask = stored->info.statisticsMask;
        _info.interval.FromDecimalMinutes(stored->info.intervalMinutes);

        _aliases.clear();
        _info.channels.clear();
        _columns.clear();
        for (const AliasRow& row : stored->rows) {
            _info.channels[row.id] = row.units;
            _columns[row.id] = row;
        }

        const std::optional<DataSummary> summary = DataSummaryRead(_database);
        _timeZero = CTime();
        _reading = -1;
        if (summary) {
            const std::optional<LogTime> zero = TimeTextParse(summary->timeZero);
            if (!zero) return refused("DataTable holds a time that is not one: " + summary->timeZero);
            _timeZero.year = zero->year;
            _timeZero.month = zero->month;
            _timeZero.day = zero->day;
            _timeZero.dayOfWeek = DayOfWeek(zero->year, zero->month, zero->day);
            _timeZero.hour = zero->hour;
            _timeZero.minute = zero->minute;
            _timeZero.second = zero->second;
            _timeZero.millisecond = 0;
            _reading = summary->lastReading;
        }
        _committedReading = _reading;
        _valid = true;
        return true;
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

void CQuorvaneDb::InfoGet(Info& info) const
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    info = _info;
    info.channels.erase(BathId);
    if (info.channels.erase(SecondBathId)) {
        info.bathCount = 2;
        info.bath = 1;
    }
}

std::vector<std::string> CQuorvaneDb::AliasesGet()
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    if (_aliases.empty()) {
        try {
            for (const AliasRow& row : AliasRowsRead(_database)) {
                Plintho::Debug::Output(row.alias + "\n");
                _aliases.push_back(row.alias);
            }
        } catch (const logdb_error& e) {
            _aliases.clear();
            throw database_error(e.what());
        }
    }
    return _aliases;
}

std::string CQuorvaneDb::AliasGet(std::uint16_t id)
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    try {
        const std::string alias = AliasRead(_database, id).value_or(std::string());
        Plintho::Debug::Output(alias + "\n");
        return alias;
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

void CQuorvaneDb::AddTimedEntry(const CTime& time, const std::map<std::uint16_t, double>& values)
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    _AddTimedEntry(time, values);
}

void CQuorvaneDb::_AddTimedEntry(const CTime& time, const std::map<std::uint16_t, double>& values)
{
    _CommitIfDue();
    if (_timeZero.year == 0 && _timeZero.day == 0) _timeZero = time;
    if (_info.statisticsMask != Instantaneous) {
        for (const auto& [id, units] : _info.channels) {
            const auto value = values.find(id);
            if (value != values.end()) _statistics.Add(id, value->second);
        }
    }
    // A clock that stepped (daylight saving, a correction, a machine that
    // slept) restarts the schedule from the reading instead of writing no row
    // for the step's length, or a burst of rows.
    if (time + _info.interval < _nextEntryTime || time > _nextEntryTime + _info.interval) _nextEntryTime = time;
    if (_nextEntryTime > time) return;
    _nextEntryTime += _info.interval;
    _RowWrite(time, values);
}

void CQuorvaneDb::_RowWrite(const CTime& time, const std::map<std::uint16_t, double>& values)
{
    const std::int32_t reading = ++_reading;
    try {
        if (!_journalChosen) {
            // Others read while the log writes; the rollback journal serves
            // too when another program keeps the file from changing mode.
            _journalChosen = true;
            _writeAhead = _database.WriteAheadBegin();
            if (!_writeAhead) Plintho::Debug::Output("\n" + _database.NameGet() + " stays in rollback mode\n");
        }
        if (!_writer) _writer.emplace(_database);
        if (!_database.InTransaction()) {
            _database.Begin();
            // The timer commits it when no further row does.
            CommitTimer::Wake();
        }
        _StandInsMark();
        CRowWriter& row = *_writer;
        row.RowBegin();
        row.IntegerSet(ReadingColumn, reading);
        row.TextSet(TimeColumn, TimeTextFormat(ToLogTime(time)));
        CRelativeTime elapsed = time - _timeZero;
        elapsed.Scale();
        row.DoubleSet(ElapsedColumn, elapsed.DecimalMinutes());
        for (const auto& [id, place] : _columns) {
            const auto value = values.find(id);
            const bool any = _statistics.Count(id) > 0;
            double statistic[6] = {};
            if (any) _statistics.Get(id, &statistic[1], &statistic[2], &statistic[3], &statistic[4], &statistic[5]);
            for (std::uint32_t bit : StatisticBitsOf(place.Statistics(_info.statisticsMask))) {
                const int index = std::countr_zero(bit);
                const std::optional<std::int32_t> cell = place.StatisticColumn(_info.statisticsMask, bit);
                if (bit == Instantaneous) {
                    if (value != values.end()) row.DoubleSet(*cell, value->second);
                } else if (any && index < 6) {
                    row.DoubleSet(*cell, statistic[index]);
                }
            }
        }
        row.RowInsert();
    } catch (const std::exception& e) {
        _statistics.Clear();
        // Noted first: the commit below of the rows before it is no writing again.
        _LossNote(e.what());
        // The engine rolled the open transaction back with the row.
        const std::int32_t first = _database.InTransaction() ? reading : _committedReading + 1;
        Plintho::Debug::Output(LostLine(first, reading, e.what()));
        // The rows before it go to disk now: a writer whose inputs stop after
        // a failure must not keep them, and the file's lock, in an open
        // transaction.
        try {
            _CommitNow();
        } catch (const database_error&) {
        }
        throw database_error(e.what());
    }
    _statistics.Clear();
    _CommitIfDue();
}

void CQuorvaneDb::_StandInsMark()
{
    // Once per change of the devices' stand-ins, not once per row.
    const std::uint64_t changes = HAL::StandInUseChangesGet();
    if (changes == _standInChangesSeen) return;
    // Only the devices of this log's own inputs: a log on hardware stays
    // unmarked whatever else of the workspace runs on a stand-in.
    std::set<std::uint16_t> inputs;
    for (const auto& [id, place] : _columns)
        if (!IsBathId(id)) inputs.insert(id);
    std::vector<std::string> added;
    for (const HAL::StandInDevice& device : HAL::StandInsOfInputsGet(inputs)) {
        std::string sentence = StandInDescription(device.path, device.id, device.alias);
        if (std::find(_standIns.begin(), _standIns.end(), sentence) == _standIns.end())
            added.push_back(std::move(sentence));
    }
    if (added.empty()) {
        _standInChangesSeen = changes;
        return;
    }
    // What the file says already stays: a log reopened on another stand-in
    // names both.
    std::string description = InfoDescriptionRead(_database);
    for (const std::string& sentence : added) {
        if (description.find(sentence) != std::string::npos) continue;
        description += (description.empty() ? "" : " ") + sentence;
    }
    InfoDescriptionWrite(_database, description);
    _standIns.insert(_standIns.end(), added.begin(), added.end());
    _standInChangesSeen = changes;
}

std::string CQuorvaneDb::StandInNoteGet()
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    try {
        return StandInNoteRead(_database);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

std::string CQuorvaneDb::ExportNoteGet()
{
    return ExportNote(StandInNoteGet(), _missingRows);
}

void CQuorvaneDb::_CommitIfDue()
{
    if (_database.InTransaction() && std::chrono::steady_clock::now() - _lastCommit >= CommitSpacing) _CommitNow();
}

void CQuorvaneDb::_CommitNow()
{
    if (!_database.IsOpen() || !_database.InTransaction()) return;
    const auto now = std::chrono::steady_clock::now();
    // A commit that fails is tried again a spacing later, not at once.
    _lastCommit = now;
    try {
        _database.Commit();
    } catch (const logdb_error& e) {
        if (!_database.InTransaction()) Plintho::Debug::Output(LostLine(_committedReading + 1, _reading, e.what()));
        _LossNote(e.what());
        throw database_error(e.what());
    }
    _committedReading = _reading;
    // Committed into a file nobody finds any more is lost all the same.
    if (_database.FileGone())
        _LossNote("the file was moved or removed");
    else
        _WrittenNote();
    if (!_writeAhead) return;
    const bool known = std::exchange(_uncheckpointed, true);
    if (now - _lastCheckpoint >= CheckpointSpacing)
        _CheckpointNow();
    else if (!known)
        CommitTimer::Wake();
}

void CQuorvaneDb::_CheckpointNow()
{
    _lastCheckpoint = std::chrono::steady_clock::now();
    if (_database.Checkpoint()) _uncheckpointed = false;
}

std::chrono::steady_clock::time_point CQuorvaneDb::Flush() noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    const AtScopeEnd tell{[this] { _Tell(); }};
    // The timer never waits for the writer or the user-interface thread (a
    // stop may wait seconds for another program): it comes back shortly.
    std::unique_lock lock(_lock, std::try_to_lock);
    if (!lock) return now + FlushRetry;
    if (!_database.IsOpen()) return Clock::time_point::max();
    if (_database.InTransaction() && now - _lastCommit >= CommitSpacing) {
        try {
            _CommitNow();
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("\nThe timer's commit failed: ") + e.what() + "\n");
        }
    }
    // Only between transactions: a checkpoint never waits for the writer.
    if (_uncheckpointed && !_database.InTransaction() && now - _lastCheckpoint >= CheckpointSpacing) _CheckpointNow();
    Clock::time_point next = Clock::time_point::max();
    if (_database.InTransaction()) next = _lastCommit + CommitSpacing;
    if (_uncheckpointed) next = std::min(next, _lastCheckpoint + CheckpointSpacing);
    return next;
}

bool CQuorvaneDb::Finish()
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    _CommitNow();
    _journalChosen = false;
    _writeAhead = false;
    _lastCheckpoint = std::chrono::steady_clock::now();
    _ReaderWaitChoose();
    if (FileFinishTimed(_database)) {
        _uncheckpointed = false;
        return true;
    }
    // The timer goes on copying pages into the file until the reader lets go.
    _uncheckpointed = true;
    CommitTimer::Wake();
    _UnfinishedNote(true);
    return false;
}

std::string CQuorvaneDb::LossGet() const
{
    // Not the wrapper's lock: a writer may hold that the busy time long.
    std::lock_guard lock(_noticeLock);
    return _loss;
}

void CQuorvaneDb::_Note(std::string text, bool box)
{
    std::lock_guard lock(_noticeLock);
    _untold.push_back({std::move(text), box});
}

void CQuorvaneDb::_Tell() noexcept
{
    std::vector<Notice> notices;
    {
        std::lock_guard lock(_noticeLock);
        notices.swap(_untold);
    }
    for (const Notice& notice : notices) {
        try {
            // The developer output follows what the user is told of the log.
            Plintho::Debug::Output("\n" + notice.text + "\n");
            if (CDeviceStatusDialog* status = CDeviceAccess::StatusLog()) status->Log("\n" + notice.text + "\n");
            if (notice.box) UserNoticeGet()->MessageLater(notice.text);
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("\nNot told: ") + notice.text + ": " + e.what() + "\n");
        }
    }
}

void CQuorvaneDb::_LossNote(const std::string& why)
{
    _lossReading = _reading;
    const std::string name = _database.NameGet();
    std::lock_guard lock(_noticeLock);
    if (!_loss.empty()) return;
    _loss = why.empty() ? std::string("unknown failure") : why;
    _untold.push_back({"Readings of the log " + name + " are being lost: " + _loss +
                           ". The log goes on trying with every reading; the device-status log tells when it "
                           "writes again.",
                       true});
}

void CQuorvaneDb::_WrittenNote()
{
    // Only a row written after the last loss shows that rows reach the file again.
    const std::string name = _database.NameGet();
    std::lock_guard lock(_noticeLock);
    if (_loss.empty() || _committedReading <= _lossReading) return;
    _loss.clear();
    _untold.push_back({"The log " + name + " writes readings again.", false});
}

void CQuorvaneDb::_ReaderWaitChoose()
{
    _database.ReaderWaitSet(ReaderWaitNow());
}

void CQuorvaneDb::_UnfinishedNote(bool open)
{
    const std::string name = _database.NameGet();
    {
        std::lock_guard lock(endLock);
        if (endWaitLeft && std::find(unfinished.begin(), unfinished.end(), name) == unfinished.end())
            unfinished.push_back(name);
    }
    _Note(UnfinishedText(name, open), false);
}

std::string CQuorvaneDb::UnfinishedText(const std::string& path, bool open)
{
    const std::string start = "The log file " + path + " could not be finished: another program is reading it. ";
    if (open) return start + "Its latest rows stay in " + path + "-wal beside it until that program lets go of it.";
    return start + "Its latest rows are in " + path + "-wal beside it, and the monitor puts them into the file " +
           "the next time it opens the log: until then keep " + path + "-wal beside it; a copy of " + path +
           " alone lacks those rows.";
}

CQuorvaneDb::CProgramEnd::CProgramEnd(std::chrono::milliseconds readerWait)
{
    std::lock_guard lock(endLock);
    endWaitLeft = std::max(readerWait, std::chrono::milliseconds(0));
    unfinished.clear();
}

CQuorvaneDb::CProgramEnd::~CProgramEnd()
{
    std::lock_guard lock(endLock);
    endWaitLeft.reset();
    unfinished.clear();
}

std::vector<std::string> CQuorvaneDb::CProgramEnd::UnfinishedGet() const
{
    std::lock_guard lock(endLock);
    return unfinished;
}

void CQuorvaneDb::AddDirectEntry(const CTime& time, std::uint16_t id, double value)
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    if (_info.mode != 1) throw database_error("Bad experiment mode in AddDirectEntry()");
    const auto pending = _pending.find(id);
    if (pending == _pending.end()) {
        _pending[id] = {time, value};
        return;
    }
    // A new cycle begins: one row (when due) with the latest value of every
    // input that reported in the cycle, at the time of the lowest id's.
    std::map<std::uint16_t, double> values;
    const CTime rowTime = _pending.begin()->second.time;
    for (const auto& [channel, units] : _info.channels) {
        const auto entry = _pending.find(channel);
        if (entry != _pending.end()) values[channel] = entry->second.value;
    }
    _pending.clear();
    _pending[id] = {time, value};
    _AddTimedEntry(rowTime, values);
}

void CQuorvaneDb::NextEntryTimeReset()
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _CommitNow();
    _nextEntryTime.Acquire();
}

std::int32_t CQuorvaneDb::LastReadingGet() const
{
    std::lock_guard lock(_lock);
    return _reading;
}

std::int32_t CQuorvaneDb::LastCommittedReadingGet() const
{
    std::lock_guard lock(_lock);
    return _committedReading;
}

std::string CQuorvaneDb::_CommittedFileGet()
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    // What is read of the file holds the rows written so far.
    _CommitNow();
    return _database.NameGet();
}

std::int64_t CQuorvaneDb::EntriesGet()
{
    const std::string source = _CommittedFileGet();
    // Outside the lock, as an export reads: the writer never waits for a count.
    try {
        CConnection reader;
        reader.Open(source, CConnection::Access::ReadOnly);
        return RowCountRead(reader);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

void CQuorvaneDb::Commit()
{
    const AtScopeEnd tell{[this] { _Tell(); }};
    std::lock_guard lock(_lock);
    _RequireOpen();
    _CommitNow();
}

void CQuorvaneDb::Export(const ExportOptions& options)
{
    const std::string source = _CommittedFileGet();
    // Outside the lock: the writer never waits for an export.
    try {
        CAtomicExportFile file;
        Database::Export(options, source, file, _missingRows);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

std::vector<AliasRow> CQuorvaneDb::_AliasRows()
{
    std::lock_guard lock(_lock);
    _RequireOpen();
    try {
        return AliasRowsRead(_database);
    } catch (const logdb_error& e) {
        throw database_error(e.what());
    }
}

std::string CQuorvaneDb::ExportColumns(const ExportOptions& options)
{
    return Database::ExportColumns(options, _AliasRows());
}

std::string CQuorvaneDb::ExportWhere(const ExportOptions& options) const
{
    return Database::ExportWhere(options);
}

std::string CQuorvaneDb::ExportStatement(const ExportOptions& options)
{
    return Database::ExportStatement(options, _AliasRows());
}

} // namespace Orvik::Quorvane::Database
