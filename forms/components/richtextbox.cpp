// SPDX-License-Identifier: MIT
#include "components/richtextbox.h"

#include <algorithm>
#include <exception>

#include <QStackedLayout>

#include "errors/runtimeerror.h"
#include "runtime/events.h"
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

/** The RTF document the first maxBytes of a file make; reading ends early once stop is requested. */
RtfDocument readRtfFile(const TextFile& file, qint64 maxBytes, const std::stop_token& stop = {})
{
    // Read piece by piece: the file's bytes are never all held, only the document they make.
    qint64 offset = 0;
    return readRtf(
        [&](char* buffer, qsizetype size) {
            if (stop.stop_requested())
                return qsizetype { 0 };
            const qsizetype got = file.readInto(offset, buffer, std::min<qint64>(size, maxBytes - offset));
            offset += got;
            return got;
        },
        RichTextBox::rtfLimits);
}

} // namespace

// 256 MiB, as much as 128 Mi characters of text: far beyond any document written by hand.
const RtfLimits RichTextBox::rtfLimits { qsizetype { 256 } << 20 };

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
    m_plain->onReadError = [this](const RuntimeError& error) { readFailed(error); };
}

RichTextBox::~RichTextBox()
{
    replacingShown();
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
            showRichText(std::move(file));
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

void RichTextBox::readFailed(const RuntimeError& error)
{
    if (m_readErrorReported)
        return;
    m_readErrorReported = true;
    // From the event loop: the error may have come up in the middle of a paint.
    QMetaObject::invokeMethod(
        this,
        [this, error, shown = m_shown] {
            if (shown == m_shown && onReadError)
                dispatch([this, &error] { onReadError(error); });
        },
        Qt::QueuedConnection);
}

void RichTextBox::showRichText(std::shared_ptr<const TextFile> file)
{
    const bool inParts = file->size() > rtfFirstPart;
    RtfDocument document = readRtfFile(*file, inParts ? rtfFirstPart : file->size());
    if (document.overBudget)
        throw RuntimeError(OutOfMemory, file->path());
    replacingShown();
    m_rich->setDocument(std::move(document));
    m_plain->setFile(nullptr);
    m_layout->setCurrentWidget(m_rich);
    if (inParts)
        readRestOfRtf(std::move(file));
}

void RichTextBox::readRestOfRtf(std::shared_ptr<const TextFile> file)
{
    const quint64 shown = m_shown;
    const RichTextView::Estimate estimate = m_rich->estimate();
    m_readsRtf = true;
    m_rtfReader = std::jthread([this, file = std::move(file), shown, estimate](const std::stop_token& stop) {
        auto whole = std::make_shared<std::pair<RtfDocument, RichTextView::Prepared>>();
        int failure = 0;
        try {
            // The whole document again from its start: the first part costs little, and is read the same.
            whole->first = readRtfFile(*file, file->size(), stop);
            if (whole->first.overBudget)
                failure = OutOfMemory;
            else
                whole->second = RichTextView::prepare(whole->first, estimate, stop);
        } catch (const RuntimeError& error) {
            failure = error.number();
        } catch (const std::exception&) {
            // Out of memory, or any other failure of a standard library: error 7, as in a handler.
            failure = OutOfMemory;
        }
        if (stop.stop_requested())
            return;
        if (failure != 0)
            whole.reset();
        // The document is handed over as it is; the user-interface thread only takes it in.
        QMetaObject::invokeMethod(
            this,
            [this, whole, shown, failure] {
                if (shown != m_shown)
                    return;
                // The thread is left to end by itself; the next load or the control's end joins it.
                m_readsRtf = false;
                if (failure != 0)
                    rtfReadFailed(failure);
                else
                    m_rich->extendDocument(std::move(whole->first), std::move(whole->second));
            },
            Qt::QueuedConnection);
    });
}

void RichTextBox::rtfReadFailed(int number)
{
    // The first part stays shown; the error is told as the load would have told it.
    m_rtfReadError = number;
    readFailed(RuntimeError(number, m_fileName));
}

void RichTextBox::replacingShown()
{
    ++m_shown;
    m_readErrorReported = false;
    m_rtfReadError = 0;
    m_readsRtf = false;
    m_rtfReader = std::jthread();
}

void RichTextBox::showPlainText(std::shared_ptr<const TextFile> file)
{
    replacingShown();
    m_plain->setFile(std::move(file));
    m_rich->setDocument(RtfDocument());
    m_layout->setCurrentWidget(m_plain);
}

void RichTextBox::clear()
{
    replacingShown();
    m_plain->setFile(nullptr);
    m_rich->setDocument(RtfDocument());
    m_layout->setCurrentWidget(m_plain);
    m_fileName.clear();
}

void RichTextBox::setText(const QString& text)
{
    // A few lines set by the program, laid out in the control's own font and wrapped to its width;
    // the plain view is for large files in a fixed-pitch font.
    replacingShown();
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
