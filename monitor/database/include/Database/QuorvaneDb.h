// One log database (.qvd) as a log writes it: creation with the log's
// schema, validation of an existing file, one row per log interval (timed
// and remote-control modes) or per cycle of input updates (direct mode),
// with the statistics of the readings in between.
//
// Rows commit at once when the last commit is at least 250 ms old, else 250 ms
// after it, with a further row or without one: durable at logging rates,
// batched under load. While a log writes, its file is in write-ahead mode and
// the committed pages reach the file itself every 2 s; finishing the log puts
// all of them there and leaves that mode, so the file alone is the whole log.
//
// What the user must know is told on the device-status log (and the first
// loss of readings in a box too), from whatever thread wrote, once the
// wrapper's lock is let go: readings being lost (a row or a commit failed,
// the file was moved or removed), writing again after that, and a file
// another program's reading kept from being finished.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Export/ExportOptions.h"
#include "LogDb/ChannelStatistics.h"
#include "LogDb/Connection.h"
#include "LogDb/Schema.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Database {

/// A failure of a log database, with the engine's description or the text
/// of what is wrong with the file.
struct database_error : public xstl::io_error {
    explicit database_error(const std::string& text) : xstl::io_error(text) {}
};

class CQuorvaneDb {
public:
    using CTime = Plintho::System::Time::CTime;
    using CRelativeTime = Plintho::System::Time::CRelativeTime;
    using ExportOptions = Database::ExportOptions;

    /// The logging parameters of a log.
    struct Info {
        CRelativeTime interval;
        std::int32_t mode = 0;
        std::uint8_t bath = 0;
        std::uint32_t bathCount = 0;
        std::map<std::uint16_t, std::int32_t> channels; ///< id -> unit code of the stored values
        std::uint32_t statisticsMask = 1;
    };

    /// Where the aliases of the logged inputs come from when a database is
    /// created: the alias of an input of the current configuration, none
    /// for an id it lacks. Without one (the program's case) they are the
    /// device engine's inputs, reached through device access.
    using InputAliasSource = std::function<std::optional<std::string>(std::uint16_t id)>;
    static void InputAliasSourceSet(InputAliasSource source);

    /// Creates a new log database with the schema of `info`. Refuses an
    /// existing path (left untouched); any later failure removes the file
    /// and its journal files again.
    static void Create(const std::string& path, const Info& info);
    /// Creates the empty database file; refuses an existing path.
    static void FileCreate(const std::string& path);

    /// Opens `path` (a file that is no database: database_error naming it);
    /// with `validate`, an invalid file throws database_error "Not a valid
    /// QVM database …" with the file and why on a line of their own, for the
    /// caller to show; it is refused before anything is made beside it, so
    /// the file and its folder are left as they were. A valid one left
    /// unfinished when it was last closed is finished (unless another
    /// program still reads it: then once it lets go).
    CQuorvaneDb(const std::string& path, bool validate);
    ~CQuorvaneDb();
    CQuorvaneDb(const CQuorvaneDb&) = delete;
    CQuorvaneDb& operator=(const CQuorvaneDb&) = delete;

    void Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    std::string NameGet() const;

    void SchemaCreate();
    /// Whether the file holds a log, taking its layout when so; when not,
    /// why into `fault` (when given).
    bool Validate(std::string* fault = nullptr);

    void InfoGet(Info& info) const;
    /// What the log says of the stand-in libraries it was made on (empty
    /// for a log of measurements). A row written while a device that
    /// delivers one of the log's inputs runs on a stand-in vendor library
    /// first names that library and that device there; other devices of the
    /// process leave the log as it is.
    std::string StandInNoteGet();
    /// What an export of the log says of it (Database::ExportNote): the
    /// stand-in note, and that its latest rows may be missing when its file
    /// lacked its -wal at the open (Database::MissingRowsNote), which the
    /// file no longer shows once finished.
    std::string ExportNoteGet();
    std::vector<std::string> AliasesGet();
    std::string AliasGet(std::uint16_t id);

    void AddTimedEntry(const CTime& time, const std::map<std::uint16_t, double>& values);
    void AddDirectEntry(const CTime& time, std::uint16_t id, double value);
    void NextEntryTimeReset();
    std::int32_t LastReadingGet() const;
    /// The reading number of the last row known to be on disk; -1 before any.
    std::int32_t LastCommittedReadingGet() const;
    /// The number of readings the file holds, the rows written so far
    /// committed first.
    std::int64_t EntriesGet();
    /// Commits the rows written so far.
    void Commit();
    /// Commits the rows written so far and makes the file alone hold all of
    /// them, back in rollback mode when no other program has it open. False,
    /// and the device-status log says so, when another program's snapshot
    /// kept rows in the journal beside it the busy time long (while the
    /// program ends: until its deadline); they reach the file once it lets
    /// go. Writing again takes up the write-ahead journal again.
    bool Finish();
    /// Why readings of this log are being lost; empty while it writes.
    std::string LossGet() const;

