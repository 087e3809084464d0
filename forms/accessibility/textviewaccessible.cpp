// SPDX-License-Identifier: MIT
#include "accessibility/textviewaccessible.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "components/richtextbox.h"
#include "files/names.h"
#include "text/scrollingtextview.h"

namespace forms {

TextViewAccessible::TextViewAccessible(ScrollingTextView* view)
    : QAccessibleWidget(view, QAccessible::Document)
{
}

// Asked afresh on each call; every text method works on what is in sight now, not on the whole
// file.
VisibleText TextViewAccessible::visible() const
{
    return static_cast<ScrollingTextView*>(widget())->visibleText();
}

QString TextViewAccessible::text(QAccessible::Text type) const
{
    // Without an explicit accessible name, the nearest RichTextBox ancestor names the view after
    // its file; with none, the base name stands.
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        // The component around the view knows the file it shows.
        for (QWidget* outer = widget()->parentWidget(); outer; outer = outer->parentWidget()) {
            if (const auto* box = dynamic_cast<const RichTextBox*>(outer)) {
                const QString path = box->FileName();
                return displayFileName(path);
            }
        }
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State TextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// The text interface is always offered, and the action interface never, whatever the base class
// offers.
void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ActionInterface)
        return nullptr;
    return QAccessibleWidget::interface_cast(type);
}

// Only visible bars count, vertical first, so indices shift: with only the horizontal bar shown,
// it is child 0.
QList<QWidget*> TextViewAccessible::scrollBars() const
{
    const auto* view = static_cast<const QAbstractScrollArea*>(widget());
    QList<QWidget*> bars;
    for (QScrollBar* bar : { view->verticalScrollBar(), view->horizontalScrollBar() }) {
        if (bar->isVisible())
            bars.append(bar);
    }
    return bars;
}

int TextViewAccessible::childCount() const
{
    return static_cast<int>(scrollBars().size());
}

QAccessibleInterface* TextViewAccessible::child(int index) const
{
    const QList<QWidget*> bars = scrollBars();
    return index >= 0 && index < bars.size() ? QAccessible::queryAccessibleInterface(bars.at(index)) : nullptr;
}

int TextViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Looks the child up by its widget; a bar that is hidden, or any other interface, gives -1.
    return child ? static_cast<int>(scrollBars().indexOf(child->object())) : -1;
}

// Only selection 0 exists, and only while start lies before end; otherwise both offsets are 0.
void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const VisibleText shown = visible();
    const bool selected = selectionIndex == 0 && shown.selectionStart < shown.selectionEnd;
    *startOffset = selected ? static_cast<int>(shown.selectionStart) : 0;
    *endOffset = selected ? static_cast<int>(shown.selectionEnd) : 0;
}

int TextViewAccessible::selectionCount() const
{
    const VisibleText shown = visible();
    return shown.selectionStart < shown.selectionEnd ? 1 : 0;
}

int TextViewAccessible::cursorPosition() const
{
    return static_cast<int>(visible().caret);
}

// Offsets index the visible text; with "abcdef" in sight, offsets 1 to 3 give "bc".
QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    return visible().text.mid(startOffset, endOffset - startOffset);
}

int TextViewAccessible::characterCount() const
{
    return static_cast<int>(visible().text.size());
}

QRect TextViewAccessible::characterRect(int /*offset*/) const
{
    return QRect();
}

int TextViewAccessible::offsetAtPoint(const QPoint& /*point*/) const
{
    return -1;
}

// A single run covering all the visible text, with no attributes.
QString TextViewAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

} // namespace forms
