// SPDX-License-Identifier: MIT
#include "text/plaintextview.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "accessibility/accessibility.h"
#include "errors/runtimeerror.h"
#include "files/names.h"
#include "text/textfile.h"

namespace forms {

namespace {

// Pixels left free above the first row and left of every column; visibleRowCount and positionAt
// take it from the top too.
constexpr int kMargin = 3;
// The index's progress is polled at this interval. watchIndex stops the timer once indexing is
// complete or has failed, and setFile, showEvent and followSize start it again.
constexpr int kIndexWatchMs = 100;

// A character that has a control picture is drawn as that picture, and any other as itself; either
// way it takes one column.
QChar shownChar(QChar c)
{
    return controlPicture(c).value_or(c);
}

/** The columns a row takes with tabs taken to their stops. */
qsizetype rowColumns(QStringView row)
{
    // Each QChar is one column, so a surrogate pair counts two, the same as displayText makes it.
    qsizetype columns = 0;
    for (const QChar c : row)
        columns = c == u'\t' ? (columns / PlainTextView::tabWidth + 1) * PlainTextView::tabWidth : columns + 1;
    return columns;
}

/** A row as drawn: tabs spread to their stops and control characters as symbols, one column each. */
QString displayText(QStringView row)
{
    QString shown;
    shown.reserve(row.size());
    for (const QChar c : row) {
        if (c == u'\t')
            shown.append(QString(PlainTextView::tabWidth - shown.size() % PlainTextView::tabWidth, u' '));
        else
            shown.append(shownChar(c));
    }
    return shown;
}

/** The column where the character at index of a row is drawn. */
qsizetype columnOfIndex(QStringView row, qsizetype index)
{
    // An index past the row counts the whole row.
    return rowColumns(row.first(std::min(index, row.size())));
}

/** The index of the character boundary nearest to a column of a row. */
qsizetype indexAtColumn(QStringView row, qsizetype column)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        // A character spans columns at to next. A column before the span's midpoint gives the
        // boundary before it. For a tab from 3 to 8 the midpoint is (3+8+1)/2 = 6, so column 5
        // gives i and column 6 gives i+1.
        const qsizetype next = row[i] == u'\t' ? (at / PlainTextView::tabWidth + 1) * PlainTextView::tabWidth : at + 1;
        if (column < (at + next + 1) / 2)
            return i;
        at = next;
    }
    // A column right of the row's middle of its last span, or beyond, gives the row's end.
    return row.size();
}

} // namespace

PlainTextView::PlainTextView(QWidget* parent)
    : ScrollingTextView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_indexWatch.setInterval(kIndexWatchMs);
    connect(&m_indexWatch, &QTimer::timeout, this, &PlainTextView::watchIndex);
    // With no text this gives both bars an empty range.
    updateScrollBars();
}

PlainTextView::~PlainTextView() = default;

bool PlainTextView::readingStep(const std::function<void()>& step)
{
    // A snapshot of the shown rows, taken so that a RuntimeError from step puts them back. Other
    // exceptions pass through without restoring anything.
    const qint64 top = m_top;
    const qint64 rowsTop = m_rowsTop;
    std::vector<TextRow> rows = m_rows;
    try {
        step();
        return true;
    } catch (const RuntimeError& error) {
        // What was shown stays: no row is made up of bytes that could not be read.
        m_top = top;
        m_rowsTop = rowsTop;
        m_rows = std::move(rows);
        readFailed(error);
        return false;
    }
}

void PlainTextView::readFailed(const RuntimeError& error)
{
    // Only the first failure per file is reported. setFile clears the flag.
    if (m_readFailed)
        return;
    m_readFailed = true;
    if (onReadError)
        onReadError(error);
}

