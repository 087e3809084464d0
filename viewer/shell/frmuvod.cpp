// SPDX-License-Identifier: MIT
#include "shell/frmuvod.h"

#include "controls/control.h"

namespace viewer {

frmUvod::frmUvod(forms::Handler showMainWindow)
    : m_showMainWindow(std::move(showMainWindow))
{
    setBorderStyle(forms::vbBSNone);
    setClientSize(300, 300);
    setStartUpPosition(forms::vbStartUpScreen);
    setShowInTaskbar(false);
    setPicture(forms::Picture::fromResource(QStringLiteral(":/design/splash.bmp")));

    Label1.Move(208, 104, 81, 17);
    Label1.setAlignment(forms::vbCenter);
    Label1.setBackStyle(forms::vbTransparent);
    Label1.setVisible(false);

    Timer1.onTimer = [this] { Timer1_Timer(); };
    Timer2.onTimer = [this] { Timer2_Timer(); };
}

void frmUvod::Form_QueryUnload(bool& cancel)
{
    // Closed by the window manager: no window would be left to show, so the program ends.
    cancel = true;
    forms::End();
}

void frmUvod::Timer1_Timer()
{
    setMousePointer(forms::vbHourglass);
    Label1.setVisible(true);
    Timer2.setInterval(1000);
    Timer1.setInterval(0);
}

void frmUvod::Timer2_Timer()
{
    // Timer2 goes on ticking while the main window loads; the runtime does not
    // re-enter a running timer handler, so the hand-over happens once.
    m_showMainWindow();
    Unload();
}

} // namespace viewer
