// A thread running one command. Waiting on a CThread waits for its thread to
// end, so it can be joined together with signals in ASync::PollObjects.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Plintho/Sync/ASync.h"
#include "Plintho/Thread/Priority.h"
#include "xstl/command.h"

namespace Plintho::Thread {

class CThread : public Sync::ASync {
public:
    /// Stores the arguments; no thread exists until Activate.
    explicit CThread(xstl::nonary_cmd<void>* command = nullptr, bool owns = true,
                     Priority::Type priority = Priority::BelowNormal, const std::string& alias = std::string());
    /// A copy shares the thread and the command; an owned command is deleted
    /// once, by the last of the copies to go, so a copy that outlives the
    /// original can still run it. Copies are made by the owner's thread.
    CThread(const CThread& other);
    CThread& operator=(const CThread& other);
    /// Waits for a started thread to end, then deletes an owned command
    /// unless a copy still holds it.
    ~CThread() override;

    /// True when no thread was started or it ended within the time-out.
    bool Poll(int32_t milliseconds) const override;

    /// Starts the thread and applies the stored priority. thread_error without
    /// a command, while a thread of this object still runs, or when no thread
    /// can be made; invalid_argument "Priority" (thread running) for a stored
    /// level above 5.
    virtual void Activate();

    /// Before Activate: stores the level. Afterwards: applies it to the running
    /// thread (invalid_argument "Priority" above 5) and keeps the stored one.
    /// A raise the system refuses leaves the thread at its level and writes a
    /// debug line; other refusals throw thread_error.
    void PrioritySet(Priority::Type priority);
    Priority::Type PriorityGet() const { return _priority; }

    /// invalid_argument "Command" for null; the command held before is not
    /// deleted (neither by this object nor by its copies); the new one is
    /// owned when the old one was.
    void CommandSet(xstl::nonary_cmd<void>* command);
    xstl::nonary_cmd<void>* CommandGet() const;

    /// May be called from any thread, as Poll and WaitForCompletion.
    bool ActivityGet() const;
    void WaitForCompletion() const;

protected:
    Hint HintCopy() const override;

private:
    struct Command;

    void Dispose();
    void HintReplace(Hint hint);

    Priority::Type _priority;
    std::shared_ptr<Command> _command; // shared by the copies
    // Guards the native thread object, which the owner replaces (Activate)
    // and drops (destructor, assignment) while other threads may poll it.
    mutable std::mutex _hintLock;
};

} // namespace Plintho::Thread
