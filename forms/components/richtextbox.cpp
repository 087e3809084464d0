// SPDX-License-Identifier: MIT
#include "components/richtextbox.h"

#include <new>

#include <QStackedLayout>

#include "errors/runtimeerror.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"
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

// 32 Mi characters (64 MiB of text) and 4 Mi changes of format: far beyond any document written by hand.
const RtfLimits RichTextBox::rtfLimits { qsizetype { 32 } << 20, qsizetype { 4 } << 20 };

RichTextBox::RichTextBox(QWidget* parent)
    : Control<QWidget>(parent)
    , m_layout(new QStackedLayout(this))
    , m_plain(new PlainTextView(this))
    , m_rich(new RichTextView(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_plain);
    m_layout->addWidget(m_rich);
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
    // Read piece by piece: the file's bytes are never all held, only the document they make.
    qint64 offset = 0;
    RtfDocument document = readRtf(
        [&file, &offset](char* buffer, qsizetype size) {
            const qsizetype got = file.readInto(offset, buffer, size);
            offset += got;
            return got;
        },
        rtfLimits);
    if (document.overBudget)
        throw RuntimeError(OutOfMemory, file.path());
    m_rich->setDocument(std::move(document));
    m_plain->setFile(nullptr);
    m_layout->setCurrentWidget(m_rich);
}

void RichTextBox::showPlainText(std::shared_ptr<const TextFile> file)
{
    m_plain->setFile(std::move(file));
    m_rich->setDocument(RtfDocument());
    m_layout->setCurrentWidget(m_plain);
}

void RichTextBox::clear()
{
    m_plain->setFile(nullptr);
    m_rich->setDocument(RtfDocument());
    m_layout->setCurrentWidget(m_plain);
    m_fileName.clear();
}

void RichTextBox::setText(const QString& text)
{
    // A few lines set by the program, laid out in the control's own font and wrapped to its width;
    // the plain view is for large files in a fixed-pitch font.
    RtfDocument document;
    document.text = text;
    m_rich->setDocument(std::move(document));
    m_plain->setFile(nullptr);
    m_layout->setCurrentWidget(m_rich);
    m_fileName.clear();
}

QString RichTextBox::Text() const
{
    return showsRichText() ? m_rich->document().plainText() : m_plain->plainText();
}

bool RichTextBox::showsRichText() const
{
    return m_layout->currentWidget() == m_rich;
}

} // namespace forms
