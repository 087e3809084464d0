// SPDX-License-Identifier: MIT
#include "timers/timer.h"

#include "timers/clock.h"

namespace forms {

Timer::Timer(QObject* parent, int interval, bool enabled)
    : QObject(parent)
    , m_interval(interval)
    , m_enabled(enabled)
{
    // The timer is armed only when it is enabled with an interval above 0.
    rearm();
}

Timer::~Timer()
{
    // The stop goes to the clock the timer was armed on, even if another clock has been installed
    // since.
    if (m_armedOn)
        m_armedOn->stop(*this);
}

void Timer::setInterval(int ms)
{
    // A negative interval becomes 0, which leaves the timer unarmed.
    m_interval = std::max(ms, 0);
    rearm();
}

void Timer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    rearm();
}

void Timer::tick()
{
    // A tick that arrives while onTimer is still running is dropped, not queued.
    if (m_inHandler || !isRunning())
        return;
    m_inHandler = true;
    dispatch(onTimer);
    m_inHandler = false;
}

void Timer::rearm()
{
    if (m_armedOn) {
        m_armedOn->stop(*this);
        m_armedOn = nullptr;
    }
    if (m_enabled && m_interval > 0) {
        // The clock is chosen at each rearm, so an installed clock applies from the next change
        // on.
        m_armedOn = &Clock::current();
        m_armedOn->start(*this, m_interval);
    }
}

} // namespace forms
