#include "HAL/LibraryLoader.h"

#include <algorithm>
#include <stdexcept>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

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

} // namespace

std::string CLibraryLoader::SharedName(std::string_view windowsName)
{
    if (EndsWithDll(windowsName)) windowsName.remove_suffix(4);
    return "lib" + std::string(windowsName) + ".so";
}

std::vector<std::string> CLibraryLoader::Folders()
{
    std::vector<std::string> folders;
    if (const char* folder = std::getenv(DirectoryVariable); folder && *folder) folders.emplace_back(folder);
    if (std::string folder = ProgramFolder(); !folder.empty()) folders.push_back(std::move(folder));
    return folders;
}

CLibraryLoader::~CLibraryLoader()
{
    Free();
}

CLibraryLoader::CLibraryLoader(CLibraryLoader&& other) noexcept
    : _handle(std::exchange(other._handle, nullptr)), _path(std::move(other._path)), _error(std::move(other._error))
{
}

CLibraryLoader& CLibraryLoader::operator=(CLibraryLoader&& other) noexcept
{
    if (this != &other) {
        Free();
        _handle = std::exchange(other._handle, nullptr);
        _path = std::move(other._path);
        _error = std::move(other._error);
    }
    return *this;
}

bool CLibraryLoader::Load(std::string_view windowsName)
{
    const std::string file = SharedName(windowsName);
    const std::vector<std::string> folders = Folders();
    _error.clear();
    for (const std::string& folder : folders) {
        std::string path = folder;
        if (path.back() != '/') path += '/';
        path += file;
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Never unloaded: a vendor library keeps static state that threads of
        // other devices may still touch, and unloading it would destroy that
        // state on whichever thread happened to let go last.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            const char* why = ::dlerror();
            Free();
            _error = why ? why : "cannot load " + path;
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
        _error += " " + folder;
    return false;
}

void CLibraryLoader::Free()
{
    if (_handle) ::dlclose(_handle);
    _handle = nullptr;
    _path.clear();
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
            std::fill(entries.begin(), entries.end(), nullptr);
            Free();
            return false;
        }
        if (resolved) resolved(i);
    }
    return true;
}

} // namespace Orvik::HAL
