// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include "runtime/events.h"

namespace forms {

class Clock;

/**
 * The timer control: ticks every Interval milliseconds while Enabled.
 * An Interval of 0 stops it; setting an Interval restarts the count.
 * @note A timer whose handler is still running (inside a message box) does not tick again.
 */
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr, int interval = 0, bool enabled = true);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /** True while the clock is counting towards a tick. */
    bool isRunning() const { return m_armedOn != nullptr; }

    /** The Timer event procedure. */
    Handler onTimer;

    /** Called by the clock when the interval has passed. */
    void tick();

private:
    void rearm();

    int m_interval = 0;
    bool m_enabled = true;
    bool m_inHandler = false;
    Clock* m_armedOn = nullptr;
};

} // namespace forms
