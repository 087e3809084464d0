// SPDX-License-Identifier: MIT
#pragma once

#include "controls/label.h"
#include "runtime/events.h"
#include "timers/timer.h"
#include "windows/form.h"

namespace viewer {

/**
 * The splash window: the program's start-up form. After 1.5 s it says
 * "Loading..." under the hourglass; 1 s later it has the main window shown
 * and unloads itself.
 */
class frmUvod : public forms::Form {
public:
    /** @param showMainWindow shows the main window, loading it first. */
    explicit frmUvod(forms::Handler showMainWindow);

    forms::Label Label1 { this, QStringLiteral("Loading...") };
    forms::Timer Timer1 { this, 1500 };
    forms::Timer Timer2 { this, 0 };

private:
    void Form_QueryUnload(bool& cancel) override;
    void Timer1_Timer();
    void Timer2_Timer();

    forms::Handler m_showMainWindow;
};

} // namespace viewer
