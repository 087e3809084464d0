// SPDX-License-Identifier: MIT
#include "text/plaintextview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace forms {

namespace {

constexpr int kMargin = 3;
constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;

QChar shownChar(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x20)
        return QChar(static_cast<char16_t>(kControlPictures + unit));
    if (unit == 0x7F)
        return QChar(kDeletePicture);
    return c;
}

/** A row as drawn: tabs spread to their stops and control characters as symbols, one column each. */
QString displayText(QStringView row)
{
    QString shown;
    shown.reserve(row.size());
    for (const QChar c : row) {
        if (c == u'\t')
            shown.append(QString(TextRows::tabWidth - shown.size() % TextRows::tabWidth, u' '));
        else
            shown.append(shownChar(c));
    }
    return shown;
}

/** The column where the character at index of a row is drawn. */
qsizetype columnOfIndex(QStringView row, qsizetype index)
{
    return rowColumns(row.first(std::min(index, row.size())));
}

/** The index of the character boundary nearest to a column of a row. */
qsizetype indexAtColumn(QStringView row, qsizetype column)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const qsizetype next = row[i] == u'\t' ? (at / TextRows::tabWidth + 1) * TextRows::tabWidth : at + 1;
        if (column < (at + next + 1) / 2)
            return i;
        at = next;
    }
    return row.size();
}

} // namespace

PlainTextView::PlainTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    updateScrollBars();
}

void PlainTextView::setRows(TextRows rows)
{
    m_rows = std::move(rows);
    m_anchor = 0;
    m_cursor = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

qsizetype PlainTextView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int PlainTextView::visibleRowCount() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

int PlainTextView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

qreal PlainTextView::columnWidth() const
{
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(u'M'));
}

void PlainTextView::updateScrollBars()
{
    const int rows = visibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    const qsizetype lastTop = std::max<qsizetype>(0, m_rows.rowCount() - rows);
    vertical->setRange(0, static_cast<int>(std::min<qsizetype>(lastTop, std::numeric_limits<int>::max())));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);

    const qreal width = static_cast<qreal>(m_rows.widestRow()) * columnWidth() + 2 * kMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(static_cast<int>(std::ceil(columnWidth())));
}

void PlainTextView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(font());
    const qsizetype first = firstVisibleRow();
    const int height = lineHeight();
    // The row cut by the bottom edge is drawn too.
    const qsizetype count = std::min<qsizetype>(visibleRowCount() + 1, m_rows.rowCount() - first);
    for (qsizetype i = 0; i < count; ++i)
        paintRow(painter, first + i, kMargin + static_cast<int>(i) * height);
    m_firstPainted = first;
    m_paintedCount = std::max<qsizetype>(0, count);
}

void PlainTextView::paintRow(QPainter& painter, qsizetype row, int top) const
{
    const QStringView text = m_rows.row(row);
    const QString shown = displayText(text);
    const qreal width = columnWidth();
    const int scrolled = horizontalScrollBar()->value();
    const QRect line(0, top, viewport()->width(), lineHeight());

    const qsizetype start = m_rows.rowStart(row);
    const qsizetype from = std::clamp(std::min(m_anchor, m_cursor) - start, qsizetype { 0 }, text.size());
    const qsizetype to = std::clamp(std::max(m_anchor, m_cursor) - start, qsizetype { 0 }, text.size());
    QRect selected;
    if (from < to) {
        const qreal left = kMargin + static_cast<qreal>(columnOfIndex(text, from)) * width - scrolled;
        const qreal right = kMargin + static_cast<qreal>(columnOfIndex(text, to)) * width - scrolled;
        selected = QRectF(left, top, right - left, lineHeight()).toAlignedRect();
        painter.fillRect(selected, palette().highlight());
    }

    qsizetype firstColumn = std::min(static_cast<qsizetype>(scrolled / width), shown.size());
    if (firstColumn > 0 && shown.at(firstColumn).isLowSurrogate())
        --firstColumn;
    // Enough characters to fill the row even where a font is not of fixed pitch and most are narrower than "M".
    const qreal narrowest = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(u'i'));
    const qsizetype columns = static_cast<qsizetype>(viewport()->width() / narrowest) + 2;
    const QString part = shown.mid(firstColumn, columns);
    const QPointF origin(kMargin + static_cast<qreal>(firstColumn) * width - scrolled, top + fontMetrics().ascent());

    painter.save();
    painter.setClipRegion(QRegion(line).subtracted(selected));
    painter.setPen(palette().text().color());
    painter.drawText(origin, part);
    if (!selected.isEmpty()) {
        painter.setClipRect(selected);
        painter.setPen(palette().highlightedText().color());
        painter.drawText(origin, part);
    }
    painter.restore();
}

void PlainTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PlainTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateScrollBars();
        viewport()->update();
    }
}

void PlainTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->key() == Qt::Key_Home) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) || event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

qsizetype PlainTextView::positionAt(QPoint point) const
{
    if (m_rows.rowCount() == 0)
        return 0;
    const qsizetype offset = (point.y() - kMargin) / lineHeight() - (point.y() < kMargin ? 1 : 0);
    const qsizetype row = std::clamp(firstVisibleRow() + offset, qsizetype { 0 }, m_rows.rowCount() - 1);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    const auto column = static_cast<qsizetype>(std::lround(std::max<qreal>(0, x) / columnWidth()));
    return m_rows.rowStart(row) + indexAtColumn(m_rows.row(row), column);
}

void PlainTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_cursor = positionAt(event->position().toPoint());
        if (!(event->modifiers() & Qt::ShiftModifier))
            m_anchor = m_cursor;
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_cursor = positionAt(event->position().toPoint());
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

QString PlainTextView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_cursor);
    const qsizetype to = std::max(m_anchor, m_cursor);
    QString text = m_rows.text().sliced(from, to - from);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void PlainTextView::selectAll()
{
    m_anchor = 0;
    m_cursor = m_rows.text().size();
    viewport()->update();
}

void PlainTextView::copy() const
{
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

} // namespace forms
