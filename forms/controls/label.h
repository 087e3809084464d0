// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

#include "controls/control.h"

namespace forms {

/** Alignment values of a label's caption. */
enum Alignment : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
/** BackStyle values: transparent lets the container's picture show through. */
enum BackStyle : int { vbTransparent = 0, vbOpaque = 1 };

/**
 * The label control: a caption wrapped at the control's width.
 * @note Transparent labels paint only their text, over whatever their
 * container draws behind them.
 */
class Label : public Control<QWidget> {
public:
    explicit Label(QWidget* parent, QString caption = QString());

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    int BackStyle() const { return m_backStyle; }
    void setBackStyle(int style);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color);
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);

    /**
     * Marks the caption as a file name or path: it is drawn as displayName
     * makes it readable, on one line, while Caption keeps the exact text.
     */
    void setShowsName(bool showsName);
    /** The text drawn for the caption. */
    QString shownText() const;

    /** The text flags the caption is drawn with (tests measure with them). */
    int textFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    int m_backStyle = vbOpaque;
    QColor m_backColor;
    QColor m_foreColor;
    int m_alignment = vbLeftJustify;
    bool m_showsName = false;
};

} // namespace forms
