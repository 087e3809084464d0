// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>

namespace forms {

/**
 * The keys both text views answer alike: copy, select all, and the start and
 * end of the document. Returns false for any other key, which the view leaves
 * to its scroll area.
 */
inline bool handleTextViewKey(
    QKeyEvent* event, QScrollBar* bar, const std::function<void()>& copy, const std::function<void()>& selectAll)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home)
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End)
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        return false;
    return true;
}

} // namespace forms
