#include "buffer/Buffer.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "io/Aspects.h"
#include "xstl/exceptions.h"

namespace Orvik::Buffer {

using Plintho::Debug::Output;

// The thread that samples every buffer of the process and delivers their
// "update" notifications. Created by the first buffer, stopped and joined by
// the destruction of the last.
class CBuffer::_CManager {
public:
    _CManager();
    ~_CManager();
    _CManager(const _CManager&) = delete;
    _CManager& operator=(const _CManager&) = delete;

    /// Registers a new buffer, starting the manager for the first one.
    static void Register(CBuffer* buffer);
    /// Forgets the buffer and its pending notifications: afterwards the
    /// thread no longer reaches it.
    static void Unregister(CBuffer* buffer);
    /// Counts a destroyed buffer; the last one stops the manager.
    static void Release();

private:
    void _ManageThread();
    /// Samples every buffer; queues those that made a reading.
    void _Tick();
    /// Notifies "update" on every pending buffer, oldest first.
    void _Deliver();

    // The process-wide manager and the number of buffers it serves.
    static std::mutex s_mutex; // guards s_buffers and s_instance; taken before _mutex
    static int s_buffers;
    static _CManager* s_instance;

    Plintho::Sync::CSignal _stop;
    Plintho::Sync::CSignal _update;
    Plintho::Thread::CThread _thread;
    // The manager's lock, one for the process: guards _pending, _buffers,
    // _delivering and _threadId. Held through the sampling (then a buffer's
    // own lock is taken inside it), never through an "update" notification:
    // observers write logs and wait for views, and every buffer made or
    // destroyed meanwhile needs this lock.
    std::mutex _mutex;
    // Signalled when a notification has ended.
    std::condition_variable _delivered;
    std::deque<CBuffer*> _pending;
    std::set<CBuffer*> _buffers;
    // The buffer whose observers run now, outside _mutex; a buffer being
    // destroyed waits until it is no longer this one.
    CBuffer* _delivering = nullptr;
    // The manager thread, which never waits for its own notification.
    std::thread::id _threadId;
};

namespace {
constexpr std::int32_t TickMilliseconds = 200;
} // namespace

std::mutex CBuffer::_CManager::s_mutex;
int CBuffer::_CManager::s_buffers = 0;
CBuffer::_CManager* CBuffer::_CManager::s_instance = nullptr;

CBuffer::_CManager::_CManager()
    : _thread(new xstl::mem_cmd_ref_t<void, _CManager>(*this, &_CManager::_ManageThread), true,
              Plintho::Thread::Priority::BelowNormal)
{
    _thread.Activate();
    _thread.PrioritySet(Plintho::Thread::Priority::Normal);
}

CBuffer::_CManager::~_CManager()
{
    Output("\t [CORE] Destructing _CManager\n");
    try {
        _stop.Set();
        _thread.WaitForCompletion();
    } catch (...) {
        Output("Error: caught an exception in ~_CManager()!\n");
    }
}

void CBuffer::_CManager::Register(CBuffer* buffer)
{
    std::lock_guard<std::mutex> global(s_mutex);
    if (!s_instance) s_instance = new _CManager();
    ++s_buffers;
    std::lock_guard<std::mutex> lock(s_instance->_mutex);
    s_instance->_buffers.insert(buffer);
}

void CBuffer::_CManager::Unregister(CBuffer* buffer)
{
    // The manager stays while the buffer is counted (until its Release).
    _CManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> global(s_mutex);
        manager = s_instance;
    }
    std::unique_lock<std::mutex> lock(manager->_mutex);
    manager->_buffers.erase(buffer);
    std::erase(manager->_pending, buffer);
    // Its observers may be running: the buffer stays until they are done.
    // On the manager thread itself they are (an observer must not destroy
    // the buffer it is told about).
    if (std::this_thread::get_id() != manager->_threadId)
        manager->_delivered.wait(lock, [&] { return manager->_delivering != buffer; });
}

void CBuffer::_CManager::Release()
{
    _CManager* last = nullptr;
    {
        std::lock_guard<std::mutex> global(s_mutex);
        if (--s_buffers == 0) std::swap(last, s_instance);
    }
    // Joined outside the process-wide lock: a buffer made meanwhile starts a
    // manager of its own.
    delete last;
}

void CBuffer::_CManager::_ManageThread()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _threadId = std::this_thread::get_id();
    }
    Output("\t[CORE] *** Starting thread _CManager::_CManageThread ().\n");
    Output("ManageThread ID is " + std::to_string(::gettid()) + "\n");
    const std::vector<const Plintho::Sync::ASync*> objects{&_stop, &_update};
    try {
        for (bool running = true; running;) {
            switch (Plintho::Sync::ASync::PollObjects(objects, TickMilliseconds, false)) {
            case -1:
                _Tick();
                break;
            case 0:
                running = false;
                break;
            case 1:
                _Deliver();
                break;
            default:
                Output("Warning: unexpected default taken in _CManager::_ManageThread()");
                running = false;
                break;
            }
        }
    } catch (const Plintho::sync_error&) {
        Output("Warning: caught synchronization error in _CManager::_ManageThread()");
    } catch (const std::invalid_argument&) {
        Output("Warning: caught invalid argument in _CManager::_ManageThread()");
    }
    Output("[CORE] *** Exiting thread _CManager::_CManageThread ().\n");
}

