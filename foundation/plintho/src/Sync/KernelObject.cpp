#include "Plintho/Sync/KernelObject.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace Plintho::Sync {

namespace Engine {

// Guards the state of every kernel object but the fast-path transitions of
// a mutex, and the list of mutexes. Never destroyed: objects may die during
// static destruction.
std::mutex& Mutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// The newest mutex; the others follow through _nextMutex. Guarded by Mutex().
KernelObject* mutexes = nullptr;

// One per waiting thread, registered with each object it waits on.
struct Waiter {
    std::condition_variable changed;
};

// A thread as mutex owner; its address is the owner in a mutex's state word.
struct alignas(4) ThreadRecord {
    // How many mutexes the thread owns, touched by that thread only; a thread
    // that ends with none need not look for them. Never below the truth (a
    // mutex destroyed by another thread while owned leaves it high).
    uint32_t held = 0;
};

// Abandons what its thread still owns when the thread ends: any thread (ours,
// std::thread, the main thread at exit, a GUI library's).
struct ExitHook {
    ThreadRecord* record = nullptr;
    ~ExitHook();
};

// Plain pointers and flags: they stay valid while other thread-local objects
// are destroyed, and some of those may still take a mutex. Every lock reads
// `current`: the initial-exec model makes that one load instead of a call.
[[gnu::tls_model("initial-exec")]] thread_local ThreadRecord* current = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool exited = false;

ThreadRecord& SelfCreate()
{
    current = new ThreadRecord;
    if (!exited) {
        thread_local ExitHook hook;
        hook.record = current;
    }
    // A record made after the hook ran is never abandoned; it lives as long as the process.
    return *current;
}

inline ThreadRecord& Self()
{
    return current ? *current : SelfCreate();
}

ExitHook::~ExitHook()
{
    exited = true;
    current = nullptr;
    KernelObject::Abandon(record);
    delete record;
}

// The name space shared by all kinds: name to object.
struct Names {
    std::mutex mutex; // guards objects; never held while an object is destroyed
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};

Names& NameTable()
{
    static Names* names = new Names;
    return *names;
}

} // namespace Engine

struct KernelObject::ThreadPart {
    std::thread thread;
    std::mutex mutex; // guards tid and gone; held while the thread's priority changes
    std::condition_variable started;
    pid_t tid = 0;
    bool gone = false; // the thread is past its last use of this record
};

namespace {

static_assert(alignof(Engine::ThreadRecord) >= 4, "a mutex keeps two flags in the low bits of its owner's address");

uintptr_t Bits(const Engine::ThreadRecord* record)
{
    return reinterpret_cast<uintptr_t>(record);
}

} // namespace

KernelObject::KernelObject(Kind kind, std::string name) : _kind(kind), _name(std::move(name))
{
    if (_kind != Kind::Mutex) return;
    std::lock_guard lock(Engine::Mutex());
    _nextMutex = Engine::mutexes;
    if (_nextMutex) _nextMutex->_previousMutex = this;
    Engine::mutexes = this;
}

KernelObject::~KernelObject()
{
    if (_thread && _thread->thread.joinable()) {
        // The thread holds a reference to its record, so the last one may drop on it.
        if (_thread->thread.get_id() == std::this_thread::get_id())
            _thread->thread.detach();
        else
            _thread->thread.join();
    }
    if (_kind == Kind::Mutex) {
        std::lock_guard lock(Engine::Mutex());
        (_previousMutex ? _previousMutex->_nextMutex : Engine::mutexes) = _nextMutex;
        if (_nextMutex) _nextMutex->_previousMutex = _previousMutex;
        // Destroyed by its owner: that thread owns one fewer.
        if (Engine::current && (_state.load(std::memory_order_relaxed) & ~Flags) == Bits(Engine::current))
            --Engine::current->held;
    }
    if (!_name.empty()) {
        Engine::Names& names = Engine::NameTable();
        std::lock_guard lock(names.mutex);
        auto it = names.objects.find(_name);
        // A new object may already have taken the name over.
        if (it != names.objects.end() && it->second.expired()) names.objects.erase(it);
    }
}

std::shared_ptr<KernelObject> KernelObject::NamedCreate(const std::string& name, Kind kind,
                                                        const std::function<std::shared_ptr<KernelObject>()>& make)
{
    if (name.empty()) return make();
    std::shared_ptr<KernelObject> object; // outlives the lock: its release may run a destructor
    Engine::Names& names = Engine::NameTable();
    std::lock_guard lock(names.mutex);
    std::weak_ptr<KernelObject>& entry = names.objects[name];
    object = entry.lock();
    if (object) {
        if (object->_kind == kind) return object;
        errno = EEXIST;
        return nullptr;
    }
    object = make();
    entry = object;
    return object;
}

