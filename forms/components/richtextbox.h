// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QWidget>

#include "controls/control.h"
#include "text/rtfreader.h"

class QStackedLayout;

namespace forms {

class PlainTextView;
class RichTextView;
class TextFile;

/**
 * The rich-text component: a read-only view of an RTF or plain-text file
 * with scroll bars. Empty until it is given a file.
 * @note RTF shows with its formatting, laid out a screenful at a time; any
 * other file as plain text in the control's font, read a screenful at a
 * time, so that files of any size and shape open at once.
 */
class RichTextBox : public Control<QWidget> {
public:
    explicit RichTextBox(QWidget* parent);

    QString FileName() const { return m_fileName; }
    /**
     * Reads and shows a file: RTF when it begins with "{\rtf", else plain
     * text in the encoding its bytes show (see decodeText). An empty path
     * empties the control.
     * @throws RuntimeError 53 missing file, 76 missing folder, 70 unreadable,
     * 75 not a regular file, 68 volume not ready, 7 out of memory (an RTF
     * document of more than rtfLimits holds); the control then keeps what
     * it showed.
     */
    void setFileName(const QString& path);
    /** The text as shown, without formatting; lines end with LF. */
    QString Text() const;
    /** Shows a text of its own (a design line), with no file behind it. */
    void setText(const QString& text);

    /** True while the control shows an RTF document, in richTextView. */
    bool showsRichText() const;
    PlainTextView* plainTextView() const { return m_plain; }
    RichTextView* richTextView() const { return m_rich; }

    /** The most of an RTF document the control keeps. */
    static const RtfLimits rtfLimits;

private:
    void showRichText(const TextFile& file);
    void showPlainText(std::shared_ptr<const TextFile> file);
    void clear();

    QString m_fileName;
    QStackedLayout* m_layout = nullptr;
    PlainTextView* m_plain = nullptr;
    RichTextView* m_rich = nullptr;
};

} // namespace forms