void PlainTextView::setFile(std::shared_ptr<const TextFile> file)
{
    // The previous file's indexing stops here, before the next one starts.
    m_text.reset();
    m_text = file ? std::make_unique<PagedText>(std::move(file)) : nullptr;
    // A hidden view starts with its indexing paused, and showEvent resumes it.
    if (m_text && !isVisible())
        m_text->setIndexing(false);
    m_top = m_text ? m_text->textStart() : 0;
    m_rows.clear();
    m_rowsTop = -1;
    m_widest = 0;
    // Anchor equal to cursor means no selection.
    m_anchor = m_cursor = TextPosition { m_top, 0 };
    m_painted.clear();
    m_readFailed = false;
    if (m_text)
        m_indexWatch.start();
    else
        m_indexWatch.stop();
    try {
        updateScrollBars();
    } catch (const RuntimeError&) {
        // Empties the view before rethrowing. With nullptr, updateScrollBars reads nothing, so
        // this inner call does not throw.
        setFile(nullptr);
        throw;
    }
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void PlainTextView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_text) {
        m_text->setIndexing(true);
        // The timer is restarted in case it was stopped. If indexing is already complete, the next
        // tick stops it again.
        m_indexWatch.start();
    }
}

void PlainTextView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    if (m_text)
        m_text->setIndexing(false);
}

int PlainTextView::visibleRowCount() const
{
    // For example, a viewport 406 pixels high with rows 20 high fits (406-6)/20 = 20 rows. The
    // result is never less than 1.
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

qint64 PlainTextView::firstVisibleRow() const
{
    return m_text ? m_text->rowNumberOf(m_top) : 0;
}

int PlainTextView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

qreal PlainTextView::columnWidth() const
{
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(u'M'));
}

const std::vector<TextRow>& PlainTextView::rowsInSight()
{
    // One row more than fits whole: the row cut by the bottom edge is drawn too.
    const auto wanted = static_cast<size_t>(visibleRowCount()) + 1;
    if (!m_text) {
        m_rows.clear();
    } else if (m_rowsTop != m_top || m_rows.size() < wanted) {
        m_rows = m_text->rowsFrom(m_top, wanted);
        m_rowsTop = m_top;
        // m_widest only grows while a file is shown, so the horizontal range never shrinks on
        // scrolling. setFile resets it.
        qsizetype widest = m_widest;
        for (const TextRow& row : m_rows)
            widest = std::max(widest, rowColumns(row.text));
        if (widest > m_widest) {
            m_widest = widest;
            // Not while painting: a bar that appears resizes the viewport.
            QMetaObject::invokeMethod(this, &PlainTextView::updateHorizontalBar, Qt::QueuedConnection);
        }
    }
    return m_rows;
}

bool PlainTextView::showsLastRows()
{
    // True when the read reached the file's end before the extra row below the screen.
    return rowsInSight().size() <= static_cast<size_t>(visibleRowCount());
}

int PlainTextView::barValueOfTop() const
{
    const int maximum = verticalScrollBar()->maximum();
    // When the rows read for this top end within the screen, the thumb goes to the bottom.
    if (!m_text || (m_rows.size() <= static_cast<size_t>(visibleRowCount()) && m_rowsTop == m_top))
        return maximum;
    // For example, with 3 rows per step, the row numbered 300 puts the thumb at step 100.
    const qint64 step = m_text->rowNumberOf(m_top) / m_rowsPerStep;
    // Short of the end the thumb stays short of the bottom, whatever an estimate says.
    return static_cast<int>(std::clamp<qint64>(step, 0, std::max(0, maximum - 1)));
}

void PlainTextView::updateScrollBars()
{
    const int rows = visibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    const qint64 rowCount = m_text ? m_text->rowCount() : 0;
    // Ceiling division keeps the range within mostBarSteps. A file of two and a half times
    // mostBarSteps rows gets 3 rows per step.
    m_rowsPerStep = std::max<qint64>(1, (rowCount + mostBarSteps - 1) / mostBarSteps);
    // The last top is where the final screen begins. With 100 rows, 20 in sight and 1 row per
    // step, the range is 0 to 80.
    const qint64 lastTop = std::max<qint64>(0, rowCount - rows) / m_rowsPerStep;
    // The flag is set while the range and value change, and restored on return.
    const QScopedValueRollback settingBars(m_settingBars, true);
    vertical->setRange(0, static_cast<int>(lastTop));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    // Must run before barValueOfTop, which judges the end from m_rows and m_rowsTop.
    rowsInSight();
    m_barValue = barValueOfTop();
    vertical->setValue(m_barValue);
    updateHorizontalBar();
}

