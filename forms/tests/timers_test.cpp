// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>

#include <QElapsedTimer>
#include <QTest>

#include "recorders.h"
#include "timers/timer.h"

using namespace forms;

namespace {

class Timers : public ::testing::Test {
protected:
    fixtures::ScopedManualClock clock;
};

TEST_F(Timers, TicksEveryIntervalWhileEnabled)
{
    Timer timer(nullptr, 1000);
    std::vector<qint64> ticks;
    timer.onTimer = [&] { ticks.push_back(clock.elapsed()); };
    clock.advance(999);
    EXPECT_TRUE(ticks.empty());
    clock.advance(2001);
    EXPECT_EQ(ticks, (std::vector<qint64> { 1000, 2000, 3000 }));
}

TEST_F(Timers, IntervalZeroOrDisabledStopsAndANewIntervalRestartsTheCount)
{
    Timer timer(nullptr, 1000);
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    clock.advance(600);
    timer.setInterval(1000); // restarts: next tick at 1600, not 1000
    clock.advance(900);
    EXPECT_EQ(ticks, 0);
    clock.advance(100);
    EXPECT_EQ(ticks, 1);

    timer.setInterval(0);
    clock.advance(5000);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isRunning());

    timer.setInterval(500);
    timer.setEnabled(false);
    clock.advance(5000);
    EXPECT_EQ(ticks, 1);
    timer.setEnabled(true);
    clock.advance(500);
    EXPECT_EQ(ticks, 2);
}

TEST_F(Timers, ATimerCreatedWithoutIntervalNeverTicks)
{
    Timer timer(nullptr, 0);
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    clock.advance(60000);
    EXPECT_EQ(ticks, 0);
}

TEST_F(Timers, AHandlerStillRunningIsNotEnteredAgain)
{
    // The handler waits in a "message box" during which five intervals pass.
    Timer timer(nullptr, 100);
    int entered = 0;
    int depth = 0;
    int deepest = 0;
    timer.onTimer = [&] {
        ++entered;
        deepest = std::max(deepest, ++depth);
        if (entered == 1)
            clock.advance(500);
        --depth;
    };
    clock.advance(100);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(entered, 1);
    clock.advance(100);
    EXPECT_EQ(entered, 2); // ticks again once the handler has returned
}

TEST_F(Timers, TwoTimersTickInTimeOrder)
{
    Timer slow(nullptr, 300);
    Timer fast(nullptr, 200);
    std::string order;
    slow.onTimer = [&] { order += 's'; };
    fast.onTimer = [&] { order += 'f'; };
    clock.advance(600);
    EXPECT_EQ(order, "fsfsf"); // 200, 300, 400, then both at 600 in the order they were armed
}

TEST_F(Timers, ADestroyedTimerLeavesTheClock)
{
    int ticks = 0;
    {
        Timer timer(nullptr, 100);
        timer.onTimer = [&] { ++ticks; };
    }
    clock.advance(1000);
    EXPECT_EQ(ticks, 0);
}

TEST(SystemClockTimers, NeverTickBeforeTheirInterval)
{
    // Started a few milliseconds apart, so that no timer owes passing to a lucky start moment; an upper
    // bound would fail on a busy machine, so only the lower one is checked.
    const int intervals[] = { 1500, 1000, 700, 300, 1500, 1000, 700, 300 };
    struct Measured {
        std::unique_ptr<Timer> timer;
        QElapsedTimer since;
        qint64 tick = -1;
    };
    std::vector<Measured> measured(std::size(intervals));
    for (size_t i = 0; i < measured.size(); ++i) {
        Measured& m = measured[i];
        m.since.start();
        m.timer = std::make_unique<Timer>(nullptr, intervals[i]);
        m.timer->onTimer = [&m] {
            m.tick = m.since.elapsed();
            m.timer->setInterval(0);
        };
        QTest::qWait(7 + int(i) * 3);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(measured.begin(), measured.end(), [](const Measured& m) { return m.tick >= 0; }); },
        20000));
    for (size_t i = 0; i < measured.size(); ++i) {
        SCOPED_TRACE(intervals[i]);
        EXPECT_GE(measured[i].tick, intervals[i]);
    }
}

} // namespace
