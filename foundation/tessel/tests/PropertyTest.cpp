#include "tessel/Property/alias.h"
#include "tessel/Property/id.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An owner with both properties over one shared subject, as points and
// devices have them.
class Owner : public tessel::Property::alias<Owner>, public tessel::Property::id<Owner, unsigned short> {
public:
    explicit Owner(unsigned short number) : alias<Owner>("first"), id<Owner, unsigned short>(number) {}
    std::string Alias() const { return alias<Owner>::get(); }
    unsigned short Id() const { return id<Owner, unsigned short>::get(); }
};

class Observer : public xstl::unary_cmd<void, Owner&> {
public:
    explicit Observer(std::function<void(Owner&)> body) : _body(std::move(body)) {}
    void operator()(Owner& owner) override { _body(owner); }

private:
    std::function<void(Owner&)> _body;
};

TEST(Property, ConstructorsPublishTheirAspectsOnTheSharedSubject)
{
    Owner owner(7);
    Observer nobody([](Owner&) {});
    EXPECT_NO_THROW(owner.attach(tessel::Property::AspectAlias, &nobody));
    EXPECT_NO_THROW(owner.attach(tessel::Property::AspectId, &nobody));
    EXPECT_THROW(owner.attach("value", &nobody), std::invalid_argument);
    EXPECT_EQ(owner.Alias(), "first");
    EXPECT_EQ(owner.Id(), 7);
}

TEST(Property, AliasSetNotifiesOwnerWithNewValueAlsoWhenUnchanged)
{
    Owner owner(1);
    std::vector<std::string> seen;
    Observer observer([&](Owner& notified) {
        EXPECT_EQ(&notified, &owner);
        seen.push_back(notified.Alias()); // re-enters the property's lock
    });
    owner.attach(tessel::Property::AspectAlias, &observer);
    owner.alias<Owner>::set("second");
    owner.alias<Owner>::set("second");
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "second"}));
}

TEST(Property, AliasGetReturnsCopy)
{
    Owner owner(1);
    // A reference to the stored alias would be read unguarded while another
    // thread sets it: `get` hands out a value of its own.
    static_assert(std::is_same_v<decltype(owner.alias<Owner>::get()), std::string>);
    const std::string& held = owner.alias<Owner>::get(); // the temporary lives as long as `held`
    std::string copy = owner.alias<Owner>::get();
    EXPECT_EQ(copy, "first");
    owner.alias<Owner>::set("changed");
    EXPECT_EQ(copy, "first");
    EXPECT_EQ(held, "first");
    EXPECT_EQ(owner.alias<Owner>::get(), "changed");
}

TEST(Property, IdSetNotifiesAspectIdOnly)
{
    Owner owner(3);
    std::vector<unsigned short> ids;
    int aliases = 0;
    Observer idObserver([&](Owner& notified) { ids.push_back(notified.Id()); });
    Observer aliasObserver([&](Owner&) { ++aliases; });
    owner.attach(tessel::Property::AspectId, &idObserver);
    owner.attach(tessel::Property::AspectAlias, &aliasObserver);
    owner.id<Owner, unsigned short>::set(12);
    EXPECT_EQ(ids, std::vector<unsigned short>{12});
    EXPECT_EQ(aliases, 0);
}

// One thread notifies another aspect of the owner and its observer reads the
// alias (subject's mutex, then the property's lock) while a second thread sets
// the alias. Setting must not hold the property's lock while it waits for the
// subject's mutex.
TEST(Property, AliasSetDuringAnotherNotificationDoesNotDeadlock)
{
    Owner owner(1);
    owner.publish("value");
    std::atomic<bool> inside{false};
    std::string seen;
    Observer reader([&](Owner& notified) {
        inside = true;
        // Wait until the setter has stored the alias; it then waits for the
        // subject's mutex that this thread holds.
        while (notified.Alias() != "second")
            std::this_thread::yield();
        seen = notified.Alias();
    });
    owner.attach("value", &reader);

    auto scenario = std::async(std::launch::async, [&] {
        std::thread notifier([&] { owner.notify("value", owner); });
        while (!inside)
            std::this_thread::yield();
        owner.alias<Owner>::set("second");
        notifier.join();
    });
    if (scenario.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "alias set and a notification deadlocked";
        std::_Exit(1); // the threads cannot be freed
    }
    EXPECT_EQ(seen, "second");
}

} // namespace