void CBuffer::_CManager::_Tick()
{
    std::lock_guard<std::mutex> lock(_mutex);
    bool made = false;
    for (CBuffer* buffer : _buffers) {
        if (buffer->_IdleProc()) {
            _pending.push_back(buffer);
            made = true;
        }
    }
    if (made) _update.Set();
}

void CBuffer::_CManager::_Deliver()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_pending.empty()) {
        // Off the list before its observers run: one that fails must not
        // leave the entry to be notified again and again.
        CBuffer* buffer = _pending.front();
        _pending.pop_front();
        _delivering = buffer;
        lock.unlock();
        try {
            buffer->notify(IO::Aspect::Update, *buffer);
        } catch (const std::exception& e) {
            Output(std::string("Warning: an update observer failed in _CManager::_ManageThread(): ") + e.what() + "\n");
        } catch (...) {
            Output("Warning: an update observer failed in _CManager::_ManageThread()\n");
        }
        lock.lock();
        _delivering = nullptr;
        _delivered.notify_all();
    }
}

CBuffer::CBuffer(const Plintho::System::Time::CRelativeTime& interval)
    : _valueObserver(*this, &CBuffer::_PushIO), _activityObserver(*this, &CBuffer::_ChangeActive), _interval(interval),
      _last(Clock::now())
{
    publish(IO::Aspect::Update);
    _CManager::Register(this);
}

CBuffer::~CBuffer()
{
    _CManager::Unregister(this);
    Output("\t[CORE] Destructing CBuffer...\n");
    std::list<xstl::handle<IO::AIO>> watched;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        watched.swap(_watched);
    }
    for (const auto& point : watched) {
        try {
            point->detach(IO::Aspect::Value, &_valueObserver);
            point->detach(IO::Aspect::Activity, &_activityObserver);
        } catch (const std::exception& e) {
            Output(std::string("Warning: CBuffer could not detach: ") + e.what() + "\n");
        }
    }
    Output("done destructing CBuffer\n");
    watched.clear();
    _CManager::Release();
}

void CBuffer::Watch(xstl::handle<IO::AIO> point)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& watched : _watched)
            if (watched.get() == point.get()) return;
    }
    point->attach(IO::Aspect::Value, &_valueObserver);
    try {
        point->attach(IO::Aspect::Activity, &_activityObserver);
    } catch (...) {
        point->detach(IO::Aspect::Value, &_valueObserver);
        throw;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _watched.push_back(std::move(point));
}

void CBuffer::Remove(xstl::handle<IO::AIO> point)
{
    point->detach(IO::Aspect::Value, &_valueObserver);
    point->detach(IO::Aspect::Activity, &_activityObserver);
    const unsigned short id = point->tessel::Property::id<IO::AIO, unsigned short>::get();
    // The handles go after the lock: a last release deletes the point.
    std::list<xstl::handle<IO::AIO>> removed;
    std::lock_guard<std::mutex> lock(_mutex);
    _current.mementos.erase(id);
    for (auto entry = _watched.begin(); entry != _watched.end();) {
        auto next = std::next(entry);
        if (entry->get() == point.get()) removed.splice(removed.end(), _watched, entry);
        entry = next;
    }
}

CBuffer::Reading CBuffer::Pop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_queue.empty()) throw xstl::unavailable("Reading");
    Reading reading = std::move(_queue.front());
    _queue.pop_front();
    return reading;
}

bool CBuffer::EOB() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue.empty();
}

Plintho::System::Time::CRelativeTime CBuffer::IntervalGet() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _interval;
}

void CBuffer::IntervalSet(const Plintho::System::Time::CRelativeTime& interval)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _interval = interval;
}

void CBuffer::_PushIO(IO::AIO& point)
{
    // Everything the point answers is taken before the buffer's lock.
    auto [snapshot, time] = point.SnapshotGet();
    const unsigned short id = point.tessel::Property::id<IO::AIO, unsigned short>::get();
    std::lock_guard<std::mutex> lock(_mutex);
    _current.mementos[id] = std::move(snapshot);
    _current.time = time;
}

void CBuffer::_ChangeActive(IO::AIO&) {}

bool CBuffer::_IdleProc()
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(_mutex);
    // 100-ns ticks; a duration beyond the clock's range never falls due.
    const auto ticks = _interval.TickCount();
    constexpr auto limit = std::chrono::duration_cast<std::chrono::duration<std::uint64_t, std::ratio<1, 10'000'000>>>(
                               std::chrono::hours(24 * 365 * 100))
                               .count();
    if (ticks > limit) return false;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(static_cast<std::int64_t>(ticks)));
    if (now <= _last + interval) return false;
    _last += interval;
    _queue.push_back(_current);
    return true;
}

} // namespace Orvik::Buffer
