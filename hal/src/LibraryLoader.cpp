#include "HAL/LibraryLoader.h"

#include <algorithm>
#include <stdexcept>

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "HAL/HostServices.h"
#include "HAL/StandIn/Mark.h"
#include "Plintho/Debug.h"

namespace Orvik::HAL {

namespace {

bool EndsWithDll(std::string_view name)
{
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    const char* dll = ".dll";
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = tail[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != dll[i]) return false;
    }
    return true;
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string text(path, static_cast<std::size_t>(n));
    const auto slash = text.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}

// The file a handle was loaded from, as the dynamic loader found it.
std::string LoadedPath(void* handle, const std::string& fallback)
{
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) return map->l_name;
    return fallback;
}

// The dynamic loader's words for its last failure on this thread. Asked a
// second time it lets go of the text it kept for them.
std::string LoaderError(const std::string& fallback)
{
    const char* why = ::dlerror();
    std::string text = why ? why : fallback;
    ::dlerror();
    return text;
}

// `path` and why it failed: the dynamic loader names the file it tried first
// in its words, and where it does not, the file is put before them.
std::string FileFailure(const std::string& path, const std::string& why)
{
    return why.starts_with(path + ": ") ? why : path + ": " + why;
}

} // namespace

std::string CLibraryLoader::SharedName(std::string_view windowsName)
{
    if (EndsWithDll(windowsName)) windowsName.remove_suffix(4);
    return "lib" + std::string(windowsName) + ".so";
}

std::string CLibraryLoader::StandInFolder()
{
    const std::string program = ProgramFolder();
    if (program.empty()) return {};
    return (std::filesystem::path(program) / QV_STANDIN_FOLDER).lexically_normal().string();
}

std::vector<std::string> CLibraryLoader::Folders()
{
    std::vector<std::string> folders;
    const std::string standIns = StandInFolder();
    const bool standInsFirst =
        !standIns.empty() && Host::ProfileIntegerGet(Host::Profile::StandInLibraries, 0) != 0;
    if (standInsFirst) folders.push_back(standIns);
    if (const char* folder = std::getenv(DirectoryVariable); folder && *folder) folders.emplace_back(folder);
    folders.emplace_back(SystemPath);
    if (std::string folder = ProgramFolder(); !folder.empty()) folders.push_back(std::move(folder));
    if (!standIns.empty() && !standInsFirst) folders.push_back(standIns);
    return folders;
}

CLibraryLoader::~CLibraryLoader()
{
    Free();
}

CLibraryLoader::CLibraryLoader(CLibraryLoader&& other) noexcept
    : _handle(std::exchange(other._handle, nullptr)), _path(std::move(other._path)), _error(std::move(other._error)),
      _passedOver(std::move(other._passedOver))
{
}

CLibraryLoader& CLibraryLoader::operator=(CLibraryLoader&& other) noexcept
{
    if (this != &other) {
        Free();
        _handle = std::exchange(other._handle, nullptr);
        _path = std::move(other._path);
        _error = std::move(other._error);
        _passedOver = std::move(other._passedOver);
    }
    return *this;
}

bool CLibraryLoader::Load(std::string_view windowsName)
{
    const std::string file = SharedName(windowsName);
    const std::vector<std::string> folders = Folders();
    _error.clear();
    _passedOver.clear();
    std::string systemError;
    for (const std::string& folder : folders) {
        if (folder == SystemPath) {
            // The dynamic loader's own search (LD_LIBRARY_PATH, its cache, the
            // system folders). Its failure goes on to the next folder; when
            // it names anything but the file asked for, it found a file there
            // that did not load (bytes that are no library, a library it
            // needs missing), which is passed over and said.
            void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!handle) {
                systemError = LoaderError(file);
                if (!systemError.starts_with(file + ": ")) {
                    const std::string note = "Passed over " + file + " on the system's library path: " + systemError;
                    Plintho::Debug::Output(note + "\n");
                    _passedOver.push_back(note);
                }
                continue;
            }
            Free();
            _handle = handle;
            _path = LoadedPath(handle, file);
            return true;
        }
        std::string path = folder;
        if (path.back() != '/') path += '/';
        path += file;
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Never unloaded: a vendor library keeps static state that threads of
        // other devices may still touch, and unloading it would destroy that
        // state on whichever thread happened to let go last.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            _error = FileFailure(path, LoaderError("it does not load"));
            Free();
            return false;
        }
        Free();
        _handle = handle;
        _path = std::move(path);
        return true;
    }
    Free();
    _error = file + " not found in";
    for (const std::string& folder : folders)
        _error += " " + (folder == SystemPath ? std::string("the system's library path") : folder);
    if (!systemError.empty()) _error += " (" + systemError + ")";
    return false;
}

void CLibraryLoader::Free()
{
    if (_handle) ::dlclose(_handle);
    _handle = nullptr;
    _path.clear();
}

bool CLibraryLoader::StandInGet() const
{
    return SymbolGet(StandIn::MarkSymbol) != nullptr;
}

void* CLibraryLoader::SymbolGet(const char* name) const
{
    if (!_handle || !name) return nullptr;
    return ::dlsym(_handle, name);
}

bool CLibraryLoader::EntriesResolve(std::span<const char* const> names, std::span<void*> entries,
                                    const std::function<void(std::size_t)>& resolved)
{
    if (names.size() != entries.size()) throw std::logic_error("entry table");
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i] = SymbolGet(names[i]);
        if (entries[i] == nullptr) {
            ::dlerror(); // let go of the dynamic loader's words for the missing entry
            _error = _path + ": it lacks the entry " + names[i];
            std::fill(entries.begin(), entries.end(), nullptr);
            Free();
            return false;
        }
        if (resolved) resolved(i);
    }
    return true;
}

} // namespace Orvik::HAL