void PlainTextView::updateHorizontalBar()
{
    const qreal width = static_cast<qreal>(m_widest) * columnWidth() + 2 * kMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    // The range is how far the widest row plus its margins sticks out of the viewport, or 0 if it
    // fits.
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(static_cast<int>(std::ceil(columnWidth())));
}

void PlainTextView::watchIndex()
{
    // With no file, the progress counts as complete, so the timer stops.
    const RowIndex::Progress progress = m_text ? m_text->progress() : RowIndex::Progress { 0, 0, true };
    if (progress.complete || progress.readError != 0)
        m_indexWatch.stop();
    if (progress.readError != 0)
        readFailed(RuntimeError(progress.readError, m_text->file().path()));
    // Each tick resets the ranges, since rowCount moves from an estimate toward the exact count as
    // the index grows.
    readingStep([this] { updateScrollBars(); });
}

void PlainTextView::followSize()
{
    if (!m_text->followSize())
        return;
    // The cached rows may hold old bytes, and the restarted timer follows the index while it
    // indexes the changed end again.
    m_rowsTop = -1;
    m_indexWatch.start();
    updateScrollBars();
}

void PlainTextView::setTop(qint64 top)
{
    // Every move reads afresh, so a file that changed shows as it is now.
    m_top = top;
    m_rowsTop = -1;
    const auto fewerRowsThanFit = [this] { return rowsInSight().size() < static_cast<size_t>(visibleRowCount()); };
    // At the text's start, a short file rightly shows fewer rows than fit, so only a top past the
    // start is corrected.
    if (m_text && m_top > m_text->textStart() && fewerRowsThanFit()) {
        // Past the end known: the file may have shrunk or grown since; a screen is never left empty.
        followSize();
        if (fewerRowsThanFit())
            m_top = m_text->lastRowsStart(visibleRowCount());
        m_rowsTop = -1;
    }
    rowsInSight();
    viewport()->update();
}

void PlainTextView::moveTop(qint64 rows)
{
    if (!m_text)
        return;
    // Down from the last rows known, the file may have grown meanwhile.
    if (rows > 0 && showsLastRows())
        followSize();
    // moveBy stops at the first and the last row, so a large count cannot leave the text.
    setTop(m_text->moveBy(m_top, rows));
}

void PlainTextView::showStart()
{
    setTop(m_text ? m_text->textStart() : 0);
}

void PlainTextView::showLastRows()
{
    if (!m_text)
        return;
    followSize();
    setTop(m_text->lastRowsStart(visibleRowCount()));
}

void PlainTextView::jumpToBarValue(int value)
{
    if (!m_text)
        return;
    // The bar's bottom always shows the real end, whatever the estimated row count gave as its
    // range.
    if (value >= verticalScrollBar()->maximum())
        showLastRows();
    else
        setTop(m_text->startOfRow(static_cast<qint64>(value) * m_rowsPerStep));
    // The value asked for is kept, not the one barValueOfTop would compute from the new top.
    m_barValue = value;
}

void PlainTextView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(font());
    readingStep([this] {
        // After a failed read, readingStep has put back the previous rows, and those are what gets
        // painted.
        rowsInSight();
        m_firstPainted = firstVisibleRow();
    });
    const std::vector<TextRow>& rows = m_rows;
    // A short screen past the start is corrected after the paint, through settleLater.
    if (m_text && m_top > m_text->textStart() && rows.size() < static_cast<size_t>(visibleRowCount()))
        settleLater();
    const int height = lineHeight();
    m_painted.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        paintRow(painter, rows[i], kMargin + static_cast<int>(i) * height);
        // The decoded text is recorded, not the display form with tabs spread and control
        // pictures.
        m_painted.append(rows[i].text);
    }
}

