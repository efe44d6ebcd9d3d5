#include "LogDb/Connection.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "Plintho/File/AtomicFile.h"
#include "Plintho/Text/HexEscape.h"
#include "SystemErrorVfs.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr int BusyTimeoutMilliseconds = static_cast<int>(CConnection::BusyTime.count());

// What the system said when a file operation failed ("File too large", "No
// space left on device", "Disk quota exceeded"): the engine's own text alone
// names no cause. The file layer's note of it, else the engine's.
std::string SystemCause(sqlite3* database, int result)
{
    const int primary = result & 0xFF;
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN) return {};
    int code = SystemErrorVfs::FirstGet();
    if (code == 0 && database) code = sqlite3_system_errno(database);
    return code != 0 ? std::string(" (") + std::strerror(code) + ")" : std::string();
}

std::string EngineText(sqlite3* database, int result)
{
    if (database && sqlite3_errcode(database) == result)
        return sqlite3_errmsg(database) + SystemCause(database, result);
    return sqlite3_errstr(result) + SystemCause(database, result);
}

[[noreturn]] void Fail(sqlite3* database, int result)
{
    throw logdb_error(EngineText(database, result));
}

// Code page 1252's characters 0x80-0x9F; the rest of the upper half is
// Latin-1. Unassigned positions become U+FFFD.
constexpr char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character that begins at `i`, and the bytes it takes; none when no
// valid UTF-8 sequence begins there.
std::optional<std::pair<char32_t, std::size_t>> Utf8Character(std::string_view bytes, std::size_t i)
{
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra;
    char32_t value;
    if (c < 0x80) {
        return std::pair{char32_t(c), std::size_t(1)};
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, value = c & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + extra >= bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static constexpr char32_t Smallest[4] = {0, 0x80, 0x800, 0x10000};
    if (value < Smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return std::pair{value, extra + 1};
}

[[noreturn]] void CreateFail(const std::filesystem::path& path, int code)
{
    throw logdb_error("Could not create " + path.string() + ": " + std::strerror(code));
}

// The finished file takes its name, never over one that took it meanwhile,
// and the folder is flushed so that the name survives a crash too.
void NameTake(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int code = errno;
        // A file system without it: a hard link is as exclusive.
        if (code != EINVAL && code != ENOSYS) CreateFail(to, code);
        if (::link(from.c_str(), to.c_str()) != 0) CreateFail(to, errno);
        ::unlink(from.c_str());
    }
    std::filesystem::path folder = to.parent_path();
    if (folder.empty()) folder = ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// A database file's header: its first 100 bytes; bytes 18 and 19 are 2 in
// write-ahead mode.
constexpr std::size_t WriteVersionOffset = 18;
constexpr std::size_t ReadVersionOffset = 19;
constexpr char WriteAheadVersion = 2;

// The file as an engine URI that reads it as it lies: no locks, no journal
// and nothing made beside it. Every byte but the plainest is %-escaped (the
// engine reads the hex digits in either case), so no name can add a
// parameter.
std::string ImmutableUri(const std::filesystem::path& path)
{
    const auto plain = [](unsigned char c, std::size_t) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '-' || c == '_' || c == '~';
    };
    return "file://" + Plintho::Text::HexEscape(std::filesystem::absolute(path).string(), '%', plain) + "?immutable=1";
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto character = Utf8Character(bytes, i);
        if (!character) return false;
        i += character->second;
    }
    return true;
}

} // namespace

// ---- CStatement --------------------------------------------------------------

CStatement::~CStatement()
{
    sqlite3_finalize(_statement);
}

CStatement::CStatement(CStatement&& other) noexcept : _database(other._database), _statement(other._statement)
{
    other._statement = nullptr;
}

CStatement& CStatement::operator=(CStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(_statement);
        _database = other._database;
        _statement = other._statement;
        other._statement = nullptr;
    }
    return *this;
}

void CStatement::_Check(int result) const
{
    if (result != SQLITE_OK) Fail(_database, result);
}

int CStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(_statement);
}
void CStatement::BindNull(int index)
{
    _Check(sqlite3_bind_null(_statement, index + 1));
}
void CStatement::BindInteger(int index, std::int64_t value)
{
    _Check(sqlite3_bind_int64(_statement, index + 1, value));
}
void CStatement::BindDouble(int index, double value)
{
    _Check(sqlite3_bind_double(_statement, index + 1, value));
}
void CStatement::BindText(int index, std::string_view text)
{
    _Check(sqlite3_bind_text64(_statement, index + 1, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool CStatement::Step()
{
    SystemErrorVfs::Clear();
    const int result = sqlite3_step(_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    const std::string text = EngineText(_database, result);
    sqlite3_reset(_statement);
    throw logdb_error(text);
}

void CStatement::Reset()
{
    sqlite3_reset(_statement);
}
void CStatement::ClearBindings()
{
    sqlite3_clear_bindings(_statement);
}
int CStatement::ColumnCount() const
{
    return sqlite3_column_count(_statement);
}
std::string CStatement::ColumnName(int column) const
{
    const char* name = sqlite3_column_name(_statement, column);
    return name ? TextFromStored(name) : std::string();
}
bool CStatement::IsNull(int column) const
{
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}
CStatement::Kind CStatement::ColumnKind(int column) const
{
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}
std::int64_t CStatement::Integer(int column) const
{
    return sqlite3_column_int64(_statement, column);
}
double CStatement::Double(int column) const
{
    return sqlite3_column_double(_statement, column);
}
std::string CStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    if (!text) return {};
    return TextFromStored(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column))));
}

std::string_view CStatement::TextRaw(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    if (!text) return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)));
}

// ---- CConnection -------------------------------------------------------------

CConnection::~CConnection()
{
    Close();
}

CConnection::CConnection(CConnection&& other) noexcept
    : _database(other._database), _access(other._access), _readerWait(other._readerWait),
      _writeAheadAsked(other._writeAheadAsked)
{
    other._database = nullptr;
}

CConnection& CConnection::operator=(CConnection&& other) noexcept
{
    if (this != &other) {
        Close();
        _database = other._database;
        _access = other._access;
        _readerWait = other._readerWait;
        _writeAheadAsked = other._writeAheadAsked;
        other._database = nullptr;
    }
    return *this;
}

void CConnection::FileCreate(const std::filesystem::path& path, const std::function<void(CConnection&)>& build)
{
    if (path.empty()) throw std::invalid_argument("Path");
    // An existing path, a dangling link included, is never touched.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) CreateFail(path, EEXIST);
    if (errno != ENOENT) CreateFail(path, errno);
    // Made under a hidden name of the kind every saved file is written under,
    // so that what a maker killed meanwhile left behind goes now.
    Plintho::File::CAtomicFile::StaleTemporariesRemove(path.string());
    std::filesystem::path temporary;
    try {
        temporary = Plintho::File::CAtomicFile::TemporaryCreate(path.string());
    } catch (const Plintho::File::open_error& error) {
        throw logdb_error("Could not create " + path.string() + ": " + error.what());
    }
    try {
        {
            CConnection connection;
            connection.Open(temporary, Access::ReadWrite);
            // An empty file is an empty database; writing the header makes it
            // one that every reader recognises.
            connection.Execute("PRAGMA user_version = 0; VACUUM;");
            if (build) build(connection);
        }
        // Closed in rollback mode after its last commit: nothing may be left
        // beside it that the name would lose.
        for (const char* suffix : {"-wal", "-journal"}) {
            std::filesystem::path side = temporary;
            side += suffix;
            if (std::filesystem::exists(side)) throw logdb_error("Could not create " + path.string() + ": unfinished");
        }
        NameTake(temporary, path);
    } catch (...) {
        DatabaseFilesRemove(temporary);
        throw;
    }
}

void DatabaseFilesRemove(const std::filesystem::path& path) noexcept
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        std::filesystem::path file = path;
        file += suffix;
        std::filesystem::remove(file, ignored);
    }
}

