// Loads a vendor interface library by its Windows file name, as the converter
// classes do at run time. "NAME.DLL" is looked for as lib<NAME>.so, in order:
//   1. the folder named by the environment variable QV_VENDOR_LIB_DIR;
//   2. the system's library path (the dynamic loader's own search);
//   3. the folder of the running program;
//   4. the folder of our stand-in libraries, ../lib/quorvane/standin from the
//      program's folder.
// A real vendor library therefore always wins over a stand-in; a profile
// that asks for the stand-ins ("Stand-in Libraries", the demo's) puts their
// folder first instead. The first folder holding the file is used, and a
// file there that does not load is a failure, not a reason to look on. The
// system's path excepted: a file there that does not load is passed over,
// said on the debug output and kept (PassedOverGet) for the device to say on
// its status. A library that has loaded stays in the process until it ends:
// Free only lets go of the handle.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvik::HAL {

class CLibraryLoader {
public:
    /// Environment variable naming the folder searched first.
    static constexpr char DirectoryVariable[] = "QV_VENDOR_LIB_DIR";

    /// "LB00201.DLL" -> "libLB00201.so" (the extension in any case; a name
    /// without ".dll" keeps all of it).
    static std::string SharedName(std::string_view windowsName);
    /// The entry of Folders() that stands for the system's library path.
    static constexpr char SystemPath[] = "";
    /// The folders searched, in order.
    static std::vector<std::string> Folders();
    /// The folder of our stand-in libraries (empty when the program's folder
    /// is unknown).
    static std::string StandInFolder();

    CLibraryLoader() = default;
    ~CLibraryLoader();
    CLibraryLoader(const CLibraryLoader&) = delete;
    CLibraryLoader& operator=(const CLibraryLoader&) = delete;
    CLibraryLoader(CLibraryLoader&& other) noexcept;
    CLibraryLoader& operator=(CLibraryLoader&& other) noexcept;

    /// Loads the library; a library held before is freed after the new one is
    /// loaded (so one loaded twice is never unloaded in between) or when the
    /// load fails. False on failure, with the reason in ErrorGet(): the file
    /// and the dynamic loader's words ("PATH: invalid ELF header"), or the
    /// folders searched when none held the file.
    bool Load(std::string_view windowsName);
    /// Lets go of the handle; the library itself stays loaded.
    void Free();
    bool IsLoaded() const { return _handle != nullptr; }

    /// Address of an exported entry; null when the library lacks it or none
    /// is loaded.
    void* SymbolGet(const char* name) const;
    template <class F> F EntryGet(const char* name) const { return reinterpret_cast<F>(SymbolGet(name)); }
    /// Resolves `names` one after the other into `entries` (same length),
    /// running `resolved(i)` as soon as entry i is found. The first one
    /// missing frees the library, clears `entries` and gives false, with the
    /// file and the entry in ErrorGet().
    bool EntriesResolve(std::span<const char* const> names, std::span<void*> entries,
                        const std::function<void(std::size_t)>& resolved = {});

    /// The loaded library is one of our stand-ins: it carries their mark.
    bool StandInGet() const;

    /// Path of the loaded file (empty when none).
    const std::string& PathGet() const { return _path; }
    /// Why the last Load or EntriesResolve failed.
    const std::string& ErrorGet() const { return _error; }
    /// The files the last Load passed over on the system's library path, a
    /// line each with the dynamic loader's reason.
    const std::vector<std::string>& PassedOverGet() const { return _passedOver; }

private:
    void* _handle = nullptr;
    std::string _path;
    std::string _error;
    std::vector<std::string> _passedOver;
};

} // namespace Orvik::HAL