void PlainTextView::settleLater()
{
    // Not while painting: settling may change the scroll bars, which resize the viewport.
    if (m_settling)
        return;
    // Only one settle is queued at a time, however many paints find a short screen.
    m_settling = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settling = false;
            if (m_text)
                readingStep([this] { setTop(m_top); });
        },
        Qt::QueuedConnection);
}

void PlainTextView::paintRow(QPainter& painter, const TextRow& row, int top) const
{
    const QString& text = row.text;
    const QString shown = displayText(text);
    const qreal width = columnWidth();
    const int scrolled = horizontalScrollBar()->value();
    const QRect line(0, top, viewport()->width(), lineHeight());

    // Positions compare by row start, then by index.
    const TextPosition& first = std::min(m_anchor, m_cursor);
    const TextPosition& last = std::max(m_anchor, m_cursor);
    QRect selected;
    // Rows strictly between the selection's first and last rows are selected whole; the end rows
    // are selected from or up to their index.
    if (first.rowStart <= row.start && last.rowStart >= row.start && first != last) {
        const qsizetype from = first.rowStart == row.start ? std::min(first.index, text.size()) : 0;
        const qsizetype to = last.rowStart == row.start ? std::min(last.index, text.size()) : text.size();
        const qreal left = kMargin + static_cast<qreal>(columnOfIndex(text, from)) * width - scrolled;
        const qreal right = kMargin + static_cast<qreal>(columnOfIndex(text, to)) * width - scrolled;
        selected = QRectF(left, top, right - left, lineHeight()).toAlignedRect();
        painter.fillRect(selected, palette().highlight());
    }

    // In the display text each QChar is one column, so a column is also an index into shown.
    qsizetype firstColumn = std::min(static_cast<qsizetype>(scrolled / width), shown.size());
    // The step back keeps a surrogate pair from being split at the left edge.
    if (firstColumn > 0 && firstColumn < shown.size() && shown.at(firstColumn).isLowSurrogate())
        --firstColumn;
    // Enough characters to fill the row even where a font is not of fixed pitch and most are narrower than "M".
    const qreal narrowest = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(u'i'));
    // The two extra columns cover the characters cut at the left and the right edges.
    const qsizetype columns = static_cast<qsizetype>(viewport()->width() / narrowest) + 2;
    const QString part = shown.mid(firstColumn, columns);
    // Drawing starts at firstColumn's own x, so the skipped columns cost no layout.
    const QPointF origin(kMargin + static_cast<qreal>(firstColumn) * width - scrolled, top + fontMetrics().ascent());

    painter.save();
    // Each row is drawn twice, clipped: normal colours outside the selection and highlight colours
    // inside it. A glyph cut by the selection edge shows both.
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
    readingStep([this] { updateScrollBars(); });
}

void PlainTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        readingStep([this] { updateScrollBars(); });
        viewport()->update();
    }
}

TextPosition PlainTextView::positionAt(QPoint point)
{
    const std::vector<TextRow>& rows = rowsInSight();
    if (rows.empty())
        return TextPosition { m_top, 0 };
    // Division truncates toward zero, so a point in the top margin would land on row 0.
    // Subtracting 1 makes it -1 before the clamp. A point below the last row gets the last row.
    const qsizetype offset = (point.y() - kMargin) / lineHeight() - (point.y() < kMargin ? 1 : 0);
    const TextRow& row = rows[static_cast<size_t>(std::clamp<qsizetype>(offset, 0, std::ssize(rows) - 1))];
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    // Rounded to the nearest column; indexAtColumn then chooses the nearer boundary.
    const auto column = static_cast<qsizetype>(std::lround(std::max<qreal>(0, x) / columnWidth()));
    return TextPosition { row.start, indexAtColumn(row.text, column) };
}

