// SPDX-License-Identifier: MIT
#include "text/pagedtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "files/names.h"
#include "text/textfile.h"

namespace forms {

namespace {

// The bytes read at a time: at least twice the longest row in every encoding.
constexpr qint64 kPieceBytes = qint64 { 64 } << 10;
// How far back a line start is looked for; a longer line is cut into rows from an assumed start.
constexpr qint64 kLookBack = qint64 { 1 } << 20;
// The bytes a copy reads at a time: a few reads for the largest copy, whatever the rows.
constexpr qint64 kCopyPieceBytes = qint64 { 4 } << 20;
// How often, in rows, a copy looks whether it is still wanted.
constexpr qint64 kRowsPerStopCheck = 1024;
// Rows are estimated at this length until some have been seen.
constexpr double kDefaultRowBytes = 80;
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

int unitBytes(const TextFile& file)
{
    return RowScanner(file.encoding(), 0).unitBytes();
}

} // namespace

PagedText::PagedText(std::shared_ptr<const TextFile> file)
    : m_file(std::move(file))
    , m_index(std::make_unique<RowIndex>(m_file))
{
}

PagedText::~PagedText() = default;

qint64 PagedText::textStart() const
{
    return std::min(m_file->textStart(), m_file->size());
}

qint64 PagedText::textEnd() const
{
    return m_file->size();
}

bool PagedText::followSize()
{
    const qint64 before = m_file->size();
    if (!m_file->updateSize())
        return false;
    m_index->forgetFrom(std::min(before, m_file->size()));
    m_sampleAverage = 0;
    return true;
}

std::vector<RowEnd> PagedText::scan(qint64 start, size_t count, qint64 until) const
{
    RowScanner scanner(m_file->encoding(), start);
    std::vector<RowEnd> ends;
    const qint64 end = textEnd();
    while (ends.size() < count && (ends.empty() || ends.back().next <= until) && scanner.position() < end) {
        const qint64 at = scanner.position();
        const QByteArray piece = m_file->read(at, kPieceBytes);
        // A short read is the end of what there is: the file may have shrunk since it was opened.
        const bool atEnd = piece.size() < kPieceBytes || at + piece.size() >= end;
        scanner.feed(piece, ends, count, atEnd);
        if (atEnd || scanner.position() == at)
            break;
    }
    return ends;
}

std::vector<TextRow> PagedText::rowsFrom(qint64 start, size_t count) const
{
    const std::vector<RowEnd> ends = scan(start, count, kNoLimit);
    std::vector<TextRow> rows;
    if (ends.empty())
        return rows;
    const QByteArray bytes = m_file->read(start, ends.back().contentEnd - start);
    rows.reserve(ends.size());
    qint64 rowStart = start;
    for (const RowEnd& end : ends) {
        // Bytes gone since the scan (a file shrinking now) end the rows: none is made up of what is not there.
        if (end.contentEnd - start > bytes.size())
            break;
        rows.push_back(TextRow { rowStart, end.contentEnd, end.next,
            m_file->decode(QByteArrayView(bytes).sliced(rowStart - start, end.contentEnd - rowStart)) });
        rowStart = end.next;
    }
    return rows;
}

qint64 PagedText::lineStartAt(qint64 offset) const
{
    const qint64 first = textStart();
    const int unit = unitBytes(*m_file);
    const RowScanner units(m_file->encoding(), 0);
    const QByteArray here = m_file->read(offset, unit);
    const auto unitIn = [&units](const QByteArray& bytes, qsizetype at) { return units.unitAt(bytes, at); };
    const bool atLineFeed = here.size() == unit && unitIn(here, 0) == u'\n';
    qint64 to = offset;
    while (to > first && offset - to < kLookBack) {
        const qint64 from = std::max(first, to - kPieceBytes);
        const QByteArray bytes = m_file->read(from, to - from);
        if (bytes.size() < to - from)
            return std::max(first, offset - kLookBack);
        for (qsizetype at = bytes.size() - unit; at >= 0; at -= unit) {
            const char32_t value = unitIn(bytes, at);
            // A CR just before the LF at offset ends the same line as that LF.
            const bool crOfLineFeed = value == u'\r' && atLineFeed && from + at + unit == offset;
            if ((value == u'\n' || value == u'\r') && !crOfLineFeed)
                return from + at + unit;
        }
        to = from;
    }
    return to <= first ? first : std::max(first, offset - kLookBack);
}

qint64 PagedText::searchStart(qint64 offset) const
{
    const std::optional<std::pair<qint64, qint64>> block = m_index->blockAt(offset);
    return block ? block->second : lineStartAt(offset);
}

qint64 PagedText::rowStartAt(qint64 offset) const
{
    const qint64 first = textStart();
    const int unit = unitBytes(*m_file);
    offset = std::clamp(offset, first, std::max(first, textEnd() - 1));
    offset = first + (offset - first) / unit * unit;
    const qint64 from = searchStart(offset);
    qint64 start = from;
    for (const RowEnd& end : scan(from, SIZE_MAX, offset)) {
        if (end.next > offset || end.next >= textEnd())
            break;
        start = end.next;
    }
    return start;
}

qint64 PagedText::moveBy(qint64 start, qint64 count) const
{
    const qint64 first = textStart();
    // A place past the end (of a file that shrank) counts from the end.
    start = std::min(start, textEnd());
    if (count > 0) {
        const std::vector<RowEnd> ends = scan(start, static_cast<size_t>(count), kNoLimit);
        // Where the last row ends no row starts: the end of the file, or of what a shrunk file still has.
        qint64 at = start;
        for (size_t i = 0; i < ends.size(); ++i) {
            const bool last = i + 1 == ends.size() && ends.size() < static_cast<size_t>(count);
            if (ends[i].next >= textEnd() || last)
                break;
            at = ends[i].next;
        }
        return at;
    }
    qint64 needed = -count;
    qint64 end = start;
    while (needed > 0 && end > first) {
        const qint64 from = searchStart(end - unitBytes(*m_file));
        std::vector<qint64> starts { from };
        for (const RowEnd& row : scan(from, SIZE_MAX, end - 1)) {
            if (row.next >= end)
                break;
            starts.push_back(row.next);
        }
        const qint64 taken = std::min<qint64>(needed, static_cast<qint64>(starts.size()));
        end = starts[starts.size() - static_cast<size_t>(taken)];
        needed -= taken;
    }
    return end;
}

qint64 PagedText::lastRowsStart(qint64 count) const
{
    return moveBy(textEnd(), -std::max<qint64>(1, count));
}

double PagedText::averageRowBytes() const
{
    const RowIndex::Progress progress = m_index->progress();
    if (progress.rows >= 64) {
        const auto indexed = static_cast<double>(progress.indexedBytes - textStart());
        return std::max(1.0, indexed / static_cast<double>(progress.rows));
    }
    if (m_sampleAverage <= 0) {
        const std::vector<RowEnd> ends = scan(textStart(), 256, kNoLimit);
        m_sampleAverage = ends.empty()
            ? kDefaultRowBytes
            : std::max(1.0, static_cast<double>(ends.back().next - textStart()) / static_cast<double>(ends.size()));
    }
    return m_sampleAverage;
}

qint64 PagedText::rowNumberOf(qint64 start) const
{
    if (const std::optional<std::pair<qint64, qint64>> block = m_index->blockAt(start)) {
        qint64 row = block->first;
        for (const RowEnd& end : scan(block->second, SIZE_MAX, start)) {
            if (end.next > start)
                break;
            ++row;
        }
        return row;
    }
    const RowIndex::Progress progress = m_index->progress();
    return progress.rows + std::llround(static_cast<double>(start - progress.indexedBytes) / averageRowBytes());
}

qint64 PagedText::startOfRow(qint64 row) const
{
    row = std::max<qint64>(0, row);
    const RowIndex::Progress progress = m_index->progress();
    if (row <= progress.rows || progress.complete) {
        if (const std::optional<std::pair<qint64, qint64>> block = m_index->blockOfRow(row)) {
            const qint64 ahead = row - block->first;
            return ahead == 0 ? block->second : moveBy(block->second, ahead);
        }
    }
    const auto offset
        = progress.indexedBytes + std::llround(static_cast<double>(row - progress.rows) * averageRowBytes());
    return rowStartAt(offset);
}

qint64 PagedText::rowCount() const
{
    const RowIndex::Progress progress = m_index->progress();
    if (progress.complete)
        return progress.rows;
    return progress.rows + std::llround(static_cast<double>(textEnd() - progress.indexedBytes) / averageRowBytes());
}

QString PagedText::textBetween(TextPosition from, TextPosition to, qint64 maxBytes) const
{
    return forms::textBetween(*m_file, from, to, maxBytes);
}

namespace {

/** True when text in the encoding may be plain ASCII, which reads the same in it. */
bool asciiCompatible(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Windows1250;
}

} // namespace

QString textBetween(
    const TextFile& file, TextPosition from, TextPosition to, qint64 maxBytes, const std::stop_token& stop)
{
    QString text;
    const bool mayBeAscii = asciiCompatible(file.encoding());
    const qint64 end = file.size();
    std::vector<RowEnd> ends;
    qint64 rows = 0;
    qint64 at = from.rowStart;
    while (at <= to.rowStart && at < end && !stop.stop_requested()) {
        // A piece from a row start holds whole rows; the row it ends inside is read again with the next.
        const QByteArray piece = file.read(at, kCopyPieceBytes);
        const bool atEnd = piece.size() < kCopyPieceBytes || at + piece.size() >= end;
        RowScanner scanner(file.encoding(), at);
        ends.clear();
        scanner.feed(piece, ends, SIZE_MAX, atEnd);
        if (ends.empty())
            break;
        qint64 rowStart = at;
        for (const RowEnd& row : ends) {
            if (rowStart > to.rowStart)
                return text;
            // A piece of one-byte rows holds millions: a copy not wanted any more is left at once.
            if (++rows % kRowsPerStopCheck == 0 && stop.stop_requested())
                return text;
            const QByteArrayView bytes = QByteArrayView(piece).sliced(rowStart - at, row.contentEnd - rowStart);
            if (rowStart != to.rowStart && rowStart != from.rowStart && mayBeAscii && isAscii(bytes)) {
                // Most rows of a large copy: no decoder and no string of their own.
                text += QLatin1StringView(bytes);
            } else {
                QString rowText = file.decode(bytes);
                if (rowStart == to.rowStart)
                    rowText.truncate(to.index);
                if (rowStart == from.rowStart)
                    rowText.remove(0, from.index);
                text += rowText;
            }
            if (rowStart != to.rowStart && row.contentEnd < row.next)
                text += u'\n';
            if (row.next - from.rowStart >= maxBytes)
                return text;
            rowStart = row.next;
        }
        at = rowStart;
    }
    return text;
}

} // namespace forms
