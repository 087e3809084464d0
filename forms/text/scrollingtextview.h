// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QAbstractScrollArea>
#include <QString>

#include "text/visibletext.h"

namespace forms {

/**
 * What the plain and the rich text view share: a read-only text in a scroll
 * area whose vertical bar stands for where the text at the top is, moved by
 * the bar, the wheel and the keys; a selection made with the mouse or Ctrl+A
 * and copied with Ctrl+C; and what assistive technology is told. A view
 * says how it lays out, paints and reads its text, and how the text at its
 * top maps to a value of the bar.
 */
class ScrollingTextView : public QAbstractScrollArea {
public:
    /** The selected text, line ends as LF, at most the view's copy limit. */
    virtual QString selectedText() const = 0;
    virtual void selectAll() = 0;
    /** Puts the selected text on the clipboard; a view whose text is slow to read may override it to do so later. */
    virtual void copy();
    /** The text in sight with the selection and the caret among them, for assistive technology. */
    virtual VisibleText visibleText() = 0;

protected:
    /** The most steps of the vertical bar, whose range is an int: a longer text counts several units per step. */
    static constexpr qint64 mostBarSteps = qint64 { 1 } << 30;

    explicit ScrollingTextView(QWidget* parent);

    /** True when some text is selected. */
    virtual bool hasSelection() const = 0;
    /**
     * Runs a step of the view that may read its text; false when a read
     * failed. A view whose reads may fail catches them here.
     */
    virtual bool readingStep(const std::function<void()>& step);
    /** The bar's value for the text at the top; its maximum at the end. */
    virtual int barValueOfTop() const = 0;
    /** Places the text where a value of the bar stands, the value kept as the bar's. */
    virtual void jumpToBarValue(int value) = 0;
    /** Moves the text by lines, pages or steps of the bar; forward when positive. */
    virtual void scrollLines(int lines) = 0;
    virtual void scrollPages(int pages) = 0;
    virtual void scrollBarSteps(int steps) = 0;
    virtual void showStart() = 0;
    virtual void showEnd() = 0;
    /** Puts the caret at a point of the viewport, and the anchor with it unless the selection is extended. */
    virtual void placeCaret(QPoint point, bool extend) = 0;

    /** Tells assistive technology where the caret went. */
    void announceCaretMove();

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    /** The bar's value for the text shown, as the view last set it. */
    int m_barValue = 0;
    /** True while the view sets its bars: a value set meanwhile is its own, not a move to follow. */
    bool m_settingBars = false;

private:
    void verticalAction(int action);
    /** Moves the text for a scroll bar action; barSteps is how far the bar moved for SliderMove. */
    void moveFor(int action, int barSteps);
};

} // namespace forms
