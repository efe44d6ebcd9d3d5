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

CThread::CThread(xstl::nonary_cmd<void>* command, bool owns, Priority::Type priority, const std::string& alias)
    : ASync(alias, nullptr), _priority(priority), _command(command), _owns(owns)
{
}

CThread::CThread(const CThread& other)
    : ASync(other), _priority(other._priority), _command(other._command), _owns(false)
{
}

CThread& CThread::operator=(const CThread& other)
{
    if (this == &other) return *this;
    Dispose();
    ASync::operator=(other);
    _priority = other._priority;
    _command = other._command;
    _owns = false;
    return *this;
}

CThread::~CThread()
{
    Dispose();
}

void CThread::Dispose()
{
    if (HintGet()) {
        try {
            PollObject(*this, -1);
        } catch (...) {
            // Nothing to do but go on: the destructor must not throw.
        }
        HintSet(nullptr);
    }
    if (_owns) delete _command;
    _command = nullptr;
}

bool CThread::Poll(int32_t milliseconds) const
{
    xstl::ThrowInvalidArgumentUnless(milliseconds >= -1, std::invalid_argument("Milliseconds"));
    if (!HintGet()) return true;
    return PollObject(*this, milliseconds);
}

void CThread::Activate()
{
    thread_error failure;
    if (!_command) throw failure;
    // A second thread would leave the first one running unwatched.
    if (HintGet() && !PollObject(*this, 0)) throw failure;

    xstl::nonary_cmd<void>* command = _command;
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
    HintSet(std::move(hint));
    PrioritySet(_priority);
}

void CThread::PrioritySet(Priority::Type priority)
{
    if (!HintGet()) {
        _priority = priority;
        return;
    }
    xstl::ThrowInvalidArgumentUnless(priority >= Priority::Lowest && priority <= Priority::TimeCritical,
                                     std::invalid_argument("Priority"));
    const int error = HintGet()->ThreadNiceSet(NiceOf(priority));
    if (error == EACCES || error == EPERM) {
        // An unprivileged user may not raise a thread: keep running rather than lose the thread.
        Debug::Output("\tWARNING: priority " + std::to_string(priority) + " refused for thread " +
                      AddressText(_command) + " (" + SystemMessage(error) + "); it keeps its priority.\n");
        return;
    }
    if (error != 0) throw thread_error();
}

void CThread::CommandSet(xstl::nonary_cmd<void>* command)
{
    xstl::ThrowInvalidArgumentUnless(command != nullptr, std::invalid_argument("Command"));
    _command = command;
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
