// SPDX-License-Identifier: MIT
#include "components/richtextbox.h"

#include <new>

#include <QPointer>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTextEdit>

#include "errors/runtimeerror.h"
#include "text/plaintextview.h"
#include "text/rtfreader.h"
#include "text/textfile.h"

namespace forms {

namespace {

void paintBlackOnWhite(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

} // namespace

RichTextBox::RichTextBox(QWidget* parent)
    : Control<QWidget>(parent)
    , m_layout(new QStackedLayout(this))
    , m_plain(new PlainTextView(this))
    , m_rich(new QTextEdit(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_plain);
    m_layout->addWidget(m_rich);
    m_rich->setReadOnly(true);
    m_rich->setUndoRedoEnabled(false);
    m_rich->setLineWrapMode(QTextEdit::WidgetWidth);
    paintBlackOnWhite(m_plain);
    paintBlackOnWhite(m_rich);
    m_layout->setCurrentWidget(m_plain);
}

void RichTextBox::setFileName(const QString& path)
{
    if (path.isEmpty()) {
        clear();
        return;
    }
    try {
        auto file = std::make_shared<TextFile>(path);
        if (isRtf(file->read(0, 5))) {
            showRichText(*file);
        } else {
            file->detectEncoding();
            showPlainText(std::move(file));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory is a failed load like any other: the caller's error trap reports it.
        throw RuntimeError(OutOfMemory, path);
    }
    m_fileName = path;
}

void RichTextBox::showRichText(const TextFile& file)
{
    QTextDocument* document = readRtf(file.readAll(file.size())).toTextDocument(m_rich);
    document->setDefaultFont(font());
    // The view deletes the document it made itself; those made here are deleted here.
    const QPointer<QTextDocument> previous = m_rich->document();
    m_rich->setDocument(document);
    if (previous && previous->parent() == m_rich)
        delete previous;
    m_plain->setFile(nullptr);
    m_layout->setCurrentWidget(m_rich);
}

void RichTextBox::showPlainText(std::shared_ptr<const TextFile> file)
{
    m_plain->setFile(std::move(file));
    m_rich->clear();
    m_layout->setCurrentWidget(m_plain);
}

void RichTextBox::clear()
{
    m_plain->setFile(nullptr);
    m_rich->clear();
    m_layout->setCurrentWidget(m_plain);
    m_fileName.clear();
}

void RichTextBox::setText(const QString& text)
{
    // A few lines set by the program, laid out in the control's own font and wrapped to its width;
    // the plain view is for large files in a fixed-pitch font.
    m_rich->setPlainText(text);
    m_plain->setFile(nullptr);
    m_layout->setCurrentWidget(m_rich);
    m_fileName.clear();
}

QString RichTextBox::Text() const
{
    return showsRichText() ? m_rich->toPlainText() : m_plain->plainText();
}

bool RichTextBox::showsRichText() const
{
    return m_layout->currentWidget() == m_rich;
}

void RichTextBox::changeEvent(QEvent* event)
{
    Control<QWidget>::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_rich->document()->setDefaultFont(font());
}

} // namespace forms
