/*
 * Runs subjects through publish, attach, notify and detach, and pins down which observers run, in
 * what order and with which errors. Most tests share a fixture that publishes three aspects,
 * builds observers that log their names and then compares the log with the expected sequence. An
 * aspect has to be published before an observer can attach to it, while notifying an unknown
 * aspect is harmless. The harder cases change the registrations from inside a running
 * notification, throw out of one, or attach and detach while another thread notifies.
 */
#include "tessel/Behavior/nonary_subject.h"
#include "tessel/Behavior/unary_subject.h"

#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"

namespace {

using Subject = tessel::Behavior::unary_subject<int, std::string>;
using Command = xstl::unary_cmd<void, int>;

// An observer whose body the test chooses.
class Observer : public Command {
public:
    explicit Observer(std::function<void(int)> body = {}) : _body(std::move(body)) {}
    void operator()(int argument) override
    {
        // Calling an empty std::function throws bad_function_call, so an observer made without a
        // body does nothing instead.
        if (_body) _body(argument);
    }

private:
    std::function<void(int)> _body;
};

// Observers that append their name to a shared log when called.
class SubjectTest : public ::testing::Test {
protected:
    SubjectTest()
    {
        // In string order "available" < "value" < "zzz", so the aspect that most tests notify has
        // a published neighbour on each side.
        subject.publish("value");
        subject.publish("available");
        subject.publish("zzz");
    }

    // The returned reference stays valid when later calls grow the vector, because the vector
    // moves only the unique_ptrs and not the observers they own.
    Observer& Make(const std::string& name, std::function<void()> extra = {})
    {
        observers.push_back(std::make_unique<Observer>([this, name, extra](int) {
            // The name is logged before `extra` runs, so whatever a nested notification logs comes
            // after the observer that started it, and an observer that throws is still logged.
            log.push_back(name);
            if (extra) extra();
        }));
        return *observers.back();
    }

