// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <QWidget>

#include "controls/control.h"
#include "text/rtfreader.h"

class QStackedLayout;

namespace forms {

class PlainTextView;
class RichTextView;
class RuntimeError;
class TextFile;

/**
 * The rich-text component: a read-only view of an RTF or plain-text file
 * with scroll bars. Empty until it is given a file.
 * @note RTF shows with its formatting, laid out a screenful at a time; any
 * other file as plain text in the control's font, read a screenful at a
 * time, so that files of any size and shape open at once. An RTF file
 * longer than rtfFirstPart shows the document its first part makes at once
 * and the whole document once a second thread has read it; nothing more
 * than the first part is read on the user-interface thread. A read error
 * after the load (scrolling a plain text, its row index, the second
 * thread's RTF read) leaves the control showing what it showed and raises
 * ReadError.
 */
class RichTextBox : public Control<QWidget> {
public:
    explicit RichTextBox(QWidget* parent);
    ~RichTextBox() override;

    QString FileName() const { return m_fileName; }
    /**
     * Reads and shows a file: RTF when it begins with "{\rtf", else plain
     * text in the encoding its bytes show (see decodeText). An empty path
     * empties the control.
     * @throws RuntimeError 53 missing file, 76 missing folder, 70 unreadable,
     * 75 not a regular file, 68 volume not ready, 7 out of memory (an RTF
     * document whose first part holds more than rtfLimits); the control
     * then keeps what it showed. A failure found after the load returns,
     * while the rest of an RTF document is read, goes to rtfReadFailed.
     */
    void setFileName(const QString& path);
    /** The text as shown, without formatting; lines end with LF. @throws RuntimeError for a read error of a plain text.
     */
    QString Text() const;
    /** Shows a text of its own (a design line), with no file behind it. */
    void setText(const QString& text);

    /**
     * The ReadError event: a read of the file shown failed after its load,
     * with the error the load would have raised. Raised through the
     * dispatcher, on the window's thread outside any paint, at most once per
     * file shown.
     */
    std::function<void(const RuntimeError&)> onReadError;

    /** True while the control shows an RTF document, in richTextView. */
    bool showsRichText() const;
    PlainTextView* plainTextView() const { return m_plain; }
    RichTextView* richTextView() const { return m_rich; }

    /** The most of an RTF document the control keeps. */
    static const RtfLimits rtfLimits;
    /** The bytes of an RTF file read before the load returns; the rest is read on a second thread. */
    static constexpr qint64 rtfFirstPart = qint64 { 128 } << 10;
    /** True while a second thread reads the rest of the RTF document shown. */
    bool readsRtf() const { return m_readsRtf; }
    /** The runtime error number of the last failed read of the rest of an RTF document; 0 for none. */
    int rtfReadError() const { return m_rtfReadError; }

private:
    void showRichText(std::shared_ptr<const TextFile> file);
    void readRestOfRtf(std::shared_ptr<const TextFile> file);
    /**
     * The read of the rest of the RTF document shown failed with a runtime
     * error's number (7 beyond rtfLimits or out of memory): the first part
     * stays shown, never taken for the whole document. Runs on the
     * user-interface thread, once per failed read.
     */
    void rtfReadFailed(int number);
    /**
     * What the control shows is about to be replaced: the reading of the
     * rest of an RTF document, if any, stops and what it read is dropped,
     * and read errors of what was shown are no longer reported.
     */
    void replacingShown();
    void showPlainText(std::shared_ptr<const TextFile> file);
    void clear();
    /** Raises ReadError for the file shown now, once, from the event loop. */
    void readFailed(const RuntimeError& error);

    QString m_fileName;
    QStackedLayout* m_layout = nullptr;
    PlainTextView* m_plain = nullptr;
    RichTextView* m_rich = nullptr;
    /**
     * Counts what the control has shown, so that a whole RTF document read
     * for an earlier one is dropped, and a read error of an earlier file is
     * not reported.
     */
    quint64 m_shown = 0;
    int m_rtfReadError = 0;
    bool m_readsRtf = false;
    bool m_readErrorReported = false;
    std::jthread m_rtfReader;
};

} // namespace forms
