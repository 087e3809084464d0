// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>
#include <QStringView>

namespace forms {

/**
 * A text cut into the rows a plain-text view shows: one per line, whatever
 * ends it (CR LF, LF or CR), and a line longer than maxRowLength split
 * into rows of that length, so that no row costs much to draw.
 * @note Only where the rows start is kept; the text is not copied or laid out.
 */
class TextRows {
public:
    static constexpr qsizetype maxRowLength = 4096;
    /** The columns between tab stops. */
    static constexpr qsizetype tabWidth = 8;

    TextRows() = default;
    explicit TextRows(QString text);

    const QString& text() const { return m_text; }
    /** The text with every line end made LF. */
    QString plainText() const;

    /** The number of rows: a line end after the last line adds no empty row. */
    qsizetype rowCount() const { return static_cast<qsizetype>(m_starts.size()); }
    /** The characters of a row, without its line end. */
    QStringView row(qsizetype index) const;
    /** Where a row starts in the text. */
    qsizetype rowStart(qsizetype index) const { return m_starts[static_cast<size_t>(index)]; }
    /** The columns of the widest row, tabs taken to their stops. */
    qsizetype widestRow() const { return m_widest; }

private:
    void index();
    void addLine(qsizetype start, qsizetype end, bool hasTabs);
    void addRow(qsizetype start, qsizetype end, bool hasTabs);

    QString m_text;
    std::vector<qsizetype> m_starts;
    qsizetype m_widest = 0;
};

/** The columns a row takes with tabs taken to their stops. */
qsizetype rowColumns(QStringView row);

} // namespace forms