    Subject subject;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Observer>> observers;
};

// Passes only when the call throws invalid_argument with exactly this text. An exception of
// another type leaves the helper and fails the test that called it.
void ExpectInvalid(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected invalid_argument " << text;
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST_F(SubjectTest, AttachAndDetachCheckObserverBeforeAspect)
{
    Observer& a = Make("a");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    // The rows that pass null with an unpublished aspect break both rules at once, and the text
    // "observer" shows which check comes first. The last row gives the same text for a valid
    // observer that has no registration under a published aspect.
    const Case cases[] = {
        {"attach null to unpublished", [&] { subject.attach("nope", nullptr); }, "observer"},
        {"attach null to published", [&] { subject.attach("value", nullptr); }, "observer"},
        {"attach to unpublished", [&] { subject.attach("nope", &a); }, "aspect"},
        {"detach null from unpublished", [&] { subject.detach("nope", nullptr); }, "observer"},
        {"detach from unpublished", [&] { subject.detach("nope", &a); }, "aspect"},
        {"detach not attached", [&] { subject.detach("value", &a); }, "observer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectInvalid(c.call, c.text);
    }
    // None of the failures registered anything.
    subject.notify("value", 0);
    subject.notify("nope", 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SubjectTest, DetachOfObserverAttachedElsewhereLeavesRegistrationsAlone)
{
    Observer& a = Make("a");
    subject.attach("available", &a);
    ExpectInvalid([&] { subject.detach("value", &a); }, "observer");
    subject.notify("available", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(SubjectTest, DuplicateAttachCallsTwiceAndOneDetachRemovesOne)
{
    Observer& a = Make("a");
    subject.attach("value", &a);
    subject.attach("value", &a);
    subject.notify("value", 0);
    // Two registrations of one observer give two calls for one notification. After one detach a
    // single call is left, and after the second a further detach is refused.
    EXPECT_EQ(log.size(), 2u);

    log.clear();
    subject.detach("value", &a);
    subject.notify("value", 0);
    EXPECT_EQ(log.size(), 1u);

    subject.detach("value", &a);
    ExpectInvalid([&] { subject.detach("value", &a); }, "observer");
}

TEST_F(SubjectTest, ObserversOfOneAspectRunInAttachOrderWithTheArgument)
{
    std::vector<int> arguments;
    Observer& c = Make("c");
    Observer& a = Make("a");
    Observer& other = Make("other");
    // Built directly rather than through Make, whose observers drop the argument. It lives on the
    // test's stack, so the subject must not be notified once the test body has ended.
    Observer b([&](int argument) {
        log.push_back("b");
        arguments.push_back(argument);
    });
    // Attachments to the three aspects are interleaved, and "c" is registered under two of them.
    // Notifying "value" must pick out c, a, b in attach order, without "other" and without a
    // second "c".
    subject.attach("value", &c);
    subject.attach("available", &other);
    subject.attach("value", &a);
    subject.attach("zzz", &other);
    subject.attach("value", &b);
    subject.attach("available", &c);

    subject.notify("value", 42);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(arguments, std::vector<int>{42});
}

TEST_F(SubjectTest, NotifyingUnobservedOrUnpublishedAspectDoesNothing)
{
    Observer& a = Make("a");
    subject.attach("value", &a);
    EXPECT_NO_THROW(subject.notify("available", 1));
    EXPECT_NO_THROW(subject.notify("never published", 1));
    EXPECT_TRUE(log.empty());
}

TEST_F(SubjectTest, PublishingTwiceChangesNothing)
{
    subject.publish("value");
    Observer& a = Make("a");
    subject.attach("value", &a);
    subject.notify("value", 0);
    subject.detach("value", &a);
    subject.notify("value", 0);
    EXPECT_EQ(log.size(), 1u);
}

// Detaching during a walk must neither call the detached registration nor
// step from a freed node (AddressSanitizer reports that).
TEST_F(SubjectTest, DetachInsideNotification)
{
    // First: "a" detaches the later "c"; second: "b" detaches itself.
    Observer& c = Make("c");
    // The lambda needs the address of the observer that it is itself the body of. It captures this
    // pointer by reference and reads it only when called, after Make has filled it in.
    Observer* b = nullptr;
    Observer& a = Make("a", [&] { subject.detach("value", &c); });
    b = &Make("b", [&] { subject.detach("value", b); });
    subject.attach("value", &a);
    subject.attach("value", b);
    subject.attach("value", &c);

    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    // The detached registrations are gone for good, the others stay.
    ExpectInvalid([&] { subject.detach("value", &c); }, "observer");
    ExpectInvalid([&] { subject.detach("value", b); }, "observer");
    log.clear();
    subject.detach("value", &a);
    subject.notify("value", 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SubjectTest, DetachOfOneOfTwoRegistrationsInsideNotificationKeepsTheOther)
{
    Observer& c = Make("c");
    // Limits the detach to the first pass. The list a, c, c becomes a, c while "a" runs, and the
    // second pass must find that same list; another detach would empty it of "c".
    bool first = true;
    Observer& a = Make("a", [&] {
        if (first) subject.detach("value", &c);
        first = false;
    });
    subject.attach("value", &a);
    subject.attach("value", &c);
    subject.attach("value", &c);
    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(SubjectTest, DetachInsideNestedNotificationOfTheSameAspect)
{
    Observer& c = Make("c");
    int depth = 0;
    Observer& a = Make("a", [&] {
        // Only the outermost call notifies again; without the depth check "a" would recurse
        // without end.
        if (++depth == 1) {
            subject.notify("value", 0); // inner walk calls a (depth 2) and c
            subject.detach("value", &c);
        }
    });
    subject.attach("value", &a);
    subject.attach("value", &c);
    subject.notify("value", 0);
    // Outer: a, inner: a c; c was detached before the outer walk reached it.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c"}));
}

TEST_F(SubjectTest, AttachInsideNotification)
{
    // An observer attached to the notified aspect runs in the same pass; one
    // attached to an aspect that sorts after it does not run at all.
    Observer& late = Make("late");
    Observer& other = Make("other");
    bool once = true;
    Observer& a = Make("a", [&] {
        if (!once) return;
        once = false;
        // "zzz" sorts after the notified aspect and "available" before it, so "other" in the log
        // would mean that the walk had left its own aspect.
        subject.attach("zzz", &other);
        subject.attach("available", &other);
        subject.attach("value", &late);
    });
    subject.attach("value", &a);
    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late"}));
}

TEST_F(SubjectTest, ObserverExceptionEndsWalkAndReachesCaller)
{
    Observer& c = Make("c");
    Observer& a = Make("a", [&] {
        subject.detach("value", &c);
        throw std::runtime_error("observer failed");
    });
    Observer& b = Make("b");
    subject.attach("value", &a);
    subject.attach("value", &b);
    subject.attach("value", &c);
    // "a" is logged, detaches "c" and throws, so "b" is not reached in this pass although it stays
    // registered.
    EXPECT_THROW(subject.notify("value", 0), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));

    // The walk was closed: the detach made inside it took effect, and another
    // thread can take the subject's mutex.
    ExpectInvalid([&] { subject.detach("value", &c); }, "observer");
    // Done on a second thread because a recursive mutex left locked by this thread would still let
    // this thread in; the other thread would block and the join would hang.
    std::thread([&] { subject.detach("value", &a); }).join();
    log.clear();
    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(SubjectTest, ObserverMayNotifyTheSameSubject)
{
    Observer& inner = Make("inner");
    Observer& outer = Make("outer", [&] { subject.notify("available", 0); });
    subject.attach("value", &outer);
    subject.attach("available", &inner);
    subject.notify("value", 0);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(SubjectTest, AttachWritesTraceLine)
{
    // Must exist before the attach whose trace line it is to collect.
    Plintho::Debug::Capture capture;
    Observer& a = Make("a");
    subject.attach("value", &a);
    const auto lines = capture.Lines();
    // ASSERT leaves the test at once on a wrong count, so lines[0] is not read from an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Thread [0-9]+ is attaching observer\\(0x[0-9a-f]+\\) to aspect "
                                                      "\\(value\\) of subject \\(0x[0-9a-f]+\\)")))
        << lines[0];
}

TEST(NonarySubject, NotifiesObserversWithoutArgument)
{
    struct Counter : xstl::nonary_cmd<void> {
        void operator()() override { ++calls; }
        int calls = 0;
    } counter;
    tessel::Behavior::nonary_subject<std::string> subject;
    subject.publish("reset");
    subject.attach("reset", &counter);
    subject.notify("reset");
    // This aspect was never published, so the count stays at 1.
    subject.notify("other");
    EXPECT_EQ(counter.calls, 1);
    subject.detach("reset", &counter);
    subject.notify("reset");
    EXPECT_EQ(counter.calls, 1);
}

// Attach and detach from one thread while another notifies: the walk and the
// containers stay consistent (AddressSanitizer watches the nodes).
TEST(SubjectThreads, AttachAndDetachWhileAnotherThreadNotifies)
{
    Subject subject;
    subject.publish("value");
    std::atomic<int> calls{0};
    Observer steady([&](int) { ++calls; });
    Observer flicker([&](int) { ++calls; });
    // Attached before the notifier starts, so it hears all 2000 notifications.
    subject.attach("value", &steady);
    std::thread notifier([&] {
        for (int i = 0; i < 2000; ++i)
            subject.notify("value", i);
    });
    for (int i = 0; i < 2000; ++i) {
        subject.attach("value", &flicker);
        subject.detach("value", &flicker);
    }
    notifier.join();
    // "steady" accounts for 2000 calls; "flicker" adds a number that depends on thread timing, so
    // only the lower bound can be checked.
    EXPECT_GE(calls.load(), 2000);
}

} // namespace
