// SPDX-License-Identifier: MIT
// The longest the event loop waits: what a benchmark's work costs it, and
// what the machine's other work costs it with nothing to do. The longest
// wait is told apart into the thread's own processor time, its time waiting
// for a processor, and the rest (asleep: on a lock, a page, the timer).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QTimer>

namespace bench {

/** The longest gap between ticks of a 1 ms timer, and what the thread did in it. */
struct Stall {
    double ms = 0;
    double cpuMs = 0; ///< processor time the thread used
    double queuedMs = 0; ///< time it was ready to run but had no processor
};

/** The scheduler's account of the calling thread: processor time and time waiting for one, in milliseconds. */
struct ThreadTimes {
    double cpuMs = 0;
    double queuedMs = 0;

    static ThreadTimes now()
    {
        ThreadTimes times;
        if (std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long cpu = 0;
            unsigned long long queued = 0;
            if (std::fscanf(file, "%llu %llu", &cpu, &queued) == 2)
                times = ThreadTimes { double(cpu) / 1e6, double(queued) / 1e6 };
            std::fclose(file);
        }
        return times;
    }
};

/** The gaps between an event loop's ticks: the longest of them, and what the thread did in it. */
class StallMeter {
public:
    StallMeter() { restart(); }

    /** Starts a gap now. */
    void restart()
    {
        m_lastTick = Clock::now();
        m_lastTimes = ThreadTimes::now();
    }

    /** Ends the gap now; it is kept when it is the longest yet. */
    void end()
    {
        const double gap = std::chrono::duration<double, std::milli>(Clock::now() - m_lastTick).count();
        const ThreadTimes times = ThreadTimes::now();
        if (gap > m_longest.ms)
            m_longest = Stall { gap, times.cpuMs - m_lastTimes.cpuMs, times.queuedMs - m_lastTimes.queuedMs };
    }

    const Stall& longest() const { return m_longest; }

private:
    using Clock = std::chrono::steady_clock;

    Stall m_longest;
    Clock::time_point m_lastTick;
    ThreadTimes m_lastTimes;
};

/** The longest the event loop waits, from now until done() holds, measured with a 1 ms timer. */
inline Stall longestStallOf(const std::function<bool()>& done)
{
    StallMeter meter;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&meter] {
        meter.end();
        meter.restart();
    });
    ticks.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    meter.end();
    return meter.longest();
}

inline double longestStallUntil(const std::function<bool()>& done)
{
    return longestStallOf(done).ms;
}

/** The longest stall of an event loop with nothing to do over two seconds: the machine's own share. */
inline double idleStall()
{
    const auto start = std::chrono::steady_clock::now();
    return longestStallUntil([start] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(2); });
}

} // namespace bench
