// SPDX-License-Identifier: MIT
#include "text/rowscanner.h"

#include <algorithm>

#include <cstring>

namespace forms {

namespace {

bool isLineEnd(char32_t unit)
{
    return unit == u'\n' || unit == u'\r';
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

int unitBytesOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return 4;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1250:
        break;
    }
    return 1;
}

/**
 * Finds LF and CR bytes with memchr, the C library's fastest search, which
 * the row index spends its time in. Where the next CR lies is remembered, so
 * bytes without any are searched for one only once.
 */
class ByteLineEnds {
public:
    explicit ByteLineEnds(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    /** The first LF or CR in [from, to), or -1. */
    qsizetype find(qsizetype from, qsizetype to)
    {
        if (m_nextCr != kNone && m_nextCr < from)
            m_nextCr = offsetOf('\r', from, m_bytes.size());
        const qsizetype lineFeed = offsetOf('\n', from, to);
        const qsizetype end = lineFeed < 0 ? to : lineFeed;
        return m_nextCr != kNone && m_nextCr < end ? m_nextCr : lineFeed;
    }

private:
    static constexpr qsizetype kNone = -1;

    qsizetype offsetOf(char byte, qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return kNone;
        const void* found = std::memchr(m_bytes.data() + from, byte, static_cast<size_t>(to - from));
        return found != nullptr ? static_cast<const char*>(found) - m_bytes.data() : kNone;
    }

    QByteArrayView m_bytes;
    /** Where the next CR is; kNone when there is none, below any offset until searched. */
    qsizetype m_nextCr = kNone - 1;
};

} // namespace

RowScanner::RowScanner(TextEncoding encoding, qint64 rowStart)
    : m_encoding(encoding)
    , m_unit(unitBytesOf(encoding))
    , m_rowStart(rowStart)
    , m_position(rowStart)
{
}

char32_t RowScanner::unitAt(QByteArrayView bytes, qsizetype offset) const
{
    const auto byte = [&](qsizetype k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[offset + k])); };
    switch (m_encoding) {
    case TextEncoding::Utf16LE:
        return byte(0) | byte(1) << 8;
    case TextEncoding::Utf16BE:
        return byte(0) << 8 | byte(1);
    case TextEncoding::Utf32LE:
        return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    case TextEncoding::Utf32BE:
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    case TextEncoding::Utf8:
    case TextEncoding::Windows1250:
        break;
    }
    return byte(0);
}

qsizetype RowScanner::findLineEnd(QByteArrayView bytes, qsizetype from, qsizetype to) const
{
    for (qsizetype at = from; at < to; at += m_unit) {
        if (isLineEnd(unitAt(bytes, at)))
            return at;
    }
    return -1;
}

void RowScanner::endRow(qint64 contentEnd, qint64 next, std::vector<RowEnd>& out)
{
    out.push_back(RowEnd { contentEnd, next });
    m_rowStart = next;
    m_position = next;
}

bool RowScanner::endLine(QByteArrayView bytes, qsizetype offset, qint64 base, std::vector<RowEnd>& out, bool atEnd)
{
    qsizetype next = offset + m_unit;
    if (unitAt(bytes, offset) == u'\r') {
        if (next + m_unit <= bytes.size()) {
            if (unitAt(bytes, next) == u'\n')
                next += m_unit;
        } else if (!atEnd) {
            return false;
        }
    }
    endRow(base + offset, base + next, out);
    return true;
}

qsizetype RowScanner::splitAfterCharacter(QByteArrayView bytes, qsizetype offset, bool atEnd) const
{
    if (m_encoding == TextEncoding::Utf8) {
        // Continuation bytes at the split belong to the character before it: at most three of them.
        qsizetype split = offset;
        while (split < offset + 3) {
            if (split >= bytes.size())
                return atEnd ? split : -1;
            if (!isContinuation(static_cast<unsigned char>(bytes[split])))
                break;
            ++split;
        }
        return split;
    }
    if (m_unit == 2 && isLowSurrogate(unitAt(bytes, offset)))
        return offset + 2;
    return offset;
}

void RowScanner::feed(QByteArrayView bytes, std::vector<RowEnd>& out, size_t limit, bool atEnd)
{
    const qint64 base = m_position;
    // Whole code units only: an odd byte at the end of the file belongs to the last row.
    const qsizetype whole = bytes.size() - bytes.size() % m_unit;
    ByteLineEnds byteEnds(bytes.first(whole));
    const auto findEnd = [&](qsizetype from, qsizetype to) {
        return m_unit == 1 ? byteEnds.find(from, to) : findLineEnd(bytes, from, to);
    };
    while (out.size() < limit) {
        const qsizetype at = m_position - base;
        const qsizetype rowLimit = m_rowStart + maxRowUnits * m_unit - base;
        // The unit at the limit is searched too: a line of exactly the longest length ends there.
        const qsizetype searchEnd = std::min<qsizetype>(whole, rowLimit + m_unit);
        const qsizetype found = at < searchEnd ? findEnd(at, searchEnd) : -1;
        if (found >= 0) {
            if (!endLine(bytes, found, base, out, atEnd)) {
                m_position = base + found;
                return;
            }
            continue;
        }
        if (searchEnd < rowLimit + m_unit) {
            m_position = base + whole;
            if (atEnd) {
                const qint64 end = base + bytes.size();
                if (end > m_rowStart)
                    endRow(end, end, out);
                m_position = end;
            }
            return;
        }
        const qsizetype split = splitAfterCharacter(bytes, rowLimit, atEnd);
        if (split < 0) {
            m_position = base + rowLimit;
            return;
        }
        if (split + m_unit <= whole && split > rowLimit && isLineEnd(unitAt(bytes, split))) {
            if (!endLine(bytes, split, base, out, atEnd)) {
                m_position = base + split;
                return;
            }
            continue;
        }
        endRow(base + split, base + split, out);
    }
}

} // namespace forms
