// SPDX-License-Identifier: MIT
#include "shell/frmhlavne.h"

namespace viewer {

frmHlavne::frmHlavne()
{
    setCaption(QStringLiteral("Pelkar Orbalux 3.0"));
    setBorderStyle(forms::vbBSNone);
    setClientSize(640, 480);
    setStartUpPosition(forms::vbStartUpScreen);
    setShowInTaskbar(true);
}

} // namespace viewer
