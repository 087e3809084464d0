// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <limits>

#include <QByteArrayView>

#include "text/rtfdocument.h"

namespace forms {

/** True when bytes begin as an RTF document does, with "{\rtf". */
bool isRtf(QByteArrayView bytes);

/**
 * The most a document read may hold, in bytes of whatever it holds: text,
 * runs, formats, paragraphs and their formats, the font and colour tables,
 * and the view's index of the paragraphs. Reading stops as soon as the
 * document would hold more and marks it overBudget.
 */
struct RtfLimits {
    qsizetype maxBytes = std::numeric_limits<qsizetype>::max();
};

/**
 * Reads an RTF document: paragraphs with their alignment, indents,
 * spacing and tab stops, line breaks and tabs; bold, italic, underline, strike-through,
 * superscript and subscript; fonts from the font
 * table with their sizes; text and highlight colours from the colour table;
 * text and \'xx in the code page in force (the font's charset or \ansicpg),
 * a multi-byte character's bytes joined across escapes and groups; \uN with
 * its \ucN fallback skipped; table rows as cells separated by tabs; hidden
 * text, pictures, field instructions and unknown \* destinations skipped.
 * @note Malformed input gives the text read up to the fault (unbalanced
 * braces, a truncated file) and stops at the end of the outer group. The
 * work is linear in the input and the memory bounded by it, however deep
 * the groups nest. Equal paragraph formats are kept once, as equal
 * character formats are.
 */
RtfDocument readRtf(QByteArrayView bytes, const RtfLimits& limits = {});

/** Reads the next bytes of a document into a buffer of the size given; 0 at its end. */
using RtfSource = std::function<qsizetype(char* buffer, qsizetype size)>;

/** The same, reading the document piece by piece, so that its bytes are never all held at once. */
RtfDocument readRtf(const RtfSource& source, const RtfLimits& limits = {});

} // namespace forms
