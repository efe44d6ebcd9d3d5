// A byte snapshot: a point's converted state record, or a device's parameter
// block inside its configuration block. Only its producer interprets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "xstl/exceptions.h"

namespace xstl {

class memento {
public:
    memento() = default;
    memento(const void* bytes, std::size_t size)
        : _bytes(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size) {}
    explicit memento(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

    /// Snapshot of an in-memory record (never stored in a file).
    template <class T>
    static memento of(const T& record)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return memento(&record, sizeof record);
    }

    /// The record back; a snapshot of another size is refused with "memento".
    template <class T>
    T as() const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        ThrowBadChecksumUnless(_bytes.size() == sizeof(T), bad_checksum("memento"));
        T record;
        std::memcpy(&record, _bytes.data(), sizeof record);
        return record;
    }

    std::size_t size() const { return _bytes.size(); }
    bool empty() const { return _bytes.empty(); }
    const std::uint8_t* data() const { return _bytes.data(); }
    std::uint8_t* data() { return _bytes.data(); }
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    void assign(const void* bytes, std::size_t size)
    {
        _bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    }
    void clear() { _bytes.clear(); }

    bool operator==(const memento&) const = default;

private:
    std::vector<std::uint8_t> _bytes;
};

} // namespace xstl
