// SPDX-License-Identifier: MIT
#include "controls/textbox.h"

#include <QVBoxLayout>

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

QWidget* TextBox::editor() const
{
    if (m_line)
        return m_line;
    return m_lines;
}

} // namespace forms
