// SPDX-License-Identifier: MIT
#include "controls/colors.h"

#include <QApplication>
#include <QPalette>

namespace forms {

// Maps a system colour index to a colour, mostly from the application's current palette. Title-bar
// text is always white, and any other index, vbWindowText included, gives the window text colour.
QColor systemColor(int index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case vbWindowBackground:
        return palette.color(QPalette::Base);
    case vbTitleBarText:
        return Qt::white;
    case vbHighlight:
        return palette.color(QPalette::Highlight);
    case vbHighlightText:
        return palette.color(QPalette::HighlightedText);
    case vbButtonFace:
        return palette.color(QPalette::Button);
    default:
        return palette.color(QPalette::WindowText);
    }
}

} // namespace forms
