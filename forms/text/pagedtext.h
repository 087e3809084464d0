// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include <QString>

#include "text/rowindex.h"
#include "text/rowscanner.h"

namespace forms {

class TextFile;

/** A row of a text file, decoded. */
struct TextRow {
    qint64 start = 0;
    qint64 contentEnd = 0;
    qint64 next = 0;
    QString text;

    /** True when a line end ends the row, not the end of the file or the longest row length. */
    bool endsLine() const { return contentEnd < next; }
};

/** A place in a text file's rows: a row's start and a character of its decoded text. */
struct TextPosition {
    qint64 rowStart = 0;
    qsizetype index = 0;

    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 flags the 0 of the defaulted comparison itself
    auto operator<=>(const TextPosition&) const = default;
};

/**
 * The text of a file from one position to another, line ends as LF, of at
 * most maxBytes of the file from the first: read in large pieces, so that
 * any thread may build it. Stops early, with what it has, once stop is
 * requested. @throws RuntimeError for a read error.
 */
QString textBetween(
    const TextFile& file, TextPosition from, TextPosition to, qint64 maxBytes, const std::stop_token& stop = {});

/**
 * The rows of a text file of any size, read and decoded only where asked
 * for, with the row index built on a second thread meanwhile. Row numbers
 * are exact where the index has been; beyond it they are estimated from
 * bytes, and rows are found from the nearest line start.
 * @note Every function that reads the file throws the file layer's
 * RuntimeError for a read that fails; the index thread's own read errors
 * show in progress().
 */
class PagedText {
public:
    /** The file's encoding must be known; indexing starts at once. */
    explicit PagedText(std::shared_ptr<const TextFile> file);
    ~PagedText();

    const TextFile& file() const { return *m_file; }
    /** The file, for a thread that reads it while this text may go. */
    std::shared_ptr<const TextFile> sharedFile() const { return m_file; }
    /** Where the first row starts. */
    qint64 textStart() const;
    /** Where the text ends: a position after every row, as far as the file's size was last looked at. */
    qint64 textEnd() const;
    /**
     * Looks at the file's size as it is now, for a file that shrinks or
     * grows while shown; when it changed, the rows indexed from the old or
     * the new end on (whichever is nearer) are indexed again. True when it changed.
     */
    bool followSize();
    RowIndex::Progress progress() const { return m_index->progress(); }
    /** Stops or resumes the indexing (while the text is not in sight). */
    void setIndexing(bool on) { on ? m_index->resume() : m_index->pause(); }

    /** Up to count rows from a row start on, decoded. */
    std::vector<TextRow> rowsFrom(qint64 start, size_t count) const;
    /** The start of the row that holds offset. */
    qint64 rowStartAt(qint64 offset) const;
    /** The row start count rows before or after a row start, stopping at the first and the last row. */
    qint64 moveBy(qint64 start, qint64 count) const;
    /** The start of the top row that shows the last count rows. */
    qint64 lastRowsStart(qint64 count) const;

    /** The number of the row that starts at start: exact where indexed, else estimated. */
    qint64 rowNumberOf(qint64 start) const;
    /** The start of row number row: exact where indexed, else near its estimated place. */
    qint64 startOfRow(qint64 row) const;
    /** The rows of the file: exact once indexed, else estimated. */
    qint64 rowCount() const;

    /** The text from one position to another: textBetween() of this file. */
    QString textBetween(TextPosition from, TextPosition to, qint64 maxBytes) const;

private:
    /** Scans rows from a row start until count rows or until a row that ends after offset. */
    std::vector<RowEnd> scan(qint64 start, size_t count, qint64 until) const;
    /** The start of the line that holds offset, looking back at most a bounded distance. */
    qint64 lineStartAt(qint64 offset) const;
    /** A row start at or before offset to scan from: its indexed block's, else its line's. */
    qint64 searchStart(qint64 offset) const;
    /** Bytes per row, from the index or else from the first rows. */
    double averageRowBytes() const;

    std::shared_ptr<const TextFile> m_file;
    std::unique_ptr<RowIndex> m_index;
    mutable double m_sampleAverage = 0;
};

} // namespace forms
