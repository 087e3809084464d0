// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

namespace forms {

/** Indexes of the system colours the programs name. */
enum SystemColor : int {
    vbWindowBackground = 5,
    vbWindowText = 8,
    vbTitleBarText = 9, ///< white
    vbHighlight = 13, ///< the palette's highlight colour
    vbHighlightText = 14,
    vbButtonFace = 15,
};

/** The colour of a system colour index; unknown indexes give the window text colour. */
QColor systemColor(int index);

} // namespace forms
