// SPDX-License-Identifier: MIT
#include "controls/textbox.h"

#include <QVBoxLayout>

#include "controls/label.h"

namespace forms {

TextBox::TextBox(QWidget* parent, bool multiLine)
    : Control<QWidget>(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (multiLine) {
        m_lines = new QPlainTextEdit(this);
        m_lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(m_lines);
    } else {
        m_line = new QLineEdit(this);
        layout->addWidget(m_line);
    }
    setFocusProxy(editor());
}

QString TextBox::Text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

void TextBox::setText(const QString& text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

void TextBox::setLocked(bool locked)
{
    if (m_line)
        m_line->setReadOnly(locked);
    else
        m_lines->setReadOnly(locked);
}

void TextBox::showEvent(QShowEvent* event)
{
    Control<QWidget>::showEvent(event);
    // Assistive technology names the box by the caption of the label before it, as a reader sees it.
    if (editor()->accessibleName().isEmpty())
        editor()->setAccessibleName(captionBefore());
}

QString TextBox::captionBefore() const
{
    if (!parentWidget())
        return QString();
    // The nearest label that ends above the box in its columns, or to its left in its rows.
    const QRect box = geometry();
    const Label* nearest = nullptr;
    int nearestGap = 0;
    for (const QObject* sibling : parentWidget()->children()) {
        const auto* label = dynamic_cast<const Label*>(sibling);
        if (!label || label->Caption().isEmpty())
            continue;
        const QRect place = label->geometry();
        const bool columns = place.left() <= box.right() && place.right() >= box.left();
        const bool rows = place.top() <= box.bottom() && place.bottom() >= box.top();
        // Judged by the label's centre: a label often overlaps its box by a pixel.
        int gap = -1;
        if (columns && place.center().y() < box.top())
            gap = box.top() - place.center().y();
        else if (rows && place.center().x() < box.left())
            gap = box.left() - place.center().x();
        if (gap >= 0 && (!nearest || gap < nearestGap)) {
            nearest = label;
            nearestGap = gap;
        }
    }
    return nearest ? nearest->Caption() : QString();
}

QWidget* TextBox::editor() const
{
    if (m_line)
        return m_line;
    return m_lines;
}

} // namespace forms
