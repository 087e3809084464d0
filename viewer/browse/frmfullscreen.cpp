// SPDX-License-Identifier: MIT
#include "browse/frmfullscreen.h"

namespace viewer {

frmFullScreen::frmFullScreen()
{
    setCaption(QStringLiteral("Form1"));
    setBorderStyle(forms::vbBSNone);
    setBackColor(Qt::black);
    setClientSize(800, 600);
    setStartUpPosition(forms::vbStartUpScreen);
    setWindowState(forms::vbMaximized);
    Obrazok.Move(0, 0, 137, 145);
    // The picture covers part of the form and takes its own clicks, so it needs a handler too, and
    // both unload this form.
    onClick = [this] { Unload(); }; // Form_Click
    Obrazok.onClick = [this] { Unload(); }; // Obrazok_Click
}

} // namespace viewer
