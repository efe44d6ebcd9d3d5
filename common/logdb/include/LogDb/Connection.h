// One connection to a log database file, and its prepared statements.
//
// Every connection waits up to 5 s for a lock another program holds.
// Read-write connections synchronise fully, so a committed row survives a
// crash. The file stays in rollback-journal mode, a single file, until a
// writer asks for the write-ahead journal, which lets other programs read
// while it commits often; finishing the file (and the close of a connection
// that wrote or asked for that journal) copies every committed page into the
// file itself and leaves that mode again, so a finished log is a single file
// that opens read-only anywhere. A file a connection only read, such as one
// refused after a look, is closed as it was found.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LogDb/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Orvik::Quorvane::Database {

class CConnection;

/// A prepared statement; parameters and columns count from 0.
class CStatement {
public:
    CStatement() = default;
    ~CStatement();
    CStatement(CStatement&& other) noexcept;
    CStatement& operator=(CStatement&& other) noexcept;
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    int ParameterCount() const;
    void BindNull(int index);
    void BindInteger(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view text);

    /// Runs the statement one step: true while it yields a row. Throws
    /// logdb_error with the engine's text on failure (the statement is reset).
    bool Step();
    /// Makes the statement ready to run again; bindings stay.
    void Reset();
    void ClearBindings();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    bool IsNull(int column) const;
    /// The storage class of the cell in the current row.
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind ColumnKind(int column) const;
    std::int64_t Integer(int column) const;
    double Double(int column) const;
    /// The cell as text; stored text that is not UTF-8 is read as code page
    /// 1252 (files written by older programs).
    std::string Text(int column) const;
    /// The cell's stored bytes as text, unconverted; valid until the next
    /// step or reset.
    std::string_view TextRaw(int column) const;

    bool IsValid() const { return _statement != nullptr; }

private:
    friend class CConnection;
    CStatement(sqlite3* database, sqlite3_stmt* statement) : _database(database), _statement(statement) {}
    void _Check(int result) const;

    sqlite3* _database = nullptr;
    sqlite3_stmt* _statement = nullptr;
};

class CConnection {
public:
    /// Look: read-only, and nothing is made in or beside the file, for
    /// deciding what a file is before a connection that may make something
    /// there, and for a reader that leaves the folder as it found it. A file
    /// in write-ahead mode without its -wal beside it (which a reader would
    /// make) is read as it lies, without locks and without journal files:
    /// nobody writes such a file in that mode (WriteAheadWithoutJournal). One
    /// with its -wal is read through it, as any reader does: what was written
    /// last, its tables too, may lie there alone.
    enum class Access { ReadOnly, ReadWrite, Look };
    /// How long a statement waits for a lock another program holds.
    static constexpr std::chrono::milliseconds BusyTime{5000};

    CConnection() = default;
    ~CConnection();
    CConnection(CConnection&& other) noexcept;
    CConnection& operator=(CConnection&& other) noexcept;
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    /// Creates a new database file, whole or not at all: it is made under a
    /// hidden temporary name in the same folder (".<name>.tmp-<process>-..."),
    /// `build` writes into it, and only once that has returned and the file
    /// is closed does it take its name, never over a file that took the name
    /// meanwhile. Refuses a path that exists (nothing there is touched); an
    /// empty path is invalid_argument "Path". On failure the temporary file
    /// is removed; a process killed on the way leaves only that hidden file.
    static void FileCreate(const std::filesystem::path& path, const std::function<void(CConnection&)>& build = {});

    /// Opens an existing file; never creates one. Throws logdb_error naming
    /// the file ("PATH: file is not a database") when it is missing, is not
    /// a regular file or is not a database. A name that begins "file:" is a
    /// file name like any other, never a URI.
    void Open(const std::filesystem::path& path, Access access);
    /// Closes the connection; read-write: what is not committed is rolled
    /// back, and a file this connection wrote to or asked the write-ahead
    /// journal of is finished first (FileFinish). Never throws.
    void Close() noexcept;

