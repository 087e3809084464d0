// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "controls/control.h"

class QTextEdit;

namespace forms {

/** The rich-text component: a read-only text view with scroll bars. Empty until it is given a file. */
class RichTextBox : public Control<QWidget> {
public:
    explicit RichTextBox(QWidget* parent);

    QString FileName() const { return m_fileName; }
    /** Takes the file to show. */
    void setFileName(const QString& path);
    /** The text as shown, without formatting. */
    QString Text() const;
    /** The view (tests read its document). */
    QTextEdit* view() const { return m_view; }

private:
    QString m_fileName;
    QTextEdit* m_view = nullptr;
};

} // namespace forms
