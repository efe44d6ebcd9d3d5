// The refresh pacer: requests from any thread run on the user interface
// thread, a burst as one run, a steady stream once a second at the most.
#include "Ui/RefreshPacer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "qvtest/QtApplication.h"

namespace {

using Orvik::Ui::CRefreshPacer;

class RefreshPacerTest : public testing::Test {
protected:
    RefreshPacerTest() { qvtest::Application(); }

    int runs = 0;
    bool onOwnThread = true;
    CRefreshPacer pacer{[this] {
        ++runs;
        onOwnThread = onOwnThread && QThread::currentThread() == pacer.thread();
    }};
};

TEST_F(RefreshPacerTest, ABurstFromManyThreadsIsOneRunOnTheUserInterfaceThread)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 1000; ++i)
                pacer.Request();
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 30000));
    QTest::qWait(2 * static_cast<int>(CRefreshPacer::Spacing.count()));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pacer.RunCountGet(), 1);
    EXPECT_TRUE(onOwnThread);
}

// However often requests come, runs are a second apart: not sooner (a timer
// may fire up to 5 % early), and not much later either, though a loaded
// machine may be late by far more than a timer is; requests that keep coming
// keep running.
TEST_F(RefreshPacerTest, AStreamOfRequestsRunsOnceASecondAndKeepsRunning)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> times;
    CRefreshPacer stream([&] { times.push_back(clock.elapsed()); });
    while (times.size() < 4) {
        ASSERT_LT(clock.elapsed(), 60000) << "requests that keep coming keep running";
        stream.Request();
        QTest::qWait(5);
    }
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 950) << "runs " << i << " and " << i + 1;
        EXPECT_LT(times[i] - times[i - 1], 2500) << "runs " << i << " and " << i + 1;
    }
}

// Two windows' pacers due at the same time run at one tick, without a pass of
// the event loop between them: their windows repaint in one pass.
TEST_F(RefreshPacerTest, PacersDueTogetherRunInOnePass)
{
    pacer.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 30000));
    bool passed = false; // a queued call has run since the first pacer ran
    bool between = true; // ... when the second ran
    QObject marker;
    CRefreshPacer first([&] {
        QMetaObject::invokeMethod(
            &marker, [&passed] { passed = true; }, Qt::QueuedConnection);
    });
    CRefreshPacer second([&] { between = passed; });
    // Within one spacing of the last tick, asked one after the other.
    first.Request();
    QTest::qWait(10);
    second.Request();
    pacer.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.RunCountGet() == 1 && runs == 2; }, 30000));
    EXPECT_EQ(first.RunCountGet(), 1);
    EXPECT_FALSE(between);
}

TEST_F(RefreshPacerTest, StoppedItRunsNoMoreAndGoneItDropsWhatWasQueued)
{
    pacer.Request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 30000));
    pacer.Request();
    pacer.Stop();
    pacer.Request();
    QTest::qWait(2 * static_cast<int>(CRefreshPacer::Spacing.count()));
    EXPECT_EQ(runs, 1);

    int late = 0;
    auto gone = std::make_unique<CRefreshPacer>([&late] { ++late; });
    gone->Request();
    gone.reset();
    QTest::qWait(50);
    EXPECT_EQ(late, 0);
}

} // namespace
