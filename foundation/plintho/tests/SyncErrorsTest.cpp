// Every exception the synchronisation objects and threads raise, with its
// exact text, in one table.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/Exceptions.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/AWaitable.h"
#include "Plintho/Sync/KernelObject.h"
#include "Plintho/Sync/Lock.h"
#include "Plintho/Sync/Mutex.h"
#include "Plintho/Sync/Semaphore.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/exceptions.h"

namespace {

using namespace Plintho::Sync;
using Plintho::Thread::CThread;

// An AWaitable and an ASync as a derived class sees them, with or without native object.
class CWaitable : public AWaitable {
public:
    // A null hint leaves the waitable without native object, which the uninitialized and "Object"
    // rows need. Rows that test the time limit pass a real event, so that the limit is the only
    // thing wrong.
    explicit CWaitable(Hint hint = nullptr) : AWaitable("", std::move(hint)) {}
};

class CBare : public ASync {
public:
    CBare() : ASync("", nullptr) {}
};

// Returns at once, so a thread started with it needs no signal to end.
struct CNothing : xstl::nonary_cmd<void> {
    void operator()() override {}
};

// The cast of a pointer gives null on a mismatch instead of throwing, and it also accepts classes
// derived from E. Each instantiation is a plain function, which is why ErrorCase can hold it as a
// function pointer.
template <class E> bool Is(const std::exception& e)
{
    return dynamic_cast<const E*>(&e) != nullptr;
}

struct ErrorCase {
    const char* situation;
    std::function<void()> action;
    bool (*type)(const std::exception&);
    const char* text;
};

TEST(SyncErrorsTest, EveryFailureThrowsItsTypeAndText)
{
    // The three Open rows need a name that no object carries, and nothing in this test creates one
    // under it.
    const std::string unique = "SyncErrorsTest." + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    // Set and manual-reset, so no wait consumes it and the rows that share it do not depend on
    // their order. Being ready, it also rules out a time-out as the reason for a failure.
    CSignal set("", true, true);
    CMutex mutex;
    // Never activated, so it has no native object. The rows that wait on it rely on that.
    CThread never;
    // One more than the 64 objects that a single wait accepts.
    std::vector<CSignal> many(65);

    const ErrorCase cases[] = {
        {"AWaitable::Poll below -1", [&] { CWaitable(KernelObject::EventCreate("", true, true)).Poll(-2); },
         Is<std::invalid_argument>, "milliseconds"},
        {"AWaitable::Poll without native object", [] { CWaitable().Poll(0); }, Is<xstl::uninitialized>,
         "object must be initialized before use."},
        {"AWaitable::PollObject without native object", [] { AWaitable::PollObject(CWaitable(), 0); },
         Is<std::invalid_argument>, "Object"},
        {"AWaitable::PollObject below -1", [&] { AWaitable::PollObject(set, -7); }, Is<std::invalid_argument>,
         "Milliseconds"},
        {"AWaitable::PollObjects empty", [] { AWaitable::PollObjects({}, 0, false); }, Is<std::invalid_argument>,
         "Objects"},
        {"ASync::Poll below -1", [&] { set.Poll(-2); }, Is<std::invalid_argument>, "Milliseconds"},
        {"ASync::Poll without native object", [] { CBare().Poll(0); }, Is<xstl::uninitialized>,
         "object must be initialized before use."},
        {"ASync::PollObject without native object", [&] { ASync::PollObject(never, 0); }, Is<std::invalid_argument>,
         "Object"},
        {"ASync::PollObject below -1", [&] { ASync::PollObject(set, -2); }, Is<std::invalid_argument>, "Milliseconds"},
        {"ASync::PollObjects empty", [] { ASync::PollObjects({}, 0, false); }, Is<std::invalid_argument>, "Objects"},
        {"ASync::PollObjects below -1", [&] { ASync::PollObjects({&set}, -3, true); }, Is<std::invalid_argument>,
         "Milliseconds"},
        {"ASync::PollObjects with an object without native object",
         [&] {
             // The set signal at index 0 could end this wait at once, yet the second object makes
             // the whole call fail. The list form throws sync_error here, where ASync::PollObject
             // throws invalid_argument for the same object.
             ASync::PollObjects({&set, &never}, 0, false);
         },
         Is<Plintho::sync_error>, "Syncronization error."},
        {"ASync::PollObjects with 65 objects",
         [&] {
             // The pointers stay valid because the vector of signals is not resized after its
             // construction.
             std::vector<const ASync*> objects;
             for (const CSignal& signal : many)
                 objects.push_back(&signal);
             ASync::PollObjects(objects, 0, false);
         },
         Is<Plintho::sync_error>, "Syncronization error."},
        {"ASync::PollObjects for all with one object twice",
         [&] {
             // Both entries are ready, so it is the repetition that fails the wait for all.
             ASync::PollObjects({&set, &set}, 0, true);
         },
         Is<Plintho::sync_error>, "Syncronization error."},
        {"CSemaphore initial above maximum", [] { CSemaphore("", 1, 2); }, Is<std::invalid_argument>, "Initial"},
        {"CSemaphore maximum 0", [] { CSemaphore("", 0, 0); }, Is<Plintho::sync_error>, "Syncronization error."},
        {"CSemaphore release past the maximum", [] { CSemaphore("", 1, 1).Release(1); }, Is<Plintho::sync_error>,
         "Syncronization error."},
        {"CMutex release without owning", [&] { mutex.Release(); }, Is<Plintho::sync_error>, "Syncronization error."},
        {"CMutex release by another thread",
         [] {
             CMutex owned("", true);
             // An exception that leaves the function of a std::thread ends the program, so it is
             // caught there and carried back to the thread that runs the table.
             std::exception_ptr error;
             std::thread([&] {
                 try {
                     owned.Release();
                 } catch (...) {
                     error = std::current_exception();
                 }
             }).join();
             // Released by its owner before the rethrow, so that the mutex is not destroyed while
             // owned.
             owned.Release();
             // Without an error the action returns normally, and the loop below reports that
             // nothing was thrown.
             if (error) std::rethrow_exception(error);
         },
         Is<Plintho::sync_error>, "Syncronization error."},
        {"CMutex::Open of a missing name", [&] { CMutex::Open(unique); }, Is<xstl::unavailable>, "Mutex"},
        {"CSemaphore::Open of a missing name", [&] { CSemaphore::Open(unique); }, Is<xstl::unavailable>, "Semaphore"},
        {"CSignal::Open of a missing name", [&] { CSignal::Open(unique); }, Is<xstl::unavailable>, "Event"},
        {"CLock below -1", [&] { CLock lock(mutex, -2); }, Is<std::invalid_argument>, "Milliseconds"},
        {"CThread::Activate without command", [] { CThread().Activate(); }, Is<Plintho::thread_error>, "Thread error."},
        {"CThread::CommandSet with null", [] { CThread().CommandSet(nullptr); }, Is<std::invalid_argument>, "Command"},
        {"CThread::Poll below -1", [&] { never.Poll(-2); }, Is<std::invalid_argument>, "Milliseconds"},
        {"CThread::PrioritySet 6 on a thread",
         [] {
             CThread thread(new CNothing);
             // Activation has to come first: before it, PrioritySet stores a level without
             // checking it. On the running thread 6 is refused, as the levels run from 0 to 5.
             thread.Activate();
             thread.PrioritySet(6);
         },
         Is<std::invalid_argument>, "Priority"},
    };

    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.situation);
        try {
            c.action();
            // Records a failure without throwing, so the handler below is not entered and the next
            // row still runs.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            // Type and text are checked separately and neither check ends the test, so one run
            // shows every row that deviates.
            EXPECT_TRUE(c.type(e)) << "thrown: " << typeid(e).name();
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

} // namespace
