// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QtGlobal>

namespace forms {

class Timer;

/**
 * What makes timers tick. The programs use the system clock, where each
 * timer is its own QTimer; tests install a ManualClock and advance it by hand.
 */
class Clock {
public:
    virtual ~Clock() = default;
    /** (Re)starts the timer: it ticks every intervalMs from now on. */
    virtual void start(Timer& timer, int intervalMs) = 0;
    virtual void stop(Timer& timer) = 0;

    /** The clock new timers arm with. */
    static Clock& current();
    /** Installs a clock for timers armed from now on; nullptr restores the system clock. */
    static void install(Clock* clock);
};

/** A clock that only moves when a test advances it. */
class ManualClock : public Clock {
public:
    void start(Timer& timer, int intervalMs) override;
    void stop(Timer& timer) override;

    /**
     * Moves time forward, ticking every due timer in time order.
     * @note May be called from inside a tick (a message box seam that lets time pass).
     */
    void advance(qint64 ms);
    qint64 elapsed() const { return m_now; }

private:
    struct Armed {
        Timer* timer;
        int interval;
        qint64 due;
    };
    std::vector<Armed> m_armed;
    qint64 m_now = 0;
};

} // namespace forms
