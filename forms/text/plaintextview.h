// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QStringList>
#include <QTimer>

#include "text/pagedtext.h"
#include "text/scrollingtextview.h"

namespace forms {

class RuntimeError;
class TextFile;

/**
 * A read-only view of a text file of any size: it reads, decodes and draws
 * only the rows in sight, in the widget's font taken as monospace, while the
 * file's rows are indexed on a second thread. The vertical scroll bar counts
 * rows, estimated from bytes until the index is complete and exact after;
 * the horizontal one grows to the widest row seen.
 * @note Tabs stop every tabWidth columns; control characters show as their
 * visible symbols (U+2400 and on). Text is selected with the mouse or Ctrl+A
 * and copied with Ctrl+C, at most copyLimit bytes of the file.
 * A read of the file that fails while it is shown leaves the view as it was
 * and raises onReadError; a file that shrinks or grows while shown is
 * followed to its new end whenever the view needs rows past the end it knows.
 */
class PlainTextView : public ScrollingTextView {
public:
    /** The columns between tab stops. */
    static constexpr qsizetype tabWidth = 8;
    /** The most of the file a copy takes, from the start of the selection. */
    static constexpr qint64 copyLimit = qint64 { 16 } << 20;

    explicit PlainTextView(QWidget* parent);
    ~PlainTextView() override;

    /**
     * Shows a file (its encoding known) from its start, with no selection; nullptr empties the view.
     * @throws RuntimeError for a read error of its first rows; the view is then empty.
     */
    void setFile(std::shared_ptr<const TextFile> file);
    /**
     * Called when a read of the file shown fails after setFile (while
     * scrolling, indexing or copying), at most once per file; the view keeps
     * what it showed. Called on the window's thread, possibly while painting.
     */
    std::function<void(const RuntimeError&)> onReadError;
    /** The rows shown; nullptr while the view is empty. */
    const PagedText* pagedText() const { return m_text.get(); }

    /** The number of the row at the top of the view: exact where the index has been. */
    qint64 firstVisibleRow() const;
    /** The rows that fit the view whole. */
    int visibleRowCount() const;
    /** What the last paint drew: all the view ever decodes and lays out. */
    qint64 firstPaintedRow() const { return m_firstPainted; }
    qint64 paintedRowCount() const { return static_cast<qint64>(m_painted.size()); }
    const QStringList& paintedRows() const { return m_painted; }

    /** The selected text, line ends as LF, at most copyLimit bytes of the file. @throws RuntimeError for a read error.
     */
    QString selectedText() const override;
    void selectAll() override;
    /**
     * Puts the selected text on the clipboard once a second thread has read
     * it, so that a large copy never holds up the window; a later copy
     * replaces one still being read.
     */
    void copy() override;
    /** True while a copy is being read. */
    bool copying() const { return m_copyPending; }
    /** The whole text, line ends as LF, at most copyLimit bytes of the file. @throws RuntimeError for a read error. */
    QString plainText() const;
    /** The rows in sight with the selection and the caret among them, for assistive technology. */
    VisibleText visibleText() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    /** The index is built only while the view is in sight: another mode hides it. */
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool hasSelection() const override { return m_text && m_anchor != m_cursor; }
    /** A read that fails puts the view back as it was before the step and is reported. */
    bool readingStep(const std::function<void()>& step) override;
    /** Reports a read error of the file shown, the first one only. */
    void readFailed(const RuntimeError& error);
    /** Follows a file that shrank or grew: its scroll range and, past its end, its last rows. */
    void followSize();
    /** Checks the top again once the event loop is back, for a paint that found fewer rows than fit. */
    void settleLater();
    void setTop(qint64 top);
    void moveTop(qint64 rows);
    void showLastRows();
    void jumpToBarValue(int value) override;
    int barValueOfTop() const override;
    void scrollLines(int lines) override { moveTop(lines); }
    void scrollPages(int pages) override { moveTop(static_cast<qint64>(pages) * visibleRowCount()); }
    void scrollBarSteps(int steps) override { moveTop(static_cast<qint64>(steps) * m_rowsPerStep); }
    void showStart() override;
    void showEnd() override { showLastRows(); }
    void updateScrollBars();
    void updateHorizontalBar();
    void watchIndex();
    /** The rows from the top that a paint draws, read once per top. */
    const std::vector<TextRow>& rowsInSight();
    bool showsLastRows();
    int lineHeight() const;
    qreal columnWidth() const;
    /** The text position under a point of the viewport. */
    TextPosition positionAt(QPoint point);
    void placeCaret(QPoint point, bool extend) override;
    void paintRow(QPainter& painter, const TextRow& row, int top) const;

    std::unique_ptr<PagedText> m_text;
    qint64 m_top = 0;
    std::vector<TextRow> m_rows;
    qint64 m_rowsTop = -1;
    /** Rows per step of the vertical bar, whose range is an int. */
    qint64 m_rowsPerStep = 1;
    qsizetype m_widest = 0;
    TextPosition m_anchor;
    TextPosition m_cursor;
    qint64 m_firstPainted = 0;
    QStringList m_painted;
    QTimer m_indexWatch;
    bool m_readFailed = false;
    bool m_settling = false;
    /** Counts the copies started, so that a copy read for an earlier one is dropped. */
    quint64 m_copies = 0;
    bool m_copyPending = false;
    // Last: stopped and joined before anything it may use goes.
    std::jthread m_copier;
};

} // namespace forms
