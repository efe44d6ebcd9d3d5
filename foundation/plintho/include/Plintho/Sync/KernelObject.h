// Our stand-in for the kernel objects that mutexes, semaphores, signals and
// threads wrap: one record per object, shared by every wrapper copy, and one
// wait engine for all of them (a process-wide std::mutex, a condition variable
// per waiting thread, steady_clock deadlines). Names form one space per
// process shared by all kinds; nothing is shared between processes.
//
// Every point lock of the system is a mutex taken and given back by one thread
// at a time, so a mutex has a fast path beside the engine: one compare-and-swap
// takes it when it is free, one gives it back when nobody sleeps on it. All
// else (sleeping, waking, waits on several objects, abandonment) stays with
// the engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Plintho::Sync {

namespace Engine {
struct ExitHook;
struct ThreadRecord;
struct Waiter;
} // namespace Engine

class KernelObject {
public:
    enum class Kind { Mutex, Semaphore, Event, Thread, Probe };

    using Clock = std::chrono::steady_clock;
    /// The end of a wait; none waits without limit.
    using Deadline = std::optional<Clock::time_point>;
    /// Readiness kept outside the engine (a socket): waits until the deadline
    /// and returns 1 when ready, 0 when the time ran out, or -errno on failure.
    using ProbeFunction = std::function<int(const Deadline& deadline)>;

    /// Results of Wait besides the index of the signalled object.
    static constexpr int TimedOut = -1;
    static constexpr int Failed = -2;     // errno says why
    static constexpr int Abandoned = 128; // plus the index of the abandoned mutex
    static constexpr std::size_t MaximumObjects = 64;

    /// A named creation returns the existing object of that name and kind; it
    /// returns null (errno EEXIST) when the name belongs to another kind.
    static std::shared_ptr<KernelObject> MutexCreate(const std::string& name, bool initialOwner);
    static std::shared_ptr<KernelObject> SemaphoreCreate(const std::string& name, uint32_t initial, uint32_t maximum);
    static std::shared_ptr<KernelObject> EventCreate(const std::string& name, bool manualReset, bool initialState);
    /// An object whose single waits ask `probe`; it cannot join multi-object waits.
    static std::shared_ptr<KernelObject> ProbeCreate(ProbeFunction probe);
    /// Starts a thread running `body`; the record is signalled for good once
    /// `body` has returned and the mutexes it left owned are abandoned.
    /// Throws std::system_error when no thread can be created.
    static std::shared_ptr<KernelObject> ThreadCreate(std::function<void()> body);
    /// The existing object of that name and kind, or null.
    static std::shared_ptr<KernelObject> Open(const std::string& name, Kind kind);

    ~KernelObject();
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    Kind KindGet() const { return _kind; }

    /// False when the calling thread does not own the mutex.
    bool MutexRelease();
    /// False when the count is 0 or would pass the maximum (nothing changes then).
    bool SemaphoreRelease(uint32_t count);
    void EventSet();
    void EventReset();
    /// Gives the running thread a nice value; 0 or the errno of the refusal.
    /// A thread that has ended takes nothing and reports 0.
    int ThreadNiceSet(int nice);

    /// Waits at most `milliseconds` (-1: without limit) for any one (`all`
    /// false: the lowest ready index, only that one consumed) or for all of
    /// the objects (consumed together or not at all). Returns the index, 128
    /// plus the index for an abandoned mutex, TimedOut, or Failed with errno
    /// set (null object, none or more than 64, a duplicate in a wait for all,
    /// a probe among several, a probe failure).
    static int Wait(std::span<const std::shared_ptr<KernelObject>> objects, int32_t milliseconds, bool all);
    /// Wait on one object, allocating nothing; a mutex that is free or the
    /// caller's own is taken without the engine mutex.
    static int WaitOne(const std::shared_ptr<KernelObject>& object, int32_t milliseconds);

    /// Marks every mutex the calling thread owns abandoned. Runs by itself when
    /// any thread ends; a thread of ours runs it before it signals its end.
    static void OwnedMutexesAbandon();

private:
    struct ThreadPart;

    // What taking an object gave.
    enum class Take { None, Taken, Abandoned };

    KernelObject(Kind kind, std::string name);

    static std::shared_ptr<KernelObject> NamedCreate(const std::string& name, Kind kind,
                                                     const std::function<std::shared_ptr<KernelObject>()>& make);
    bool ReadyFor(const Engine::ThreadRecord* self) const;
    Take Consume(Engine::ThreadRecord* self);
    bool MutexTakeFast(Engine::ThreadRecord* self);
    Take MutexTake(Engine::ThreadRecord* self);
    void MutexUntake(Engine::ThreadRecord* self, uintptr_t before);
    void Notify();
    void Register(Engine::Waiter* waiter);
    void Unregister(Engine::Waiter* waiter);
    static int Attempt(std::span<const std::shared_ptr<KernelObject>> objects, bool all, Engine::ThreadRecord* self);
    static void Abandon(Engine::ThreadRecord* record);

    friend struct Engine::ExitHook;

    // The mutex state word: the owner's ThreadRecord address, 0 when free,
    // with two flags in the low bits (records are aligned).
    static constexpr uintptr_t SleepersFlag = 1;  // threads sleep on it: a release goes through the engine
    static constexpr uintptr_t AbandonedFlag = 2; // free; its last owner ended holding it (told to the next)
    static constexpr uintptr_t Flags = SleepersFlag | AbandonedFlag;

    const Kind _kind;
    const std::string _name; // empty: unnamed

    // Mutex. The state changes without the engine mutex only from 0 to the
    // caller (taken) and from the caller to 0 (released, no sleepers); every
    // other change happens under the engine mutex. _recursion belongs to the
    // owning thread.
    std::atomic<uintptr_t> _state{0};
    uint32_t _recursion = 0;                // times the owner holds it
    KernelObject* _previousMutex = nullptr; // every mutex is listed so that a thread's end finds
    KernelObject* _nextMutex = nullptr;     // the ones it owns; guarded by the engine mutex

    // All state below is guarded by the engine mutex.
    uint32_t _count = 0;                   // semaphore
    uint32_t _maximum = 0;                 // semaphore
    bool _signalled = false;               // event, thread
    bool _manualReset = false;             // event (threads stay signalled)
    std::vector<Engine::Waiter*> _waiters; // threads sleeping on this object

    ProbeFunction _probe;                // probe only; immutable
    std::unique_ptr<ThreadPart> _thread; // thread only
};

} // namespace Plintho::Sync
