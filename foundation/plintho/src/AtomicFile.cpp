#include "Plintho/File/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"

namespace Plintho::File {

namespace {

constexpr int TemporaryAttempts = 100;
constexpr const char TemporaryMark[] = ".tmp-";

// Distinguishes the temporary names of saves running at the same time.
std::atomic<unsigned> temporaryCounter{0};

std::string Failure(const std::string& path, const char* step, int code)
{
    return path + ": " + step + " failed: " + SystemMessage(code);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FolderFlushNote(const std::string& path, int code)
{
    Debug::Output("\tWARNING: " + Failure(path, "flushing the folder", code) + "; the file is saved.\n");
}

// The file a symbolic link stands for, so that saving keeps the link.
std::string ResolvedTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string TemporaryName(const std::string& target, unsigned count, unsigned long stamp)
{
    return "." + NameOf(target) + TemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(count) + "-" +
           std::to_string(stamp);
}

// A new file named as TemporaryName beside `target`, opened for writing.
int TemporaryOpen(const std::string& target, std::string& temporary)
{
    const std::string folder = FolderOf(target);
    const auto stamp = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        temporary = folder + "/" + TemporaryName(target, temporaryCounter.fetch_add(1), stamp % 1000000);
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) throw open_error(Failure(target, "create", errno));
    }
    throw open_error(Failure(target, "create", EEXIST));
}

// A database made under a temporary name keeps its journal and write-ahead
// files beside it, named after it.
std::string_view SideFileSuffixStrip(std::string_view name)
{
    for (const std::string_view suffix : {"-journal", "-wal", "-shm"})
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return name.substr(0, name.size() - suffix.size());
    return name;
}

// The saving process of a file named as TemporaryName (or of a side file of
// one) names them; none for any other name.
std::optional<pid_t> TemporaryOwner(std::string_view name)
{
    name = SideFileSuffixStrip(name);
    const auto mark = name.rfind(TemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return std::nullopt;
    unsigned long long fields[3] = {};
    std::size_t field = 0;
    const char* next = name.data() + mark + sizeof TemporaryMark - 1;
    const char* end = name.data() + name.size();
    while (field < 3) {
        const auto [stop, error] = std::from_chars(next, end, fields[field]);
        if (error != std::errc() || stop == next) return std::nullopt;
        ++field;
        if (field < 3 && (stop == end || *stop != '-')) return std::nullopt;
        if (field == 3 && stop != end) return std::nullopt;
        next = stop + 1;
    }
    if (fields[0] == 0 || fields[0] > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(fields[0]);
}

bool ProcessLives(pid_t process)
{
    return process == ::getpid() || ::kill(process, 0) == 0 || errno == EPERM;
}

} // namespace

CAtomicFile::CAtomicFile(const std::string& path) : _target(ResolvedTarget(path))
{
    if (path.empty() || NameOf(_target).empty()) throw open_error(path + ": no file name");

    struct stat old {};
    const bool exists = ::stat(_target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) throw open_error(_target + ": not a regular file");
        // Replacing a file we may not write would bypass its protection.
        if (::access(_target.c_str(), W_OK) != 0) throw open_error(Failure(_target, "open", errno));
    } else if (errno != ENOENT) {
        throw open_error(Failure(_target, "open", errno));
    }

    _descriptor = TemporaryOpen(_target, _temporary);
    // Held while the save runs; released by the system when the process dies.
    // A file system without locks leaves the process id alone to tell.
    ::flock(_descriptor, LOCK_EX | LOCK_NB);

    if (exists) {
        if (::fchmod(_descriptor, old.st_mode & 07777) != 0) {
            const int code = errno;
            _Discard();
            throw xstl::io_error(Failure(_target, "keeping permissions", code));
        }
        // Only a privileged process can hand the file back to its owner; for
        // anyone else the owner is already the caller.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(_descriptor, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            const int code = errno;
            _Discard();
            throw xstl::io_error(Failure(_target, "keeping the owner", code));
        }
    }
}

CAtomicFile::~CAtomicFile()
{
    if (!_committed) _Discard();
}

void CAtomicFile::Write(const void* data, std::size_t size)
{
    if (_descriptor < 0) throw xstl::io_error(_target + ": write after the file was closed");
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(_descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            _Discard();
            throw xstl::io_error(Failure(_target, "write", code));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void CAtomicFile::Rewrite(std::uint64_t offset, std::string_view bytes)
{
    if (_descriptor < 0) throw xstl::io_error(_target + ": write after the file was closed");
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(_descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            _Discard();
            throw xstl::io_error(Failure(_target, "write", code));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
}

void CAtomicFile::Commit()
{
    if (_descriptor < 0) throw xstl::io_error(_target + ": commit after the file was closed");
    if (::fsync(_descriptor) != 0) {
        const int code = errno;
        _Discard();
        throw xstl::io_error(Failure(_target, "flush", code));
    }
    const int descriptor = _descriptor;
    _descriptor = -1;
    if (::close(descriptor) != 0) {
        const int code = errno;
        _Discard();
        throw xstl::io_error(Failure(_target, "close", code));
    }
    if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
        const int code = errno;
        _Discard();
        throw xstl::io_error(Failure(_target, "rename", code));
    }
    _committed = true;

    // The rename is durable only once the folder is flushed too. The new file
    // is in place all the same, so a folder that cannot be flushed (one we may
    // not read) does not turn the save into a failure.
    const int folder = ::open(FolderOf(_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        FolderFlushNote(_target, errno);
        return;
    }
    const bool flushed = ::fsync(folder) == 0 || errno == EINVAL; // EINVAL: not supported there
    const int code = errno;
    ::close(folder);
    if (!flushed) FolderFlushNote(_target, code);
}

void CAtomicFile::Save(const std::string& path, std::string_view bytes)
{
    CAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

std::string CAtomicFile::TemporaryCreate(const std::string& path)
{
    if (path.empty() || NameOf(path).empty()) throw open_error(path + ": no file name");
    std::string temporary;
    ::close(TemporaryOpen(path, temporary));
    return temporary;
}

void CAtomicFile::StaleTemporariesRemove(const std::string& path) noexcept
{
    const std::string folder = FolderOf(ResolvedTarget(path));
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::optional<pid_t> owner = TemporaryOwner(name);
        if (!owner || ProcessLives(*owner)) continue;
        const std::string file = folder + "/" + name;
        // A regular file only, never what a link points to.
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(file.c_str()) == 0) Debug::Output("Removed the stale temporary file " + file + "\n");
        }
        ::close(descriptor);
    }
    ::closedir(listing);
}

void CAtomicFile::_Discard() noexcept
{
    if (_descriptor >= 0) {
        ::close(_descriptor);
        _descriptor = -1;
    }
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

} // namespace Plintho::File
