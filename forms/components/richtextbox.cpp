// SPDX-License-Identifier: MIT
#include "components/richtextbox.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace forms {

RichTextBox::RichTextBox(QWidget* parent)
    : Control<QWidget>(parent)
    , m_view(new QTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_view->setPalette(palette);
}

void RichTextBox::setFileName(const QString& path)
{
    m_fileName = path;
}

QString RichTextBox::Text() const
{
    return m_view->toPlainText();
}

} // namespace forms
