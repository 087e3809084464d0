// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractScrollArea>

#include "text/textrows.h"

namespace forms {

/**
 * A read-only view of plain text of any size: it draws only the rows in
 * sight, in the widget's font taken as monospace, so a file of millions of
 * lines shows as fast as a short one. The vertical scroll bar counts rows,
 * the horizontal one pixels up to the widest row.
 * @note Tabs stop every TextRows::tabWidth columns; control characters show
 * as their visible symbols (U+2400 and on). Text is selected with the mouse
 * or Ctrl+A and copied with Ctrl+C.
 */
class PlainTextView : public QAbstractScrollArea {
public:
    explicit PlainTextView(QWidget* parent);

    /** Shows rows, at their start, with no selection. */
    void setRows(TextRows rows);
    const TextRows& rows() const { return m_rows; }

    /** The row at the top of the view. */
    qsizetype firstVisibleRow() const;
    /** The rows that fit the view whole. */
    int visibleRowCount() const;
    /** The first row and the number of rows the last paint drew: all the view ever lays out. */
    qsizetype firstPaintedRow() const { return m_firstPainted; }
    qsizetype paintedRowCount() const { return m_paintedCount; }

    /** The selected text, line ends as LF. */
    QString selectedText() const;
    void selectAll();
    /** Puts the selected text on the clipboard. */
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void updateScrollBars();
    int lineHeight() const;
    qreal columnWidth() const;
    /** The text position under a point of the viewport. */
    qsizetype positionAt(QPoint point) const;
    void paintRow(QPainter& painter, qsizetype row, int top) const;

    TextRows m_rows;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    qsizetype m_firstPainted = 0;
    qsizetype m_paintedCount = 0;
};

} // namespace forms
