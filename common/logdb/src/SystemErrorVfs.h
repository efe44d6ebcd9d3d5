// The engine's file layer with what the system said kept: every log
// database is opened through a thin layer over the engine's default one that
// notes, per thread, the error code (errno) of the first file operation that
// failed since it was last cleared. The engine's own record of it
// (sqlite3_system_errno) is lost once a write-ahead log has run: a failed
// commit there reads "disk I/O error" with no code, and a full disk, a quota
// and a file size limit could not be told apart.
#pragma once

namespace Orvik::Quorvane::Database::SystemErrorVfs {

/// The layer's name for sqlite3_open_v2, registered on first use.
const char* NameGet();

/// Forgets what was noted on this thread: called before each engine call.
void Clear() noexcept;

/// The error code of the first file operation that failed on this thread
/// since Clear; 0 when none did (or the system gave none).
int FirstGet() noexcept;

} // namespace Orvik::Quorvane::Database::SystemErrorVfs
