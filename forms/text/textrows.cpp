// SPDX-License-Identifier: MIT
#include "text/textrows.h"

#include <algorithm>

namespace forms {

TextRows::TextRows(QString text)
    : m_text(std::move(text))
{
    // Rows are found once, when the text is given.
    index();
}

void TextRows::index()
{
    const char16_t* chars = QStringView(m_text).utf16();
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    bool hasTabs = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        // Tab, LF and CR all lie at or below CR, so every character above it is skipped at once.
        if (c > u'\r')
            continue;
        if (c == u'\t') {
            hasTabs = true;
        } else if (c == u'\n' || c == u'\r') {
            addLine(start, i, hasTabs);
            // CR LF is one line end; the next row starts after the LF.
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            start = i + 1;
            hasTabs = false;
        }
    }
    // Text after the last line end is a last line, while a text ending in a line end adds no empty
    // row, and an empty text has no rows.
    if (start < size)
        addLine(start, size, hasTabs);
}

void TextRows::addLine(qsizetype start, qsizetype end, bool hasTabs)
{
    // A 10000-character line becomes rows of 4096, 4096 and 1808, unless a split moves back for a
    // surrogate.
    while (end - start > maxRowLength) {
        qsizetype split = start + maxRowLength;
        // A surrogate pair stays in one row.
        if (QChar::isLowSurrogate(m_text.at(split).unicode()))
            --split;
        addRow(start, split, hasTabs);
        start = split;
    }
    addRow(start, end, hasTabs);
}

void TextRows::addRow(qsizetype start, qsizetype end, bool hasTabs)
{
    m_starts.push_back(start);
    // A row without tabs takes one column per character, with no scan needed.
    const qsizetype columns = hasTabs ? rowColumns(QStringView(m_text).sliced(start, end - start)) : end - start;
    m_widest = std::max(m_widest, columns);
}

QStringView TextRows::row(qsizetype index) const
{
    const qsizetype start = rowStart(index);
    const qsizetype next = index + 1 < rowCount() ? rowStart(index + 1) : m_text.size();
    qsizetype end = next;
    // A row's range reaches the next row's start and so holds its line end; stripping LF and then
    // CR removes CR LF, LF or CR.
    if (end > start && m_text.at(end - 1) == u'\n')
        --end;
    if (end > start && m_text.at(end - 1) == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

QString TextRows::plainText() const
{
    // Text without CR is already all LF and is returned as it is.
    if (!m_text.contains(u'\r'))
        return m_text;
    QString text = m_text;
    // CR LF is replaced first; replacing CR first would turn each CR LF into two LFs.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

qsizetype rowColumns(QStringView row)
{
    qsizetype columns = 0;
    for (const QChar c : row)
        columns = c == u'\t' ? (columns / TextRows::tabWidth + 1) * TextRows::tabWidth : columns + 1;
    return columns;
}

} // namespace forms