// The file alone is then the whole database as far as anyone can read it,
// which a connection would yet make journal files beside (rows in a -wal
// beside it are read only through a plain connection).
bool WriteAheadWithoutJournal(const std::filesystem::path& path) noexcept
{
    char header[ReadVersionOffset + 1] = {};
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return false;
    const ssize_t read = ::pread(descriptor, header, sizeof header, 0);
    ::close(descriptor);
    if (read != static_cast<ssize_t>(sizeof header)) return false;
    if (header[WriteVersionOffset] != WriteAheadVersion && header[ReadVersionOffset] != WriteAheadVersion) return false;
    std::filesystem::path wal = path;
    wal += "-wal";
    std::error_code error;
    return !std::filesystem::exists(wal, error) && !error;
}

std::optional<std::string> NotAFileReason(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    switch (type) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return std::nullopt;
    case std::filesystem::file_type::directory:
        return "it is a folder, not a file";
    case std::filesystem::file_type::fifo:
        return "it is a named pipe, not a file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return "it is a device, not a file";
    case std::filesystem::file_type::socket:
        return "it is a socket, not a file";
    default:
        return "it is not a file";
    }
}

void CConnection::Open(const std::filesystem::path& path, Access access)
{
    Close();
    if (const std::optional<std::string> reason = NotAFileReason(path))
        throw logdb_error(path.string() + ": " + *reason + ".");
    // The engine takes a name that begins "file:" as a URI.
    std::string name = path.string().starts_with("file:") ? "./" + path.string() : path.string();
    int flags = (access == Access::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                SQLITE_OPEN_EXRESCODE;
    if (access == Access::Look && WriteAheadWithoutJournal(path)) {
        name = ImmutableUri(path);
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* database = nullptr;
    SystemErrorVfs::Clear();
    const int result = sqlite3_open_v2(name.c_str(), &database, flags, SystemErrorVfs::NameGet());
    if (result != SQLITE_OK) {
        const std::string text =
            (database ? sqlite3_errmsg(database) : sqlite3_errstr(result)) + SystemCause(database, result);
        sqlite3_close(database);
        throw logdb_error(path.string() + ": " + text);
    }
    _database = database;
    _access = access;
    _writeAheadAsked = false;
    sqlite3_busy_timeout(_database, BusyTimeoutMilliseconds);
    try {
        // Reading the schema proves the file is a database at all.
        Execute("SELECT count(*) FROM sqlite_master;");
        if (access == Access::ReadWrite) Execute("PRAGMA synchronous = FULL;");
    } catch (...) {
        sqlite3_close(_database);
        _database = nullptr;
        try {
            throw;
        } catch (const logdb_error& error) {
            throw logdb_error(path.string() + ": " + error.what());
        }
    }
}

void CConnection::Close() noexcept
{
    if (!_database) return;
    if (_access == Access::ReadWrite) {
        if (InTransaction()) sqlite3_exec(_database, "ROLLBACK;", nullptr, nullptr, nullptr);
        // Only a file this connection wrote to or asked the journal of is
        // finished: one it only read (a file refused after a look) is left
        // as it was found, its journal mode included.
        if (_writeAheadAsked || sqlite3_total_changes(_database) > 0) FileFinish();
    }
    sqlite3_close_v2(_database);
    _database = nullptr;
}

std::string CConnection::_JournalModeSet(const char* sql) noexcept
{
    std::string mode;
    sqlite3_exec(
        _database, sql,
        [](void* out, int columns, char** values, char**) {
            if (columns > 0 && values[0] != nullptr) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    return mode;
}

bool CConnection::WriteAheadBegin() noexcept
{
    if (!_database || _access != Access::ReadWrite) return false;
    _writeAheadAsked = true;
    return _JournalModeSet("PRAGMA journal_mode = WAL;") == "wal";
}

bool CConnection::Checkpoint() noexcept
{
    if (!_database || _access != Access::ReadWrite) return true;
    int frames = -1;
    int copied = -1;
    const int result = sqlite3_wal_checkpoint_v2(_database, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    // Outside write-ahead mode both counts are -1: the file is all there is.
    return result == SQLITE_OK && frames == copied;
}

bool CConnection::FileFinish() noexcept
{
    if (!_database || _access != Access::ReadWrite) return true;
    if (InTransaction()) return false;
    int frames = -1;
    int copied = -1;
    int result = sqlite3_wal_checkpoint_v2(_database, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    // A reader whose snapshot is older than the last commit keeps pages back
    // until it lets go: waited for, the reader wait at most.
    if (result != SQLITE_OK || frames != copied) {
        sqlite3_busy_timeout(_database, static_cast<int>(std::max<std::int64_t>(_readerWait.count(), 0)));
        result = sqlite3_wal_checkpoint_v2(_database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &frames, &copied);
    }
    const bool copiedAll = (result == SQLITE_OK || result == SQLITE_BUSY) && frames == copied;
    // Leaving the write-ahead journal needs the file to itself: while another
    // connection has it open the file stays in that mode, whole all the same
    // once every page is copied. Nothing to wait for there.
    sqlite3_busy_timeout(_database, 0);
    const std::string mode = _JournalModeSet("PRAGMA journal_mode = DELETE;");
    sqlite3_busy_timeout(_database, BusyTimeoutMilliseconds);
    return copiedAll || mode == "delete";
}

bool CConnection::FileGone() noexcept
{
    int moved = 0;
    if (!_database || sqlite3_file_control(_database, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}

std::string CConnection::NameGet() const
{
    const char* name = _database ? sqlite3_db_filename(_database, "main") : nullptr;
    return name ? name : std::string();
}

void CConnection::Execute(const std::string& sql)
{
    char* message = nullptr;
    SystemErrorVfs::Clear();
    const int result = sqlite3_exec(_database, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        const std::string text = (message ? message : sqlite3_errstr(result)) + SystemCause(_database, result);
        sqlite3_free(message);
        throw logdb_error(text);
    }
}

CStatement CConnection::Prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    SystemErrorVfs::Clear();
    const int result =
        sqlite3_prepare_v2(_database, sql.c_str(), static_cast<int>(sql.size() + 1), &statement, nullptr);
    if (result != SQLITE_OK) Fail(_database, result);
    return CStatement(_database, statement);
}

bool CConnection::TableExists(std::string_view table)
{
    CStatement query = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;");
    query.BindText(0, table);
    return query.Step();
}

std::vector<CConnection::Column> CConnection::Columns(std::string_view table)
{
    CStatement query = Prepare("SELECT name, type FROM pragma_table_info(?) ORDER BY cid;");
    query.BindText(0, table);
    std::vector<Column> columns;
    while (query.Step())
        columns.push_back({query.Text(0), query.Text(1)});
    return columns;
}

void CConnection::Begin()
{
    Execute("BEGIN;");
}
void CConnection::Commit()
{
    Execute("COMMIT;");
}
void CConnection::Rollback() noexcept
{
    if (InTransaction()) sqlite3_exec(_database, "ROLLBACK;", nullptr, nullptr, nullptr);
}
bool CConnection::InTransaction() const
{
    return _database && sqlite3_get_autocommit(_database) == 0;
}

// ---- Texts -------------------------------------------------------------------

std::string DecimalText(std::int64_t value)
{
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string QuoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string TextFromStored(std::string_view bytes)
{
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t(Cp1252High[c - 0x80]) : char32_t(c));
    }
    return out;
}

std::size_t CharacterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::size_t CharacterOffset(std::string_view utf8, std::size_t index)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (count++ == index) return i;
    }
    return utf8.size();
}

std::u32string CharactersFromText(std::string_view utf8)
{
    std::u32string characters;
    characters.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto character = Utf8Character(utf8, i);
        characters += character ? character->first : char32_t(0xFFFD);
        i += character ? character->second : 1;
    }
    return characters;
}

std::string Cp1252FromText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : CharactersFromText(utf8)) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        const auto* high = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        out += high != std::end(Cp1252High) && c != 0xFFFD ? char(0x80 + (high - std::begin(Cp1252High))) : '?';
    }
    return out;
}

} // namespace Orvik::Quorvane::Database
