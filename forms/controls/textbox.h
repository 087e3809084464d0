// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "controls/control.h"

namespace forms {

/**
 * The text box: one line of editable text, or many lines when made with
 * MultiLine. Text is what it holds, exactly as typed (no trimming).
 * @note Enter in a one-line box does nothing of its own.
 */
class TextBox : public Control<QWidget> {
public:
    explicit TextBox(QWidget* parent, bool multiLine = false);

    QString Text() const;
    void setText(const QString& text);
    bool MultiLine() const { return m_lines != nullptr; }
    /** Locked: the user can read and select, not edit. */
    void setLocked(bool locked);

    /** The editing widget (tests type into it). */
    QWidget* editor() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /** The caption of the label a reader takes for the box's: the nearest one above it or to its left. */
    QString captionBefore() const;

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

} // namespace forms
