// SPDX-License-Identifier: MIT
#include "text/scrollingtextview.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>

#include "accessibility/accessibility.h"

namespace forms {

ScrollingTextView::ScrollingTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Strong focus lets both Tab and a click give the view the keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Every bar action, from a click, the wheel or triggerAction, goes through verticalAction.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &ScrollingTextView::verticalAction);
}

bool ScrollingTextView::readingStep(const std::function<void()>& step)
{
    // By default the step just runs, and anything it throws leaves this call.
    step();
    return true;
}

void ScrollingTextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void ScrollingTextView::verticalAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    // While the thumb is dragged, the slider position is an absolute place to jump to, not a
    // distance to scroll.
    if (action == QAbstractSlider::SliderMove && bar->isSliderDown()) {
        // Dragging the thumb places the text where the thumb is.
        readingStep([this, bar] { jumpToBarValue(bar->sliderPosition()); });
        return;
    }
    if (action == QAbstractSlider::SliderNoAction)
        return;
    // For SliderMove from the wheel, the slider position minus the value is how far the bar moved;
    // afterwards m_barValue is taken from the text's actual new top.
    readingStep([this, bar, action] {
        moveFor(action, bar->sliderPosition() - bar->value());
        m_barValue = barValueOfTop();
    });
    // The bar emits actionTriggered before it applies the slider position, so setting it here
    // makes the bar land on m_barValue, the text's real top, rather than on where the action would
    // have put it; scrollContentsBy then sees that value and does not jump again.
    bar->setSliderPosition(m_barValue);
}

void ScrollingTextView::moveFor(int action, int barSteps)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
        scrollLines(action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
        scrollPages(action == QAbstractSlider::SliderPageStepAdd ? 1 : -1);
        break;
    case QAbstractSlider::SliderToMinimum:
        showStart();
        break;
    case QAbstractSlider::SliderToMaximum:
        showEnd();
        break;
    case QAbstractSlider::SliderMove:
        // The wheel moves by the steps the bar was moved.
        scrollBarSteps(barSteps);
        break;
    default:
        break;
    }
}

// Only the vertical bar's value matters here; the dx and dy are ignored.
void ScrollingTextView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // A value the view did not set itself (a test, an accessibility tool) places the text there.
    if (!m_settingBars && verticalScrollBar()->value() != m_barValue)
        readingStep([this] { jumpToBarValue(verticalScrollBar()->value()); });
    viewport()->update();
    announceVisibleTextChange(*this);
}

void ScrollingTextView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    // Home and End are checked by key() alone, so they move to the start or end with or without
    // modifiers.
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home)
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End)
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else {
        // Other keys, arrows and page keys among them, go to the scroll area, and the event is not
        // accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ScrollingTextView::mousePressEvent(QMouseEvent* event)
{
    // A left press places the caret, and Shift extends the selection from the anchor.
    if (event->button() == Qt::LeftButton) {
        readingStep(
            [this, event] { placeCaret(event->position().toPoint(), (event->modifiers() & Qt::ShiftModifier) != 0); });
        viewport()->update();
    }
    // The caret is announced for a press of any button, not only the left one.
    announceCaretMove();
    QAbstractScrollArea::mousePressEvent(event);
}

void ScrollingTextView::mouseMoveEvent(QMouseEvent* event)
{
    // Moving with the left button held extends the selection to the pointer.
    if (event->buttons() & Qt::LeftButton) {
        readingStep([this, event] { placeCaret(event->position().toPoint(), true); });
        viewport()->update();
    }
    announceCaretMove();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ScrollingTextView::announceCaretMove()
{
    // visibleText() builds the text in sight, so it is only asked for while assistive technology
    // is active.
    if (QAccessible::isActive())
        announceCaret(*this, static_cast<int>(visibleText().caret));
}

} // namespace forms
