// SPDX-License-Identifier: MIT
#include "text/rtfdocument.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace forms {

namespace {

// Positions other than Superscript and Subscript, Normal included, fall out of the switch to
// AlignNormal.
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

// Builds a Qt character format: the size is half the half-points (24 gives 12.0 points), the
// weight is only Bold or Normal, and a colour that is not valid is left unset so the document's
// default shows.
QTextCharFormat textCharFormat(const RtfCharFormat& format)
{
    QTextCharFormat result;
    // An empty family leaves the family and its style hint unset, so the document's default font
    // applies.
    if (!format.family.isEmpty()) {
        result.setFontFamilies({ format.family });
        // Set even when any style will do, or the view's own font lends its hint to a missing family.
        result.setFontStyleHint(format.styleHint);
    }
    result.setFontPointSize(format.halfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontStrikeOut(format.strikeOut);
    result.setVerticalAlignment(verticalAlignment(format.position));
    if (format.foreground.isValid())
        result.setForeground(format.foreground);
    if (format.background.isValid())
        result.setBackground(format.background);
    return result;
}

QString RtfDocument::plainText() const
{
    QString plain = text;
    // Each LineSeparator in the text becomes an LF.
    plain.replace(QChar::LineSeparator, u'\n');
    return plain;
}

QTextDocument* RtfDocument::toTextDocument(QObject* parent) const
{
    // The parent, when given, owns the document through Qt's object tree.
    auto* document = new QTextDocument(parent);
    // The inserts below are then kept out of any undo history.
    document->setUndoRedoEnabled(false);
    std::vector<QTextCharFormat> charFormats;
    // Each format is converted once, and runs pick theirs by index.
    charFormats.reserve(formats.size());
    for (const RtfCharFormat& format : formats)
        charFormats.push_back(textCharFormat(format));

    QTextCursor cursor(document);
    // The edit block makes all the inserts one edit of the document.
    cursor.beginEditBlock();
    for (size_t i = 0; i < runs.size(); ++i) {
        const qsizetype start = runs[i].start;
        // A run reaches to the next run's start, and the last run to the text's end: runs at 0 and
        // 5 in a 12-character text give slices 0–5 and 5–12.
        const qsizetype end = i + 1 < runs.size() ? runs[i + 1].start : text.size();
        cursor.insertText(text.sliced(start, end - start), charFormats[static_cast<size_t>(runs[i].format)]);
    }
    cursor.endEditBlock();
    return document;
}

} // namespace forms