std::shared_ptr<KernelObject> KernelObject::MutexCreate(const std::string& name, bool initialOwner)
{
    return NamedCreate(name, Kind::Mutex, [&] {
        std::shared_ptr<KernelObject> object(new KernelObject(Kind::Mutex, name));
        if (initialOwner) object->MutexTakeFast(&Engine::Self()); // nobody else knows it yet
        return object;
    });
}

std::shared_ptr<KernelObject> KernelObject::SemaphoreCreate(const std::string& name, uint32_t initial, uint32_t maximum)
{
    if (maximum == 0 || initial > maximum) {
        errno = EINVAL;
        return nullptr;
    }
    return NamedCreate(name, Kind::Semaphore, [&] {
        std::shared_ptr<KernelObject> object(new KernelObject(Kind::Semaphore, name));
        object->_count = initial;
        object->_maximum = maximum;
        return object;
    });
}

std::shared_ptr<KernelObject> KernelObject::EventCreate(const std::string& name, bool manualReset, bool initialState)
{
    return NamedCreate(name, Kind::Event, [&] {
        std::shared_ptr<KernelObject> object(new KernelObject(Kind::Event, name));
        object->_manualReset = manualReset;
        object->_signalled = initialState;
        return object;
    });
}

std::shared_ptr<KernelObject> KernelObject::ProbeCreate(ProbeFunction probe)
{
    std::shared_ptr<KernelObject> object(new KernelObject(Kind::Probe, std::string()));
    object->_probe = std::move(probe);
    return object;
}

std::shared_ptr<KernelObject> KernelObject::ThreadCreate(std::function<void()> body)
{
    std::shared_ptr<KernelObject> object(new KernelObject(Kind::Thread, std::string()));
    object->_thread = std::make_unique<ThreadPart>();
    ThreadPart& part = *object->_thread;
    part.thread = std::thread([object, body = std::move(body)]() mutable {
        ThreadPart& part = *object->_thread;
        {
            std::lock_guard lock(part.mutex);
            part.tid = gettid();
        }
        part.started.notify_all();
        body();
        body = nullptr; // what the body holds goes before the end is signalled
        OwnedMutexesAbandon();
        {
            std::lock_guard lock(Engine::Mutex());
            object->_signalled = true;
            object->Notify();
        }
        {
            std::lock_guard lock(part.mutex);
            part.gone = true;
        }
        object.reset();
    });
    // The creator may change the priority at once, so it waits for the thread id.
    std::unique_lock lock(part.mutex);
    part.started.wait(lock, [&] { return part.tid != 0; });
    return object;
}

std::shared_ptr<KernelObject> KernelObject::Open(const std::string& name, Kind kind)
{
    if (name.empty()) return nullptr;
    std::shared_ptr<KernelObject> object;
    Engine::Names& names = Engine::NameTable();
    {
        std::lock_guard lock(names.mutex);
        auto it = names.objects.find(name);
        if (it != names.objects.end()) object = it->second.lock();
    }
    if (object && object->_kind != kind) object.reset();
    return object;
}

bool KernelObject::MutexRelease()
{
    Engine::ThreadRecord* self = Engine::current; // a thread without a record owns nothing
    if (_kind != Kind::Mutex || !self) return false;
    // Only this thread puts its own address into the word, so a relaxed look suffices.
    if ((_state.load(std::memory_order_relaxed) & ~Flags) != Bits(self)) return false;
    if (--_recursion > 0) return true;
    --self->held;
    uintptr_t mine = Bits(self);
    if (_state.compare_exchange_strong(mine, 0, std::memory_order_release, std::memory_order_relaxed)) return true;
    // Threads sleep on it (the flag is set and cleared under the engine mutex): free it there and wake them.
    std::lock_guard lock(Engine::Mutex());
    _state.fetch_and(Flags, std::memory_order_release);
    Notify();
    return true;
}

bool KernelObject::SemaphoreRelease(uint32_t count)
{
    std::lock_guard lock(Engine::Mutex());
    if (_kind != Kind::Semaphore || count == 0 || uint64_t{_count} + count > _maximum) return false;
    _count += count;
    Notify();
    return true;
}

