// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include <QByteArrayView>

#include "text/textdecoding.h"

namespace forms {

/** Where a row of a text file ends: its text runs up to contentEnd, its line end (if any) up to next. */
struct RowEnd {
    qint64 contentEnd = 0;
    /** Where the next row starts. */
    qint64 next = 0;
};

/**
 * Finds the rows of a text file in its bytes, without decoding them. A row
 * ends at a line end (LF, CR LF or CR, as code units of the file's encoding)
 * or, in a line longer than maxRowUnits code units, after that many units
 * and the rest of a character cut there, so that no row costs much to draw.
 * @note The rule looks only forward from a row's start, so scanning from any
 * row start finds the same rows as scanning the file from its beginning.
 */
class RowScanner {
public:
    static constexpr qint64 maxRowUnits = 4096;

    /** Scans from rowStart, which must be the start of a row (or of the text after the byte order mark). */
    RowScanner(TextEncoding encoding, qint64 rowStart);

    /** The file position the next bytes fed must begin at. */
    qint64 position() const { return m_position; }
    /** Where the row in progress starts. */
    qint64 rowStart() const { return m_rowStart; }
    /** The bytes of one code unit. */
    int unitBytes() const { return m_unit; }
    /** The most bytes a row can hold; bytes fed at a time should be at least twice as many. */
    qint64 maxRowBytes() const { return maxRowUnits * m_unit + 3; }

    /**
     * Scans bytes beginning at position(), appending the rows that end in
     * them to out until out holds limit rows. What it cannot decide yet (a CR
     * at the end of the bytes, a character cut at a row's limit) is left for
     * the next call, which must begin at position() again.
     * @param atEnd the bytes reach the end of the file, which ends the row in progress
     */
    void feed(QByteArrayView bytes, std::vector<RowEnd>& out, size_t limit, bool atEnd);

    /** The code unit at offset of bytes, which must hold it whole. */
    char32_t unitAt(QByteArrayView bytes, qsizetype offset) const;

private:
    /** The first line-end unit in [from, to) of the bytes (offsets in them), or -1: units wider than a byte. */
    qsizetype findLineEnd(QByteArrayView bytes, qsizetype from, qsizetype to) const;
    /** Ends the row at a line end at offset; false when the bytes end before it can tell CR from CR LF. */
    bool endLine(QByteArrayView bytes, qsizetype offset, qint64 base, std::vector<RowEnd>& out, bool atEnd);
    /** The offset past a character cut at offset: a split may not fall inside one. -1 when the bytes end first. */
    qsizetype splitAfterCharacter(QByteArrayView bytes, qsizetype offset, bool atEnd) const;
    void endRow(qint64 contentEnd, qint64 next, std::vector<RowEnd>& out);

    TextEncoding m_encoding;
    int m_unit = 1;
    qint64 m_rowStart = 0;
    qint64 m_position = 0;
};

} // namespace forms
