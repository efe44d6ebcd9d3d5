// Test access to one of our stand-in vendor libraries: loads the same file
// the converter class loads (so both share the emulated converter), resolves
// its exports and reads its call log.
#pragma once

#include <stdexcept>
#include <string>

#include "HAL/LibraryLoader.h"

namespace qvtest {

class CStandInLibrary {
public:
    /// `windowsName` as the class loads it; `callLog` the export that copies
    /// the call log (text, size) -> full length.
    CStandInLibrary(const char* windowsName, const char* callLog)
    {
        if (!_library.Load(windowsName)) throw std::runtime_error("stand-in not loaded: " + _library.ErrorGet());
        _callLog = Get<CallLogCopy>(callLog);
    }
    CStandInLibrary(const CStandInLibrary&) = delete;
    CStandInLibrary& operator=(const CStandInLibrary&) = delete;

    /// The entries called, oldest first, separated by spaces.
    std::string CallLog() const
    {
        std::string text(static_cast<std::size_t>(_callLog(nullptr, 0)) + 1, '\0');
        _callLog(text.data(), static_cast<int>(text.size()));
        text.pop_back();
        return text;
    }
    /// Any export of the library (its entries and scenario functions).
    template <class F> F Get(const char* name) const
    {
        F f = _library.EntryGet<F>(name);
        if (!f) throw std::runtime_error(std::string("stand-in lacks ") + name);
        return f;
    }

private:
    using CallLogCopy = int (*)(char*, int);
    Orvik::HAL::CLibraryLoader _library;
    CallLogCopy _callLog;
};

} // namespace qvtest
