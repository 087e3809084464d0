// SPDX-License-Identifier: MIT
#include "shell/frmtajne.h"

namespace viewer {

frmTajne::frmTajne()
{
    setCaption(QStringLiteral("Toto je tajné okno. Kliknutím ho zatvoríte...             Pelkar"));
    setBorderStyle(forms::vbSizable);
    setControlBox(false);
    setClientSize(341, 274);
    setStartUpPosition(forms::vbStartUpWindowsDefault);
    setShowInTaskbar(true);
    // The image fills the whole 341 x 274 client area, so a click anywhere inside the window lands
    // on Zena1.
    Zena1.Move(0, 0, 341, 274);
    Zena1.setPicture(forms::Picture::fromResource(QStringLiteral(":/design/secret.bmp")));
    // Unload closes the form; Command1_Click on the main window shows it again with Show.
    Zena1.onClick = [this] { Unload(); }; // Zena1_Click
}

} // namespace viewer