void KernelObject::EventSet()
{
    std::lock_guard lock(Engine::Mutex());
    _signalled = true;
    Notify();
}

void KernelObject::EventReset()
{
    std::lock_guard lock(Engine::Mutex());
    _signalled = false;
}

int KernelObject::ThreadNiceSet(int nice)
{
    if (!_thread) return EINVAL;
    // Held across the call so that the thread cannot end and its id be reused meanwhile.
    std::lock_guard lock(_thread->mutex);
    if (_thread->gone) return 0;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(_thread->tid), nice) != 0) return errno;
    return 0;
}

bool KernelObject::ReadyFor(const Engine::ThreadRecord* self) const
{
    switch (_kind) {
    case Kind::Mutex: {
        const uintptr_t owner = _state.load(std::memory_order_acquire) & ~Flags;
        return owner == 0 || (owner == Bits(self) && _recursion < UINT32_MAX);
    }
    case Kind::Semaphore:
        return _count > 0;
    case Kind::Event:
    case Kind::Thread:
        return _signalled;
    case Kind::Probe:
        break;
    }
    return false;
}

// Under the engine mutex: takes the object when it is ready for the caller.
KernelObject::Take KernelObject::Consume(Engine::ThreadRecord* self)
{
    if (_kind == Kind::Mutex) return MutexTake(self);
    if (!ReadyFor(self)) return Take::None;
    switch (_kind) {
    case Kind::Semaphore:
        --_count;
        break;
    case Kind::Event:
        if (!_manualReset) _signalled = false;
        break;
    case Kind::Mutex:
    case Kind::Thread:
    case Kind::Probe:
        break;
    }
    return Take::Taken;
}

