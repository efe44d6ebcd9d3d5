// Makes a stream throw on bad, fail and end-of-file for the guard's lifetime
// and restores the caller's exception mask afterwards; readers use it so that
// a record ending early is noticed wherever it ends.
#pragma once

#include <ios>

namespace Orvik::Stream {

class CExceptionGuard {
public:
    /// Throws std::ios_base::failure at once when the stream has already
    /// failed, with the caller's mask restored.
    explicit CExceptionGuard(std::ios& stream) : _stream(stream), _previous(stream.exceptions())
    {
        try {
            stream.exceptions(std::ios_base::badbit | std::ios_base::failbit | std::ios_base::eofbit);
        } catch (...) {
            // The new mask is in place before it throws, and no destructor
            // will run for this guard.
            _Restore();
            throw;
        }
    }
    ~CExceptionGuard() { _Restore(); }
    CExceptionGuard(const CExceptionGuard&) = delete;
    CExceptionGuard& operator=(const CExceptionGuard&) = delete;

private:
    void _Restore() noexcept
    {
        // Restoring a mask that matches the present state throws; the failure
        // is already on its way to the caller.
        try {
            _stream.exceptions(_previous);
        } catch (...) {
        }
    }

    std::ios& _stream;
    std::ios_base::iostate _previous;
};

} // namespace Orvik::Stream
