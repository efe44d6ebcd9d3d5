/*
 * Checks shared ownership through handles, size-checked reads from a memento, and commands that
 * call a member function on an object. The handle tests count destructor runs in an int outside
 * the object, so deletion can be observed after the object has gone. Classes with virtual bases
 * appear for both handles and commands, because there a base subobject can lie at a different
 * address from the whole object.
 */
#include "xstl/command.h"
#include "xstl/handle.h"
#include "xstl/memento.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The int behind the pointer must outlive the object, since the destructor writes to it.
struct Counted {
    explicit Counted(int* deletions) : deletions(deletions) {}
    virtual ~Counted() { ++*deletions; }
    int* deletions;
};

// A handle to null counts itself as one owner, yet has no object to delete.
TEST(Handle, NullPointerHasOwnCountAndDeletesNothing)
{
    xstl::handle<Counted> h(nullptr);
    EXPECT_EQ(h.use_count(), 1);
    EXPECT_EQ(h.get(), nullptr);
}

// The handles sit in unique_ptrs so that each can be destroyed at a chosen moment and the count
// checked in between.
TEST(Handle, ThirdReleaseDeletesTheObject)
{
    int deletions = 0;
    auto first = std::make_unique<xstl::handle<Counted>>(new Counted(&deletions));
    auto second = std::make_unique<xstl::handle<Counted>>(*first);
    auto third = std::make_unique<xstl::handle<Counted>>(*second);
    EXPECT_EQ(third->use_count(), 3);
    first.reset();
    second.reset();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(third->use_count(), 1);
    third.reset();
    EXPECT_EQ(deletions, 1);
}

// An assignment that let go of its own object before taking the new one would delete it here, as
// the count is 1.
TEST(Handle, SelfAssignmentKeepsTheObject)
{
    int deletions = 0;
    xstl::handle<Counted> h(new Counted(&deletions));
    auto& alias = h;
    h = alias;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(h.use_count(), 1);
    ASSERT_NE(h.get(), nullptr);
    EXPECT_EQ(h->deletions, &deletions);
}

TEST(Handle, AssignmentReleasesThePreviousObject)
{
    int a = 0, b = 0;
    xstl::handle<Counted> ha(new Counted(&a));
    xstl::handle<Counted> hb(new Counted(&b));
    ha = hb;
    // The old object goes during the assignment itself, not when the handles leave scope.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(hb.use_count(), 2);
}

// Four threads make 10,000 rounds each, and a round raises and lowers the count by copying,
// assigning and destroying. A single lost update would leave the final count wrong or delete the
// object early.
TEST(Handle, CopiesOnManyThreadsCountExactly)
{
    int deletions = 0;
    {
        xstl::handle<Counted> shared(new Counted(&deletions));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared] {
                for (int i = 0; i < 10000; ++i) {
                    xstl::handle<Counted> copy(shared);
                    xstl::handle<Counted> other;
                    other = copy;
                }
            });
        // All threads must have finished before the count is read, and before the handle they
        // refer to is destroyed.
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(shared.use_count(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

// A device held as input, output and device at once: three views of one
// object through virtual bases, as the device engine holds a hybrid device.
struct Device {
    explicit Device(int* deletions) : deletions(deletions) {}
    virtual ~Device() { ++*deletions; }
    int* deletions;
};
struct InputSide : virtual Device {
    // This null is used only if an InputSide is made on its own, and the destructor would then
    // write through it. Inside Both it is ignored.
    InputSide() : Device(nullptr) {}
    int input = 1;
};
struct OutputSide : virtual Device {
    OutputSide() : Device(nullptr) {}
    int output = 2;
};
struct Both final : InputSide, OutputSide {
    // The most derived class initialises a virtual base, so this pointer is the one that the
    // single Device keeps.
    explicit Both(int* deletions) : Device(deletions) {}
};

TEST(Handle, BaseHandlesShareTheCountAndDeleteOnce)
{
    int deletions = 0;
    auto both = std::make_unique<xstl::handle<Both>>(new Both(&deletions));
    auto input = std::make_unique<xstl::handle<InputSide>>(*both);
    auto output = std::make_unique<xstl::handle<OutputSide>>(*both);
    auto device = std::make_unique<xstl::handle<Device>>(*input);
    // Four owners across three base views and the full type: a handle made from another type joins
    // the same count.
    EXPECT_EQ(both->use_count(), 4);
    EXPECT_EQ(device->use_count(), 4);
    EXPECT_EQ((*input)->input, 1);
    EXPECT_EQ((*output)->output, 2);
    // The device handle was made from the input view, yet must point to the one Device that Both
    // contains.
    EXPECT_EQ(device->get(), static_cast<Device*>(both->get()));

    xstl::handle<Device> assigned;
    assigned = *output;
    EXPECT_EQ(assigned.use_count(), 5);

    // Released in an order that leaves a base view last: the object goes
    // once, through the type it was made as.
    both.reset();
    input.reset();
    output.reset();
    // Assigning an empty handle gives up this view, leaving the device handle as the last owner.
    assigned = xstl::handle<Device>();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(device->use_count(), 1);
    device.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(Memento, TypedReadChecksTheSize)
{
    struct Record {
        double volts;
        std::int32_t flags;
    };
    // The record is larger than the double it starts with, so the read as double below must fail
    // on size, although enough bytes are there.
    const auto m = xstl::memento::of(Record{1.5, 7});
    EXPECT_EQ(m.size(), sizeof(Record));
    EXPECT_EQ(m.as<Record>().volts, 1.5);
    try {
        (void)m.as<double>();
        FAIL();
    } catch (const xstl::bad_checksum& e) {
        EXPECT_STREQ(e.what(), "memento");
    }
    EXPECT_TRUE(xstl::memento().empty());
}

struct Target {
    int calls = 0;
    int last = 0;
    void Run() { ++calls; }
    void Take(int value) { last = value; }
};

// The commands are called through their base types and must act on the target itself, not on a
// copy, for the counts below to change.
TEST(Command, MemberCommandsCallTheirObject)
{
    Target target;
    std::unique_ptr<xstl::nonary_cmd<void>> run(new xstl::mem_cmd_ref_t<void, Target>(target, &Target::Run));
    std::unique_ptr<xstl::unary_cmd<void, int>> take(
        new xstl::mem_cmd1_ref_t<void, int, Target>(target, &Target::Take));
    (*run)();
    (*run)();
    (*take)(42);
    EXPECT_EQ(target.calls, 2);
    EXPECT_EQ(target.last, 42);
}

// Devices and points reach their state through virtual bases.
struct Base {
    virtual ~Base() = default;
    int calls = 0;
};
struct Left : virtual Base {
    int left = 0;
};
// Base is reached through Left and directly, but being virtual it exists once, so both paths share
// the same calls counter.
struct Joined : Left, virtual Base {
    void Run() { ++calls, ++left; }
    void Take(const std::string& text) { calls += static_cast<int>(text.size()); }
};

TEST(Command, MemberOfAClassWithVirtualBasesReachesItsObject)
{
    Joined joined;
    std::unique_ptr<xstl::nonary_cmd<void>> run(new xstl::mem_cmd_ref_t<void, Joined>(joined, &Joined::Run));
    std::unique_ptr<xstl::unary_cmd<void, const std::string&>> take(
        new xstl::mem_cmd1_ref_t<void, const std::string&, Joined>(joined, &Joined::Take));
    (*run)();
    (*take)("abc");
    // Run() adds 1 and Take("abc") adds the text's length, 3.
    EXPECT_EQ(joined.calls, 4);
    EXPECT_EQ(joined.left, 1);
}

} // namespace