void PlainTextView::placeCaret(QPoint point, bool extend)
{
    m_cursor = positionAt(point);
    // Extending moves only the cursor and keeps the anchor where the selection began.
    if (!extend)
        m_anchor = m_cursor;
}

QString PlainTextView::selectedText() const
{
    if (!m_text || m_anchor == m_cursor)
        return QString();
    // Read on the calling thread, unlike copy().
    return m_text->textBetween(std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor), copyLimit);
}

void PlainTextView::selectAll()
{
    if (!m_text)
        return;
    m_anchor = TextPosition { m_text->textStart(), 0 };
    // Index 0 of textEnd is a position after every row, so the whole text is selected.
    m_cursor = TextPosition { m_text->textEnd(), 0 };
    viewport()->update();
}

void PlainTextView::copy()
{
    if (!hasSelection())
        return;
    // Each copy gets a number; a result that arrives for an older number is dropped.
    const quint64 copy = ++m_copies;
    m_copyPending = true;
    const TextPosition from = std::min(m_anchor, m_cursor);
    const TextPosition to = std::max(m_anchor, m_cursor);
    // Rows of a byte or two make millions of rows in a copy: read and decoded here, the window would freeze.
    m_copier = std::jthread([this, file = m_text->sharedFile(), from, to, copy](const std::stop_token& stop) {
        // The text is held by a shared_ptr, so the queued call copies only the pointer.
        auto text = std::make_shared<QString>();
        std::optional<RuntimeError> failure;
        try {
            *text = textBetween(*file, from, to, copyLimit, stop);
        } catch (const RuntimeError& error) {
            failure = error;
        } catch (const std::bad_alloc&) {
            // Running out of memory for a huge selection is reported like a read error.
            failure = RuntimeError(OutOfMemory, file->path());
        }
        // A stopped copy posts nothing, so it cannot touch a view that is replacing it.
        if (stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, text, failure, copy] {
                // The thread is left to end by itself: joined here, it could keep the window waiting.
                if (copy != m_copies)
                    return;
                // Only the latest copy clears the pending flag.
                m_copyPending = false;
                if (failure)
                    readFailed(*failure);
                else
                    QApplication::clipboard()->setText(*text);
            },
            Qt::QueuedConnection);
    });
}

QString PlainTextView::plainText() const
{
    // The whole text is read synchronously, up to copyLimit bytes from the start.
    if (!m_text)
        return QString();
    return m_text->textBetween(
        TextPosition { m_text->textStart(), 0 }, TextPosition { m_text->textEnd(), 0 }, copyLimit);
}

VisibleText PlainTextView::visibleText()
{
    VisibleText shown;
    const TextPosition& first = std::min(m_anchor, m_cursor);
    const TextPosition& last = std::max(m_anchor, m_cursor);
    const std::vector<TextRow>& rows = rowsInSight();
    bool selectionSeen = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TextRow& row = rows[i];
        if (i > 0)
            shown.text += u'\n';
        const qsizetype offset = shown.text.size();
        const qsizetype length = row.text.size();
        if (m_cursor.rowStart == row.start)
            shown.caret = offset + std::min(m_cursor.index, length);
        else if (m_cursor.rowStart > row.start)
            shown.caret = offset + length;
        if (first != last && first.rowStart <= row.start && last.rowStart >= row.start) {
            const qsizetype from = first.rowStart == row.start ? std::min(first.index, length) : 0;
            const qsizetype to = last.rowStart == row.start ? std::min(last.index, length) : length;
            // The start comes from the first selected row in sight, and the end is overwritten
            // down to the last.
            if (!selectionSeen)
                shown.selectionStart = offset + from;
            shown.selectionEnd = offset + to;
            selectionSeen = true;
        }
        shown.text += row.text;
    }
    if (!selectionSeen)
        shown.selectionStart = shown.selectionEnd = shown.caret;
    return shown;
}

} // namespace forms