    /// Read-write: the write-ahead journal, for a writer that commits often
    /// while others read. False when it could not be had (another program
    /// held a lock the busy time long); the file then stays in rollback
    /// mode, which serves as well, only slower.
    bool WriteAheadBegin() noexcept;
    /// Read-write: copies the committed pages of the write-ahead journal into
    /// the file itself, as far as other readers allow, without waiting. True
    /// when the file alone now holds everything committed.
    bool Checkpoint() noexcept;
    /// Read-write, no transaction open: makes the file alone hold everything
    /// committed and leaves the write-ahead journal when no other connection
    /// has the file open. A reader whose snapshot holds pages back is waited
    /// for the reader wait. True when the file alone is whole; false when a
    /// reader kept committed pages in the journal beside it.
    bool FileFinish() noexcept;
    /// How long finishing the file (FileFinish, Close) waits for another
    /// program's reader; the busy time until set.
    void ReaderWaitSet(std::chrono::milliseconds wait) noexcept { _readerWait = wait; }
    /// Whether the file is no longer at its path (removed, or its folder
    /// removed or renamed): what is written then reaches no file anyone finds.
    bool FileGone() noexcept;
    bool IsOpen() const { return _database != nullptr; }
    /// The file's full path as the engine reports it.
    std::string NameGet() const;

    void Execute(const std::string& sql);
    CStatement Prepare(const std::string& sql);

    /// Whether the file holds a table of this name.
    bool TableExists(std::string_view table);
    /// The columns of a table in order, and their declared types.
    struct Column {
        std::string name;
        std::string type;
    };
    std::vector<Column> Columns(std::string_view table);

    void Begin();
    void Commit();
    void Rollback() noexcept;
    /// Whether a transaction is open. After a failed step the engine may have
    /// rolled the whole transaction back on its own: ask here, never assume.
    bool InTransaction() const;

private:
    /// Runs a journal-mode statement; the mode it reports, empty on failure.
    std::string _JournalModeSet(const char* sql) noexcept;

    sqlite3* _database = nullptr;
    Access _access = Access::ReadOnly;
    std::chrono::milliseconds _readerWait = BusyTime;
    /// WriteAheadBegin was called since the file was opened.
    bool _writeAheadAsked = false;
};

/// Why `path` cannot be opened as a file when something else stands there:
/// "it is a folder, not a file" (a named pipe, a device, a socket likewise);
/// none for a regular file or when nothing is there. Opening such a thing
/// could block for ever (a pipe) or read what is no file (a device).
std::optional<std::string> NotAFileReason(const std::filesystem::path& path);

/// Whether the file is in write-ahead form with no -wal beside it: a copy
/// taken alone of a log being written, or a log whose -wal was lost after
/// its writer stopped short. What the writer had not yet copied from its
/// -wal into the file itself is not in it. False for a file that cannot be
/// read. Never throws.
bool WriteAheadWithoutJournal(const std::filesystem::path& path) noexcept;

/// Removes a database file and the journal files the engine keeps beside it
/// (-wal, -shm, -journal); what is not there is skipped. Never throws.
void DatabaseFilesRemove(const std::filesystem::path& path) noexcept;

/// An integer in decimal, whatever the locale.
std::string DecimalText(std::int64_t value);

/// The identifier in double quotes, inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);

/// Text stored by another program: UTF-8 as it is; anything else read as code
/// page 1252 and converted to UTF-8.
std::string TextFromStored(std::string_view bytes);

/// Characters (not bytes) of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);
/// Bytes of a UTF-8 text before its character number `index` (all of them
/// when it is shorter): where a text cut to `index` characters ends.
std::size_t CharacterOffset(std::string_view utf8, std::size_t index);

/// The characters of a UTF-8 text; a byte that begins no valid sequence is
/// U+FFFD.
std::u32string CharactersFromText(std::string_view utf8);

/// A UTF-8 text in code page 1252; characters it lacks become '?'.
std::string Cp1252FromText(std::string_view utf8);

} // namespace Orvik::Quorvane::Database
