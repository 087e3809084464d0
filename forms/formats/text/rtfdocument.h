// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

class QObject;
class QTextDocument;
class QTextCharFormat;

namespace forms {

/** How RTF text is drawn, as the document set it. */
struct RtfCharFormat {
    enum class Position { Normal, Superscript, Subscript };

    /** The font family; empty for the view's own font. */
    QString family;
    /** The kind of font to use when the family is not installed. */
    QFont::StyleHint styleHint = QFont::AnyStyle;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Position position = Position::Normal;
    /** Invalid for the automatic colour. */
    QColor foreground;
    /** Invalid for none. */
    QColor background;

    bool operator==(const RtfCharFormat&) const = default;
};

/** How the lines of a paragraph sit between its margins. */
enum class RtfAlignment { Left, Center, Right, Justify };

/** A tab stop: where text after a tab starts, ends, is centred or has its decimal point. */
struct RtfTabStop {
    enum class Kind { Left, Center, Right, Decimal };

    /** From the left margin, in twips. */
    int position = 0;
    Kind kind = Kind::Left;

    bool operator==(const RtfTabStop&) const = default;
};

/** How a paragraph is set, as the document set it; lengths in twips (1/1440 inch). */
struct RtfParagraphFormat {
    RtfAlignment alignment = RtfAlignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    /** The first line's indent from the left indent; negative for a hanging first line. */
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    /** Its own tab stops, by position; the rest fall every so often. */
    std::vector<RtfTabStop> tabs;

    bool operator==(const RtfParagraphFormat&) const = default;
};

/** Where a run of paragraphs of one format starts (a paragraph's first position), and their format's index. */
struct RtfParagraphRun {
    qsizetype start = 0;
    int format = 0;
};

/** The alignment flag that sets text as alignment does. */
Qt::Alignment textAlignment(RtfAlignment alignment);

/** A length in twips as pixels at dpi dots per inch. */
qreal twipsToPixels(int twips, qreal dpi);

/** Where a paragraph's lines go, in whole pixels from the margins; no line starts left of the left margin. */
struct RtfParagraphPixels {
    qreal left = 0; ///< of every line but the first
    qreal firstLeft = 0;
    qreal right = 0;
    qreal above = 0;
    qreal below = 0;
};

/** A paragraph format's indents and spaces at dpi dots per inch. */
RtfParagraphPixels paragraphPixels(const RtfParagraphFormat& format, qreal dpi);

/** The text format that draws text in an RTF format. */
QTextCharFormat textCharFormat(const RtfCharFormat& format);

/** Where a run of text in one format starts, and its format. */
struct RtfRun {
    qsizetype start = 0;
    int format = 0;
};

/**
 * The text an RTF document holds and its character formatting: paragraphs
 * end with LF, line breaks are U+2028, the cells of a table row are
 * separated by tabs.
 */
struct RtfDocument {
    QString text;
    /** In the order of the text; each run lasts to the next one's start. */
    std::vector<RtfRun> runs;
    std::vector<RtfCharFormat> formats;
    /** In the order of the text; each lasts to the next one's start; paragraphs before the first have the default. */
    std::vector<RtfParagraphRun> paragraphs;
    /** The formats of the paragraph runs, each once however many paragraphs share it. */
    std::vector<RtfParagraphFormat> paragraphFormats;
    /** True when the document holds more than the reader was allowed to keep, and only that part. */
    bool overBudget = false;
    /** The bytes the document and the view's index of its paragraphs hold, as the reader counted them. */
    qsizetype heldBytes = 0;

    /** The format of the paragraph that holds position. */
    const RtfParagraphFormat& paragraphFormatAt(qsizetype position) const;
    /** The text with line breaks as LF. */
    QString plainText() const;
    /** A text document holding the text and its formatting, lengths at dpi dots per inch. */
    QTextDocument* toTextDocument(QObject* parent, qreal dpi = 96) const;
};

} // namespace forms