// Without the engine mutex: adds a hold for the owner, or takes the mutex
// when it is free (not abandoned, nobody asleep on it). False leaves the
// decision to the engine.
inline bool KernelObject::MutexTakeFast(Engine::ThreadRecord* self)
{
    // Only this thread puts its own address into the word, so a relaxed look suffices.
    uintptr_t state = _state.load(std::memory_order_relaxed);
    if ((state & ~Flags) == Bits(self)) {
        if (_recursion == UINT32_MAX) return false;
        ++_recursion;
        return true;
    }
    state = 0;
    if (!_state.compare_exchange_strong(state, Bits(self), std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    _recursion = 1;
    ++self->held;
    return true;
}

// Under the engine mutex. A free mutex can still be taken by a fast path
// meanwhile: then the compare-and-swap fails and the mutex is not ready.
KernelObject::Take KernelObject::MutexTake(Engine::ThreadRecord* self)
{
    uintptr_t state = _state.load(std::memory_order_acquire);
    const uintptr_t owner = state & ~Flags;
    if (owner == Bits(self)) {
        if (_recursion == UINT32_MAX) return Take::None;
        ++_recursion;
        return Take::Taken;
    }
    if (owner != 0) return Take::None;
    if (!_state.compare_exchange_strong(state, Bits(self) | (state & SleepersFlag), std::memory_order_acquire,
                                        std::memory_order_relaxed))
        return Take::None;
    _recursion = 1;
    ++self->held;
    return (state & AbandonedFlag) ? Take::Abandoned : Take::Taken;
}

// Under the engine mutex: gives back a take of MutexTake, `before` being the
// state it found. Nobody else changes the word meanwhile: it is not 0, and
// its flags change only under the engine mutex.
void KernelObject::MutexUntake(Engine::ThreadRecord* self, uintptr_t before)
{
    if (--_recursion > 0) return;
    --self->held;
    _state.store(before, std::memory_order_release);
}

void KernelObject::Notify()
{
    for (Engine::Waiter* waiter : _waiters)
        waiter->changed.notify_one();
}

void KernelObject::Register(Engine::Waiter* waiter)
{
    _waiters.push_back(waiter);
    // From now on the owner's release comes through the engine and wakes the waiter.
    if (_kind == Kind::Mutex) _state.fetch_or(SleepersFlag, std::memory_order_acq_rel);
}

void KernelObject::Unregister(Engine::Waiter* waiter)
{
    // A duplicate in a wait for any registered twice; remove one entry per listing.
    auto it = std::find(_waiters.begin(), _waiters.end(), waiter);
    if (it != _waiters.end()) _waiters.erase(it);
    if (_kind == Kind::Mutex && _waiters.empty()) _state.fetch_and(~SleepersFlag, std::memory_order_acq_rel);
}

void KernelObject::Abandon(Engine::ThreadRecord* record)
{
    if (record->held == 0) return;
    std::lock_guard lock(Engine::Mutex());
    for (KernelObject* object = Engine::mutexes; object; object = object->_nextMutex) {
        const uintptr_t state = object->_state.load(std::memory_order_relaxed);
        if ((state & ~Flags) != Bits(record)) continue;
        // The owner is the calling thread and the flags change only under the engine mutex.
        object->_recursion = 0;
        object->_state.store(AbandonedFlag | (state & SleepersFlag), std::memory_order_release);
        object->Notify();
    }
    record->held = 0;
}

void KernelObject::OwnedMutexesAbandon()
{
    if (Engine::current) Abandon(Engine::current);
}

namespace {

int Fail(int error)
{
    errno = error;
    return KernelObject::Failed;
}

} // namespace

// Under the engine mutex: one try at the whole wait. Returns the result of
// Wait, or TimedOut when the wait must go on.
int KernelObject::Attempt(std::span<const std::shared_ptr<KernelObject>> objects, bool all, Engine::ThreadRecord* self)
{
    const std::size_t count = objects.size();
    if (!all) {
        for (std::size_t i = 0; i < count; ++i) {
            const Take take = objects[i]->Consume(self);
            if (take != Take::None) return (take == Take::Abandoned ? Abandoned : 0) + static_cast<int>(i);
        }
        return TimedOut;
    }

    for (const auto& object : objects)
        if (!object->ReadyFor(self)) return TimedOut;
    // All are ready, but a fast path may still take one of the mutexes: take
    // those first and give them back when one is gone, so that all are
    // consumed or none. Nothing else changes outside the engine mutex.
    std::array<uintptr_t, MaximumObjects> before;
    int result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        KernelObject& object = *objects[i];
        if (object._kind != Kind::Mutex) continue;
        before[i] = object._state.load(std::memory_order_relaxed);
        const Take take = object.MutexTake(self);
        if (take == Take::None) {
            while (i-- > 0)
                if (objects[i]->_kind == Kind::Mutex) objects[i]->MutexUntake(self, before[i]);
            return TimedOut;
        }
        if (take == Take::Abandoned && result == 0) result = Abandoned + static_cast<int>(i);
    }
    for (const auto& object : objects)
        if (object->_kind != Kind::Mutex) object->Consume(self);
    return result;
}

int KernelObject::Wait(std::span<const std::shared_ptr<KernelObject>> objects, int32_t milliseconds, bool all)
{
    const std::size_t count = objects.size();
    if (count == 0 || count > MaximumObjects || milliseconds < -1) return Fail(EINVAL);
    for (const auto& object : objects)
        if (!object) return Fail(EBADF);

    Deadline deadline;
    if (milliseconds >= 0) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    if (std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->_kind == Kind::Probe; })) {
        if (count != 1 || !objects.front()->_probe) return Fail(EINVAL);
        int result = objects.front()->_probe(deadline);
        if (result < 0) return Fail(-result);
        return result > 0 ? 0 : TimedOut;
    }
    if (all) {
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                if (objects[i] == objects[j]) return Fail(EINVAL);
    }

    Engine::ThreadRecord* self = &Engine::Self();
    Engine::Waiter waiter;
    bool registered = false;
    std::unique_lock lock(Engine::Mutex());
    int result = Attempt(objects, all, self);
    while (result == TimedOut && !(deadline && Clock::now() >= *deadline)) {
        if (!registered) {
            for (const auto& object : objects)
                object->Register(&waiter);
            registered = true;
            // A mutex released by a fast path before its flag was set woke nobody: look again first.
            result = Attempt(objects, all, self);
            continue;
        }
        if (deadline)
            waiter.changed.wait_until(lock, *deadline);
        else
            waiter.changed.wait(lock);
        result = Attempt(objects, all, self);
    }
    if (registered) {
        for (const auto& object : objects)
            object->Unregister(&waiter);
    }
    return result;
}

int KernelObject::WaitOne(const std::shared_ptr<KernelObject>& object, int32_t milliseconds)
{
    if (object && object->_kind == Kind::Mutex && milliseconds >= -1 && object->MutexTakeFast(&Engine::Self()))
        return 0;
    // The engine's wait holds its own reference: the object outlives a wrapper destroyed meanwhile.
    const std::shared_ptr<KernelObject> held = object;
    return Wait(std::span(&held, 1), milliseconds, false);
}

} // namespace Plintho::Sync
