// Reference-counted handle through which devices, points and connections are
// shared. Every constructed handle owns a count; copies share it, and the
// release that finds the count at 1 deletes the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace xstl {

template <class T>
class handle {
public:
    handle() : _count(new Count(1)), _object(nullptr) {}
    explicit handle(T* object) : _count(new Count(1)), _object(object) {}
    handle(const handle& other) : _count(nullptr), _object(nullptr) { Take(other); }
    handle& operator=(const handle& other)
    {
        // Taking the source first keeps the object alive when both share it
        // (self-assignment included).
        handle copy(other);
        std::swap(_count, copy._count);
        std::swap(_object, copy._object);
        return *this;
    }
    ~handle() { Release(); }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    explicit operator bool() const { return _object != nullptr; }

    /// Number of handles sharing the count; 0 for a handle without one.
    std::int32_t use_count() const { return _count ? _count->load() : 0; }

private:
    // Handles of one object are copied and released on several threads, so
    // the count is atomic.
    using Count = std::atomic<std::int32_t>;

    void Take(const handle& other)
    {
        _count = other._count ? other._count : new Count(0);
        _object = other._object;
        _count->fetch_add(1);
    }
    void Release()
    {
        if (!_count) return;
        if (_count->fetch_sub(1) == 1) {
            delete _object;
            delete _count;
        }
        _count = nullptr;
        _object = nullptr;
    }

    Count* _count;
    T* _object;
};

} // namespace xstl
