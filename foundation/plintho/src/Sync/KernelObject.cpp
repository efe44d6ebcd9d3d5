#include "Plintho/Sync/KernelObject.h"

#include <algorithm>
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

// Guards the state of every kernel object and every thread record. Never
// destroyed: objects may die during static destruction.
std::mutex& Mutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// One per waiting thread, registered with each object it waits on.
struct Waiter {
    std::condition_variable changed;
};

// The mutexes a thread owns.
struct ThreadRecord {
    std::vector<KernelObject*> owned; // guarded by Engine::Mutex()
};

// Abandons what its thread still owns when the thread ends: any thread (ours,
// std::thread, the main thread at exit, a GUI library's).
struct ExitHook {
    ThreadRecord* record = nullptr;
    ~ExitHook();
};

// Plain pointers and flags: they stay valid while other thread-local objects
// are destroyed, and some of those may still take a mutex.
thread_local ThreadRecord* current = nullptr;
thread_local bool exited = false;

ThreadRecord& Self()
{
    if (!current) {
        current = new ThreadRecord;
        if (!exited) {
            thread_local ExitHook hook;
            hook.record = current;
        }
        // A record made after the hook ran is never abandoned; it lives as long as the process.
    }
    return *current;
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

KernelObject::KernelObject(Kind kind, std::string name) : _kind(kind), _name(std::move(name)) {}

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
        if (_owner) std::erase(_owner->owned, this);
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
        if (initialOwner) {
            Engine::ThreadRecord* self = &Engine::Self();
            std::lock_guard lock(Engine::Mutex());
            object->Consume(self);
        }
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
    Engine::ThreadRecord* self = &Engine::Self();
    std::lock_guard lock(Engine::Mutex());
    if (_kind != Kind::Mutex || _owner != self) return false;
    if (--_recursion == 0) {
        _owner = nullptr;
        std::erase(self->owned, this);
        Notify();
    }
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
    case Kind::Mutex:
        return _owner == nullptr || (_owner == self && _recursion < UINT32_MAX);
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

// Takes a ready object; true when it was an abandoned mutex.
bool KernelObject::Consume(Engine::ThreadRecord* self)
{
    switch (_kind) {
    case Kind::Mutex:
        if (_owner == self) {
            ++_recursion;
            return false;
        }
        _owner = self;
        _recursion = 1;
        self->owned.push_back(this);
        return std::exchange(_abandoned, false);
    case Kind::Semaphore:
        --_count;
        break;
    case Kind::Event:
        if (!_manualReset) _signalled = false;
        break;
    case Kind::Thread:
    case Kind::Probe:
        break;
    }
    return false;
}

void KernelObject::Notify()
{
    for (Engine::Waiter* waiter : _waiters)
        waiter->changed.notify_one();
}

void KernelObject::Abandon(Engine::ThreadRecord* record)
{
    std::lock_guard lock(Engine::Mutex());
    for (KernelObject* object : record->owned) {
        object->_owner = nullptr;
        object->_recursion = 0;
        object->_abandoned = true;
        object->Notify();
    }
    record->owned.clear();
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

int KernelObject::Wait(const std::vector<std::shared_ptr<KernelObject>>& objects, int32_t milliseconds, bool all)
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

    auto attempt = [&]() -> int {
        if (all) {
            for (const auto& object : objects)
                if (!object->ReadyFor(self)) return TimedOut;
            int result = 0;
            for (std::size_t i = 0; i < count; ++i)
                if (objects[i]->Consume(self) && result == 0) result = Abandoned + static_cast<int>(i);
            return result;
        }
        for (std::size_t i = 0; i < count; ++i)
            if (objects[i]->ReadyFor(self))
                return objects[i]->Consume(self) ? Abandoned + static_cast<int>(i) : static_cast<int>(i);
        return TimedOut;
    };

    int result = attempt();
    while (result == TimedOut && !(deadline && Clock::now() >= *deadline)) {
        if (!registered) {
            for (const auto& object : objects)
                object->_waiters.push_back(&waiter);
            registered = true;
        }
        if (deadline)
            waiter.changed.wait_until(lock, *deadline);
        else
            waiter.changed.wait(lock);
        result = attempt();
    }
    if (registered) {
        for (const auto& object : objects) {
            // A duplicate in a wait for any registered twice; remove one entry per listing.
            auto it = std::find(object->_waiters.begin(), object->_waiters.end(), &waiter);
            if (it != object->_waiters.end()) object->_waiters.erase(it);
        }
    }
    return result;
}

} // namespace Plintho::Sync
