// SPDX-License-Identifier: MIT
#include "text/rtfdocument.h"

#include <algorithm>
#include <cmath>

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace forms {

namespace {

// Superscript and subscript map to Qt's own vertical alignments; Normal and anything else fall
// through to AlignNormal.
QTextCharFormat::VerticalAlignment verticalAlignment(RtfCharFormat::Position position)
{
    switch (position) {
    case RtfCharFormat::Position::Superscript:
        return QTextCharFormat::AlignSuperScript;
    case RtfCharFormat::Position::Subscript:
        return QTextCharFormat::AlignSubScript;
    case RtfCharFormat::Position::Normal:
        break;
    }
    return QTextCharFormat::AlignNormal;
}

} // namespace

// Builds the Qt format property by property; a format with an empty family leaves the font family
// unset, so the view's font shows through.
QTextCharFormat textCharFormat(const RtfCharFormat& format)
{
    QTextCharFormat result;
    if (!format.family.isEmpty()) {
        result.setFontFamilies({ format.family });
        // Set even when any style will do, or the view's own font lends its hint to a missing family.
        result.setFontStyleHint(format.styleHint);
    }
    // RTF sizes are in half points: the default 24 becomes 12.0 points.
    result.setFontPointSize(format.halfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontStrikeOut(format.strikeOut);
    result.setVerticalAlignment(verticalAlignment(format.position));
    // An invalid colour means automatic (foreground) or none (background), so it is left unset and
    // the view's own colours apply.
    if (format.foreground.isValid())
        result.setForeground(format.foreground);
    if (format.background.isValid())
        result.setBackground(format.background);
    return result;
}

Qt::Alignment textAlignment(RtfAlignment alignment)
{
    switch (alignment) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// There are 1440 twips to the inch: 720 twips at 96 dpi is 720 × 96 / 1440 = 48 pixels.
qreal twipsToPixels(int twips, qreal dpi)
{
    // Whole pixels, so that text set off by them stays crisp.
    return std::round(twips * dpi / 1440);
}

RtfParagraphPixels paragraphPixels(const RtfParagraphFormat& format, qreal dpi)
{
    RtfParagraphPixels pixels;
    pixels.left = twipsToPixels(std::max(0, format.leftIndent), dpi);
    // The first-line indent is relative to the left indent and may be negative. With left 720 and
    // first-line −1440 twips at 96 dpi, the first line's edge is 48 − 96 = −48 pixels, which is
    // clamped to 0.
    pixels.firstLeft = std::max<qreal>(0, pixels.left + twipsToPixels(format.firstLineIndent, dpi));
    pixels.right = twipsToPixels(std::max(0, format.rightIndent), dpi);
    pixels.above = twipsToPixels(std::max(0, format.spaceBefore), dpi);
    pixels.below = twipsToPixels(std::max(0, format.spaceAfter), dpi);
    return pixels;
}

// Requires paragraphs sorted by start. upper_bound finds the first run starting after position, so
// the run before it holds position. A position before every run gets the default format.
const RtfParagraphFormat& RtfDocument::paragraphFormatAt(qsizetype position) const
{
    static const RtfParagraphFormat plain;
    const auto after = std::upper_bound(paragraphs.begin(), paragraphs.end(), position,
        [](qsizetype at, const RtfParagraphRun& run) { return at < run.start; });
    return after == paragraphs.begin() ? plain : paragraphFormats[static_cast<size_t>((after - 1)->format)];
}

QString RtfDocument::plainText() const
{
    QString plain = text;
    plain.replace(QChar::LineSeparator, u'\n');
    return plain;
}

// Undo is off, so building the document keeps no history. The char formats are converted once and
// indexed by each run's format number.
QTextDocument* RtfDocument::toTextDocument(QObject* parent, qreal dpi) const
{
    auto* document = new QTextDocument(parent);
    document->setUndoRedoEnabled(false);
    std::vector<QTextCharFormat> charFormats;
    charFormats.reserve(formats.size());
    for (const RtfCharFormat& format : formats)
        charFormats.push_back(textCharFormat(format));

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (size_t i = 0; i < runs.size(); ++i) {
        const qsizetype start = runs[i].start;
        // Each run ends where the next starts, and the last run ends at the end of the text.
        // Inserted LFs become block breaks, so each paragraph becomes one block.
        const qsizetype end = i + 1 < runs.size() ? runs[i + 1].start : text.size();
        cursor.insertText(text.sliced(start, end - start), charFormats[static_cast<size_t>(runs[i].format)]);
    }
    // The space after one paragraph and before the next add up; a text document would take the larger.
    qreal belowPrevious = 0;
    // Blocks are matched to paragraph formats by their position, which lines up with the positions
    // in text.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const RtfParagraphFormat& paragraph = paragraphFormatAt(block.position());
        const RtfParagraphPixels pixels = paragraphPixels(paragraph, dpi);
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(textAlignment(paragraph.alignment));
        format.setLeftMargin(pixels.left);
        format.setRightMargin(pixels.right);
        format.setTextIndent(pixels.firstLeft - pixels.left);
        // The previous block's space after is added to this block's space above. 16 pixels after
        // and 8 before give a top margin of 24.
        format.setTopMargin(pixels.above + belowPrevious);
        belowPrevious = pixels.below;
        // Bottom margins stay 0 so that space is not counted twice. Only the last block keeps its
        // own space below.
        format.setBottomMargin(block.next().isValid() ? 0 : belowPrevious);
        QTextCursor(block).setBlockFormat(format);
    }
    cursor.endEditBlock();
    return document;
}

} // namespace forms
