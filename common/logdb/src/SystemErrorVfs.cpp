// Each file the engine opens through this layer is a File that holds the
// default layer's file right behind it; every method hands on to that file
// and, when it fails with an I/O error, a full disk or a file that cannot be
// opened, notes errno as the failed call left it. Failures the engine expects
// (a short read at the end of a file, deleting a journal that is not there)
// are not noted.
#include "SystemErrorVfs.h"

#include <cerrno>
#include <mutex>

#include <sqlite3.h>

namespace Orvik::Quorvane::Database::SystemErrorVfs {

namespace {

constexpr char Name[] = "qvlog";

thread_local int first = 0;

// Notes errno (read by the caller right after the failed call) for `result`.
int Noted(int result, int error) noexcept
{
    if (result == SQLITE_OK || first != 0) return result;
    if (result == SQLITE_IOERR_SHORT_READ || result == SQLITE_IOERR_DELETE_NOENT) return result;
    const int primary = result & 0xFF;
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) first = error;
    return result;
}

// Runs a call of the default layer and notes how it failed.
template <class Call> int Watched(Call call) noexcept
{
    const int result = call();
    return Noted(result, errno);
}

struct File {
    sqlite3_file base;
    sqlite3_file* real; // the default layer's file, right behind this one
};

sqlite3_file* Real(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

const sqlite3_io_methods& Methods(sqlite3_file* file)
{
    return *Real(file)->pMethods;
}

int Close(sqlite3_file* file)
{
    return Watched([&] { return Methods(file).xClose(Real(file)); });
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return Watched([&] { return Methods(file).xRead(Real(file), buffer, amount, offset); });
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return Watched([&] { return Methods(file).xWrite(Real(file), buffer, amount, offset); });
}
int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    return Watched([&] { return Methods(file).xTruncate(Real(file), size); });
}
int Sync(sqlite3_file* file, int flags)
{
    return Watched([&] { return Methods(file).xSync(Real(file), flags); });
}
int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return Watched([&] { return Methods(file).xFileSize(Real(file), size); });
}
int Lock(sqlite3_file* file, int level)
{
    return Watched([&] { return Methods(file).xLock(Real(file), level); });
}
int Unlock(sqlite3_file* file, int level)
{
    return Watched([&] { return Methods(file).xUnlock(Real(file), level); });
}
int CheckReservedLock(sqlite3_file* file, int* out)
{
    return Watched([&] { return Methods(file).xCheckReservedLock(Real(file), out); });
}
int FileControl(sqlite3_file* file, int operation, void* argument)
{
    return Methods(file).xFileControl(Real(file), operation, argument);
}
int SectorSize(sqlite3_file* file)
{
    return Methods(file).xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file)
{
    return Methods(file).xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    return Watched([&] { return Methods(file).xShmMap(Real(file), region, size, extend, memory); });
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    return Watched([&] { return Methods(file).xShmLock(Real(file), offset, count, flags); });
}
void ShmBarrier(sqlite3_file* file)
{
    Methods(file).xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return Watched([&] { return Methods(file).xShmUnmap(Real(file), deleteFlag); });
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer)
{
    return Watched([&] { return Methods(file).xFetch(Real(file), offset, amount, pointer); });
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    return Watched([&] { return Methods(file).xUnfetch(Real(file), offset, pointer); });
}

// One table per version the default layer's files may have: the engine
// looks at the later methods only where the version has them.
constexpr sqlite3_io_methods MethodsOf(int version)
{
    return {version,
            Close,
            Read,
            Write,
            Truncate,
            Sync,
            FileSize,
            Lock,
            Unlock,
            CheckReservedLock,
            FileControl,
            SectorSize,
            DeviceCharacteristics,
            ShmMap,
            ShmLock,
            ShmBarrier,
            ShmUnmap,
            Fetch,
            Unfetch};
}
constexpr sqlite3_io_methods Versions[] = {MethodsOf(1), MethodsOf(2), MethodsOf(3)};

sqlite3_vfs* RealVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* own = reinterpret_cast<File*>(file);
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->base.pMethods = nullptr;
    const int result = Watched([&] { return RealVfs(vfs)->xOpen(RealVfs(vfs), name, own->real, flags, outFlags); });
    // A file the default layer did not open has no methods: the engine
    // closes none.
    if (own->real->pMethods != nullptr) {
        const int version = own->real->pMethods->iVersion;
        own->base.pMethods = &Versions[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
    }
    return result;
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDirectory)
{
    return Watched([&] { return RealVfs(vfs)->xDelete(RealVfs(vfs), name, syncDirectory); });
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return Watched([&] { return RealVfs(vfs)->xAccess(RealVfs(vfs), name, flags, out); });
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Watched([&] { return RealVfs(vfs)->xFullPathname(RealVfs(vfs), name, size, out); });
}
void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    return RealVfs(vfs)->xDlOpen(RealVfs(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out)
{
    RealVfs(vfs)->xDlError(RealVfs(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return RealVfs(vfs)->xDlSym(RealVfs(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle)
{
    RealVfs(vfs)->xDlClose(RealVfs(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out)
{
    return RealVfs(vfs)->xRandomness(RealVfs(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds)
{
    return RealVfs(vfs)->xSleep(RealVfs(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* now)
{
    return RealVfs(vfs)->xCurrentTime(RealVfs(vfs), now);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return RealVfs(vfs)->xGetLastError(RealVfs(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return RealVfs(vfs)->xCurrentTimeInt64(RealVfs(vfs), now);
}

sqlite3_vfs layer{};

} // namespace

const char* NameGet()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        layer.iVersion = real->iVersion < 2 ? real->iVersion : 2;
        layer.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        layer.mxPathname = real->mxPathname;
        layer.zName = Name;
        layer.pAppData = real;
        layer.xOpen = Open;
        layer.xDelete = Delete;
        layer.xAccess = Access;
        layer.xFullPathname = FullPathname;
        layer.xDlOpen = DlOpen;
        layer.xDlError = DlError;
        layer.xDlSym = DlSym;
        layer.xDlClose = DlClose;
        layer.xRandomness = Randomness;
        layer.xSleep = Sleep;
        layer.xCurrentTime = CurrentTime;
        layer.xGetLastError = GetLastError;
        if (layer.iVersion >= 2) layer.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&layer, 0);
    });
    return Name;
}

void Clear() noexcept
{
    first = 0;
}

int FirstGet() noexcept
{
    return first;
}

} // namespace Orvik::Quorvane::Database::SystemErrorVfs
