#include "Plintho/Thread/Thread.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Sync/KernelObject.h"
#include "Sync/WaitCommon.h"
#include "xstl/exceptions.h"

namespace Plintho::Thread {

namespace {

std::string AddressText(const void* address)
{
    char text[2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<uintptr_t>(address));
    return text;
}

// The nice value of the process's main thread: what "normal" stands for.
int BaseNice()
{
    static const int base = [] {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno == 0 ? nice : 0;
    }();
    return base;
}

int NiceOf(Priority::Type priority)
{
    static constexpr std::array<int, 6> offsets{10, 5, 0, -5, -10, -20};
    return std::clamp(BaseNice() + offsets[static_cast<std::size_t>(priority)], -20, 19);
}

} // namespace

// The command and whether it is deleted with the last thread object holding it.
struct CThread::Command {
    Command(xstl::nonary_cmd<void>* command, bool owned) : pointer(command), owns(owned) {}
    ~Command()
    {
        if (owns) delete pointer;
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    xstl::nonary_cmd<void>* const pointer;
    bool owns;
};

CThread::CThread(xstl::nonary_cmd<void>* command, bool owns, Priority::Type priority, const std::string& alias)
    : ASync(alias, nullptr), _priority(priority), _command(std::make_shared<Command>(command, owns))
{
}

CThread::CThread(const CThread& other) : ASync(other), _priority(other._priority), _command(other._command) {}

CThread& CThread::operator=(const CThread& other)
{
    if (this == &other) return *this;
    Dispose();
    Hint hint = other.HintCopy();
    {
        std::lock_guard lock(_hintLock);
        ASync::operator=(other);
        HintSet(std::move(hint));
    }
    _priority = other._priority;
    _command = other._command;
    return *this;
}

CThread::~CThread()
{
    Dispose();
}

void CThread::Dispose()
{
    if (HintCopy()) {
        try {
            WaitForCompletion();
        } catch (...) {
            // Nothing to do but go on: the destructor must not throw.
        }
        HintReplace(nullptr);
    }
    // Deletes an owned command unless a copy still holds it.
    _command.reset();
}

void CThread::HintReplace(Hint hint)
{
    {
        std::lock_guard lock(_hintLock);
        Hint old = HintGet();
        HintSet(std::move(hint));
        hint = std::move(old);
    }
    // The old thread object goes outside the lock: its release may join its thread.
}

CThread::Hint CThread::HintCopy() const
{
    std::lock_guard lock(_hintLock);
    return HintGet();
}

bool CThread::Poll(int32_t milliseconds) const
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("Milliseconds"));
    // One copy for the test and the wait: the owner may replace it meanwhile.
    const Hint thread = HintCopy();
    if (!thread) return true;
    return Sync::Detail::WaitOne(thread, milliseconds, [] {}) == 0;
}

void CThread::Activate()
{
    thread_error failure;
    xstl::nonary_cmd<void>* command = CommandGet();
    if (!command) throw failure;
    // A second thread would leave the first one running unwatched.
    if (!Poll(0)) throw failure;

    Hint hint;
    try {
        hint = Sync::KernelObject::ThreadCreate([command] {
            const std::string address = AddressText(command);
            Debug::Output("\t****** starting thread " + address + "******\n");
            (*command)();
            Debug::Output("\t****** stopping thread " + address + "******\n");
        });
    } catch (const std::system_error&) {
        throw failure;
    }
    HintReplace(std::move(hint));
    PrioritySet(_priority);
}

void CThread::PrioritySet(Priority::Type priority)
{
    const Hint thread = HintCopy();
    if (!thread) {
        _priority = priority;
        return;
    }
    xstl::ThrowInvalidArgumentUnless(priority >= Priority::Lowest && priority <= Priority::TimeCritical,
                                     std::invalid_argument("Priority"));
    const int error = thread->ThreadNiceSet(NiceOf(priority));
    if (error == EACCES || error == EPERM) {
        // An unprivileged user may not raise a thread: keep running rather than lose the thread.
        Debug::Output("\tWARNING: priority " + std::to_string(priority) + " refused for thread " +
                      AddressText(CommandGet()) + " (" + SystemMessage(error) + "); it keeps its priority.\n");
        return;
    }
    if (error != 0) throw thread_error();
}

void CThread::CommandSet(xstl::nonary_cmd<void>* command)
{
    xstl::ThrowInvalidArgumentUnless(command != nullptr, std::invalid_argument("Command"));
    auto replacement = std::make_shared<Command>(command, _command->owns);
    _command->owns = false; // the command held before is left to whoever made it
    _command = std::move(replacement);
}

xstl::nonary_cmd<void>* CThread::CommandGet() const
{
    return _command ? _command->pointer : nullptr;
}

bool CThread::ActivityGet() const
{
    return !Poll(0);
}

void CThread::WaitForCompletion() const
{
    Poll(-1);
}

} // namespace Plintho::Thread
