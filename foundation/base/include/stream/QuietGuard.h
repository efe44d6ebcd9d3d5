// Switches a stream's exception mask off for the guard's lifetime, so that a
// reader checks each field itself and reports a short read in its own words;
// afterwards the end-of-data state is cleared and the caller's mask restored.
#pragma once

#include <ios>

namespace Orvik::Stream {

class CQuietGuard {
public:
    explicit CQuietGuard(std::ios& stream) : _stream(stream), _previous(stream.exceptions())
    {
        stream.exceptions(std::ios_base::goodbit);
    }
    ~CQuietGuard()
    {
        _stream.clear(_stream.rdstate() & ~std::ios_base::failbit & ~std::ios_base::eofbit);
        // Restoring a mask that matches a bad stream throws; the reader's own
        // error is already on its way to the caller.
        try {
            _stream.exceptions(_previous);
        } catch (...) {
        }
    }
    CQuietGuard(const CQuietGuard&) = delete;
    CQuietGuard& operator=(const CQuietGuard&) = delete;

private:
    std::ios& _stream;
    std::ios_base::iostate _previous;
};

} // namespace Orvik::Stream
