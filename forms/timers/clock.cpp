// SPDX-License-Identifier: MIT
#include "timers/clock.h"

#include <algorithm>

#include <QTimer>

#include "timers/timer.h"

namespace forms {

namespace {

// Each timer's QTimer is a direct child of the Timer, found again with findChild and made on the
// first start, so it is destroyed with the Timer.
class SystemClock : public Clock {
public:
    void start(Timer& timer, int intervalMs) override { qtimerOf(timer)->start(intervalMs); }
    void stop(Timer& timer) override
    {
        // Stopping a timer that was never started finds no QTimer and does nothing.
        if (auto* qtimer = timer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            qtimer->stop();
    }

private:
    static QTimer* qtimerOf(Timer& timer)
    {
        if (auto* existing = timer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        auto* qtimer = new QTimer(&timer);
        // The default coarse timers may fire up to 5 % early; nothing the programs time may come early.
        qtimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(qtimer, &QTimer::timeout, &timer, &Timer::tick);
        return qtimer;
    }
};

Clock*& installed()
{
    // The pointer is null until a clock is installed.
    static Clock* clock = nullptr;
    return clock;
}

} // namespace

Clock& Clock::current()
{
    static SystemClock system;
    // Without an installed clock, the system clock serves.
    return installed() ? *installed() : system;
}

void Clock::install(Clock* clock)
{
    installed() = clock;
}

void ManualClock::start(Timer& timer, int intervalMs)
{
    // Starting drops any earlier entry for the timer, so it is armed at most once.
    stop(timer);
    m_armed.push_back({ &timer, intervalMs, m_now + intervalMs });
}

void ManualClock::stop(Timer& timer)
{
    std::erase_if(m_armed, [&timer](const Armed& armed) { return armed.timer == &timer; });
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        // Searched afresh each round: a tick may start, stop or destroy timers.
        auto next = std::min_element(
            m_armed.begin(), m_armed.end(), [](const Armed& a, const Armed& b) { return a.due < b.due; });
        // The loop stops when no timer falls due by the target.
        if (next == m_armed.end() || next->due > target)
            break;
        // The max keeps time from going back when an advance from inside a tick has already moved
        // m_now past this due time.
        m_now = std::max(m_now, next->due);
        // The next due time is set before the tick; with interval 100 armed at 0, advance(250)
        // ticks at 100 and 200 and ends at 250, due at 300.
        next->due += next->interval;
        // The pointer is taken before the tick, which may change m_armed and invalidate next.
        Timer* timer = next->timer;
        timer->tick();
    }
    m_now = std::max(m_now, target);
}

} // namespace forms
