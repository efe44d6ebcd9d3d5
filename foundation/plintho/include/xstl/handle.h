// Reference-counted handle through which devices, points and connections are
// shared. Every constructed handle owns a count; copies share it, and the
// release that finds the count at 1 deletes the object.
//
// A handle converts to a handle of a base class of its object (an input
// device held as a device, an input point as a point): the converted handle
// shares the count, and the object is deleted once, as the type it was
// created with.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace xstl {

namespace detail {

// The count of one object's handles, whatever type they see it as. It
// remembers the object as created, so a handle of a base deletes it through
// its own type.
struct handle_count {
    handle_count(const void* object, void (*deleter)(const void*)) : object(object), deleter(deleter) {}
    // Handles of one object are copied and released on several threads.
    std::atomic<std::int32_t> uses{1};
    const void* object;
    void (*deleter)(const void*);
};

} // namespace detail

template <class T> class handle {
public:
    handle() : _count(new Count(nullptr, &Delete<T>)), _object(nullptr) {}
    explicit handle(T* object) : _count(new Count(object, &Delete<T>)), _object(object) {}
    handle(const handle& other) : _count(nullptr), _object(nullptr) { Take(other._count, other._object); }
    /// The same object as one of its bases, sharing the count.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    handle(const handle<U>& other) : _count(nullptr), _object(nullptr)
    {
        Take(other._count, other._object);
    }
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
    std::int32_t use_count() const { return _count ? _count->uses.load() : 0; }

private:
    template <class> friend class handle;

    using Count = detail::handle_count;

    template <class U> static void Delete(const void* object) { delete static_cast<U*>(const_cast<void*>(object)); }

    template <class U> void Take(Count* count, U* object)
    {
        _object = object;
        if (count) {
            _count = count;
            _count->uses.fetch_add(1);
        } else {
            _count = new Count(object, &Delete<U>);
        }
    }
    void Release()
    {
        if (!_count) return;
        if (_count->uses.fetch_sub(1) == 1) {
            _count->deleter(_count->object);
            delete _count;
        }
        _count = nullptr;
        _object = nullptr;
    }

    Count* _count;
    T* _object;
};

} // namespace xstl
