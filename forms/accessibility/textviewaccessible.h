// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

#include "text/visibletext.h"

namespace forms {

class ScrollingTextView;

/**
 * A text view (plain or rich) as assistive technology reads it: a read-only
 * document named by the file it shows, whose text is what is in sight, with
 * the selection and the caret; its scroll bars are its children.
 */
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextViewAccessible(ScrollingTextView* view);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int /*startOffset*/, int /*endOffset*/) override { }
    void removeSelection(int /*selectionIndex*/) override { }
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override { }
    int cursorPosition() const override;
    void setCursorPosition(int /*position*/) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QList<QWidget*> scrollBars() const;
    /** What the view shows now. */
    VisibleText visible() const;
};

} // namespace forms
