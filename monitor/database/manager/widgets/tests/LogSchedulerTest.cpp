#include "LogManager/LogScheduler.h"

#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "qvtest/QtApplication.h"

namespace {

using Orvik::Quorvane::Database::CLogScheduler;
using Orvik::Quorvane::Database::IScheduledView;

struct CountingView : IScheduledView {
    int ticks = 0;
    std::function<void()> during;
    void ScheduleTick() override
    {
        ++ticks;
        if (during) during();
    }
};

TEST(LogScheduler, EveryTickReachesEveryListOnce)
{
    qvtest::Application();
    CLogScheduler& scheduler = CLogScheduler::Instance();
    CountingView first, second, third;
    EXPECT_TRUE(scheduler.ViewAdd(&first));
    EXPECT_TRUE(scheduler.ViewAdd(&second));
    EXPECT_TRUE(scheduler.ViewAdd(&third));
    EXPECT_TRUE(scheduler.TimerActiveGet());

    // A list that leaves during a tick (its document closed from a box) is
    // not called again; a tick from inside a tick is skipped.
    first.during = [&] {
        scheduler.ViewRemove(&second);
        scheduler.Tick();
    };
    scheduler.Tick();
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 0);
    EXPECT_EQ(third.ticks, 1);

    first.during = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return third.ticks >= 2; }, 10000)) << "the timer ticks on its own";
    scheduler.ViewRemove(&first);
    scheduler.ViewRemove(&third);
    EXPECT_FALSE(scheduler.TimerActiveGet());
}

} // namespace
