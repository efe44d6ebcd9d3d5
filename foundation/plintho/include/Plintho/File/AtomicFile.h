// Saving a user's file without ever damaging the one already there: the new
// content goes into a temporary file beside it, which is flushed to disk,
// given the old file's permissions and then renamed over it. Every failure is
// reported; on failure the old file is untouched and the temporary removed.
//
// The temporary file is hidden: "." + name + ".tmp-<process id>-<count>-<stamp>",
// locked (flock) while the save runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xstl/exceptions.h"

namespace Plintho::File {

/// The file could not be created: no writable folder, a read-only file, or a
/// path that names no regular file. Nothing was written.
class open_error : public xstl::io_error {
public:
    explicit open_error(const std::string& text) : xstl::io_error(text) {}
};

class CAtomicFile {
public:
    /// Creates the temporary file beside `path` (beside the file a symbolic
    /// link points to, so the link stays). Throws open_error when the file
    /// could not be written in place.
    explicit CAtomicFile(const std::string& path);
    /// Without a Commit the temporary file is removed and the old file stays.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    /// Appends bytes; io_error on failure (a full disk, a size limit).
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    /// Replaces bytes written before, from `offset` on; io_error on failure.
    void Rewrite(std::uint64_t offset, std::string_view bytes);
    /// Flushes to disk, applies the permissions and renames over the target;
    /// io_error on failure, after which the old file is still in place. Once
    /// the rename is done the save has succeeded: a folder that cannot be
    /// flushed afterwards is written to the debug output only.
    void Commit();

    /// Creates or replaces `path` with `bytes` in one go.
    static void Save(const std::string& path, std::string_view bytes);

    /// Creates a new empty file beside `path` under a temporary name of the
    /// same kind, for a writer that fills it by other means and gives it its
    /// name itself; returns its path. open_error on failure.
    static std::string TemporaryCreate(const std::string& path);

    /// Removes, from the folder a save of `path` writes its temporary file
    /// into, the temporary files of saves that died before they were done (a
    /// process killed while it wrote), with the journal and write-ahead files
    /// a database made under such a name keeps beside it. A temporary is held while its save
    /// runs: the save keeps a lock on it, and its name holds the saving
    /// process's id; one that is locked, or whose process lives (this one
    /// included), stays. Never throws; what cannot be removed stays.
    static void StaleTemporariesRemove(const std::string& path) noexcept;

private:
    void _Discard() noexcept;

    std::string _target;    // the file being replaced (links resolved)
    std::string _temporary; // the file being written
    int _descriptor = -1;
    bool _committed = false;
};

} // namespace Plintho::File
