// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/**
 * The text a view has in sight, as assistive technology reads it: the rows
 * on screen joined by line feeds, with the selection and the caret as
 * offsets into that text (clamped to it when they lie beyond the screen).
 */
struct VisibleText {
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0; ///< equal to selectionStart when nothing in sight is selected
    qsizetype caret = 0;
};

} // namespace forms