    /// While one lives the program is ending: finishing or closing logs
    /// waits for other programs' readers `readerWait` at the most, all logs
    /// together (time spent between them does not count), and the logs left
    /// unfinished are kept for UnfinishedGet. One at a time.
    class CProgramEnd {
    public:
        explicit CProgramEnd(std::chrono::milliseconds readerWait);
        ~CProgramEnd();
        CProgramEnd(const CProgramEnd&) = delete;
        CProgramEnd& operator=(const CProgramEnd&) = delete;
        /// The logs left unfinished since it began, each once, in that order.
        std::vector<std::string> UnfinishedGet() const;
    };
    /// What a user must know of the log `path` that another program's
    /// reading kept unfinished: while the log is open, or once it is closed.
    static std::string UnfinishedText(const std::string& path, bool open);
    /// What the commit timer does: commits the open rows when their commit
    /// is due and copies committed pages into the file when that is due;
    /// nothing while another thread uses the database. When to call again;
    /// time_point::max() for nothing pending.
    std::chrono::steady_clock::time_point Flush() noexcept;

    /// Exports what `options` ask for: the rows written so far are committed,
    /// then the file is read in a transaction of its own while the log may
    /// go on writing. The target is replaced only by a complete file. Every
    /// failure is a database_error whose text names the file involved.
    void Export(const ExportOptions& options);
    /// The parts of the export statement and the whole of it, as the
    /// developer output shows them.
    std::string ExportColumns(const ExportOptions& options);
    std::string ExportWhere(const ExportOptions& options) const;
    std::string ExportStatement(const ExportOptions& options);

    static constexpr const char* InvalidText =
        "Not a valid QVM database or the database doesn't match the current hardware configuration.";

private:
    struct PendingEntry {
        CTime time;
        double value = 0.0;
    };

    struct Notice {
        std::string text;
        bool box = false; // in a box too, not only on the device-status log
    };

    void _RequireOpen() const;
    /// Tells what the wrapper noted for the user; never under its lock.
    void _Tell() noexcept;
    void _Note(std::string text, bool box);
    /// A row or a commit failed: readings are being lost, told once until
    /// rows reach the file again.
    void _LossNote(const std::string& why);
    void _WrittenNote();
    /// Finishing the file waits for readers as long as the program may.
    void _ReaderWaitChoose();
    void _UnfinishedNote(bool open);
    /// Closes the connection, a valid log finished first as far as readers
    /// let it.
    void _Close() noexcept;
    void _AddTimedEntry(const CTime& time, const std::map<std::uint16_t, double>& values);
    void _RowWrite(const CTime& time, const std::map<std::uint16_t, double>& values);
    void _CommitIfDue();
    /// Names in the description every device of the log's inputs on a
    /// stand-in that it lacks.
    void _StandInsMark();
    void _CommitNow();
    /// Commits the rows written so far; the file that then holds them.
    std::string _CommittedFileGet();
    void _CheckpointNow();
    LogLayout _Layout() const;
    std::vector<AliasRow> _AliasRows();

    // Guards every member below and the connection: the user-interface calls
    // and the commit timer never overlap the writer. Innermost but for the
    // commit timer's wake-up lock, the notice lock, the program end's and
    // the hardware layer's record of stand-ins: nothing else that takes a
    // lock is called under it.
    mutable std::mutex _lock;
    CConnection _database;
    Info _info;
    std::vector<std::string> _aliases;
    std::map<std::uint16_t, AliasRow> _columns; // where each logged id's values go
    CChannelStatistics _statistics;
    CTime _nextEntryTime;
    std::map<std::uint16_t, PendingEntry> _pending;
    CTime _timeZero;
    std::int32_t _reading = -1;
    std::int32_t _committedReading = -1;
    std::optional<CRowWriter> _writer;
    std::chrono::steady_clock::time_point _lastCommit; // the last commit tried
    std::chrono::steady_clock::time_point _lastCheckpoint;
    bool _journalChosen = false;  // the writer asked for write-ahead since the open or the finish
    bool _writeAhead = false;     // and has it
    bool _uncheckpointed = false; // committed pages may be only in the journal
    bool _valid = false;          // validated as a log: ours to finish
    // The file lacked its -wal at the open: why its latest rows may be missing.
    std::string _missingRows;
    std::int32_t _lossReading = -1; // the reading number at the last loss
    mutable std::mutex _noticeLock; // guards _loss and _untold; innermost
    std::string _loss;              // why readings are being lost; empty while the log writes
    std::vector<Notice> _untold;    // noted under the lock, told after it
    /// The stand-in sentences the description holds, as far as this wrapper knows.
    std::vector<std::string> _standIns;
    /// The stand-in use last looked at (0: never); rows ask again only when it moved.
    std::uint64_t _standInChangesSeen = 0;
};

} // namespace Orvik::Quorvane::Database
