// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "corpora.h"
#include "qtprinters.h"
#include "text/rtfreader.h"

using namespace forms;

namespace {

struct TextRow {
    const char* name;
    QByteArray rtf;
    const char* text; ///< UTF-8; paragraphs and line breaks as LF
};

// Each row reads a whole RTF source and compares plainText() with the UTF-8 text. Rows of broken
// input, such as open groups, text after the outer group, or a cut in a control word or hex
// escape, expect the text before the break and never an error. Where a multi-byte character is cut
// short, the expected text holds U+FFFD in its place.
const TextRow kTextRows[] = {
    { "paragraphs", "{\\rtf1\\ansi Hello\\par World\\par}", "Hello\nWorld" },
    { "empty paragraphs between, none after the last mark", "{\\rtf1 a\\par\\par b\\par\\par}", "a\n\nb" },
    { "a backslash before a line end is a paragraph mark", "{\\rtf1 a\\\nb}", "a\nb" },
    { "line ends in the source are no text", "{\\rtf1 a\r\nb\nc}", "abc" },
    { "line break and tab", "{\\rtf1 a\\line b\\tab c}", "a\nb\tc" },
    { "the space after a control word delimits it", "{\\rtf1 \\b bold\\b0  next}", "bold next" },
    { "code page 1252 by default", "{\\rtf1\\ansi \\'e8\\'e1}", "èá" },
    { "code page 1250", "{\\rtf1\\ansi\\ansicpg1250 \\'e8\\'9d\\'ec\\'e1}", "čťěá" },
    { "a font's charset before the document's code page",
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 Arial;}{\\f1\\fcharset0 Arial;}}"
        "\\f0 \\'e8{\\f1 \\'e8}}",
        "čè" },
    { "charset 0 means the document's own code page",
        "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'e8}", "č" },
    { "the default font's charset", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset204 Arial;}}\\'c4\\'e0}", "Да" },
    { "two-byte code page, escaped or with a raw trail byte", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83I}", "あオ" },
    { "two-byte code page: a character's bytes across groups and a line end, a half-width kana alone",
        "{\\rtf1\\ansi\\ansicpg932 {\\'82}{\\'a2}\\'82\r\n\\'a4\\'b1}", "いうｱ" },
    { "UTF-8 escaped, raw, and split between them", "{\\rtf1\\ansicpg65001 \\'c4\\'8d\xc5\xa1\xc5\\'be}", "čšž" },
    { "UTF-8 of four bytes across groups", "{\\rtf1\\ansicpg65001 {\\'f0\\'9f}{\\'98\\'80}}", "😀" },
    { "a UTF-8 character cut short by a paragraph, a character or the end",
        "{\\rtf1\\ansicpg65001 \\'c4\\par\\'e2\\'82\\u269?\\'c5}",
        "\xEF\xBF\xBD\n\xEF\xBF\xBD\xEF\xBF\xBD\xC4\x8D\xEF\xBF\xBD" },
    { "a font's UTF-8 code page, its character cut short by another font",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 A;}{\\f1 B;}}\\f0 \\'c4\\f1 \\'e8}", "\xEF\xBF\xBD\xC3\xA8" },
    { "\\u with its fallback skipped", "{\\rtf1 \\u269?\\u357?x}", "čťx" },
    { "\\uc2 skips two fallback characters", "{\\rtf1\\uc2 \\u269\\'63\\'68x}", "čx" },
    { "\\uc0 has no fallback", "{\\rtf1\\uc0 \\u269 x}", "čx" },
    { "\\uc holds to the end of its group", "{\\rtf1 {\\uc0 \\u269 }\\u357?}", "čť" },
    { "negative \\u and a surrogate pair", "{\\rtf1 \\u-10179?\\u-9047?!}", "💩!" },
    { "a lone surrogate becomes U+FFFD", "{\\rtf1 a\\u-10240?b}",
        "a\xEF\xBF\xBD"
        "b" },
    { "the Unicode twin of \\upr text", "{\\rtf1 [{\\upr{G}{\\*\\ud{\\uc0 \\u915 }}}]}", "[Γ]" },
    { "a table row as tab-separated cells",
        "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row \\pard after\\par}", "A\tB\nafter" },
    { "empty cells keep their separators", "{\\rtf1 \\trowd\\intbl\\cell x\\cell\\cell\\row}", "\tx\t" },
    { "a picture is skipped", "{\\rtf1 before{\\pict\\pngblip 89504e470d0a1a0a}after}", "beforeafter" },
    { "binary picture data may hold braces", "{\\rtf1 a{\\pict\\bin3 }{}}b}", "ab" },
    { "an unknown \\* destination is skipped", "{\\rtf1 a{\\*\\unknown hidden {\\b x}}b}", "ab" },
    { "an unknown word is ignored", "{\\rtf1 a\\unknownword b}", "ab" },
    { "\\* inside a group only ignores the word after it", "{\\rtf1 {\\b\\*\\cs7 text}}", "text" },
    { "hidden text", "{\\rtf1 a{\\v secret}b\\v c\\v0 d}", "abd" },
    { "a field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link" },
    { "metadata, styles and footnotes are skipped",
        "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s1 Normal;}}a{\\footnote note}b}", "ab" },
    { "headers are text", "{\\rtf1 {\\header H\\par}body}", "H\nbody" },
    { "escaped symbols", "{\\rtf1 \\{a\\}\\\\b\\~c\\-d\\_e}",
        "{a}\\b\xC2\xA0"
        "cd\xE2\x80\x91"
        "e" },
    { "named characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}", "—–•‘’“”" },
    { "groups left open at the end", "{\\rtf1 {\\b bold {\\i more", "bold more" },
    { "junk after the outer group", "{\\rtf1 a}} junk {b}", "a" },
    { "a stray closing brace ends the document", "{\\rtf1 a}b}", "a" },
    { "truncated in a control word", "{\\rtf1 ab\\pa", "ab" },
    { "truncated in a hex escape", "{\\rtf1 a\\'e", "a" },
    { "a font table that is never closed", "{\\rtf1{\\fonttbl{\\f0 Arial;}\\pard body\\par}}", "body" },
    { "an empty document", "{\\rtf1}", "" },
    { "a Symbol bullet", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\f1 \\'b7}\\tab x}", "\u2022\tx" },
    { "a Wingdings bullet by its private character", "{\\rtf1{\\fonttbl{\\f1 Wingdings;}}{\\f1 \\u-3929?}}", "\u25AA" },
    { "a symbol font's letters that are no bullet stay", "{\\rtf1{\\fonttbl{\\f1 Wingdings;}}{\\f1 a\\u-4000?}}",
        "a\uF060" },
    { "another font's middle dot stays", "{\\rtf1 \\'b7}", "\u00B7" },
};

TEST(RtfReader, ReadsTheTextOfSmallDocuments)
{
    for (const TextRow& row : kTextRows) {
        SCOPED_TRACE(row.name);
        // The expected text is decoded from UTF-8, so rows outside ASCII compare as Unicode.
        EXPECT_EQ(readRtf(row.rtf).plainText(), QString::fromUtf8(row.text));
    }
}

TEST(RtfReader, KeepsLineBreaksApartFromParagraphs)
{
    // The document's text stores \line as U+2028 and \par as LF, while plainText() turns both into
    // LF. The text document then has two blocks, so a line break stays inside its block.
    const RtfDocument document = readRtf("{\\rtf1 a\\line b\\par c}");
    EXPECT_EQ(document.text, QString::fromUtf16(u"a\u2028b\nc"));
    std::unique_ptr<QTextDocument> shown(document.toTextDocument(nullptr));
    EXPECT_EQ(shown->blockCount(), 2);
}

/** The alignment of each paragraph of the document, in order. */
std::vector<RtfAlignment> paragraphAlignments(const RtfDocument& document)
{
    // Splits the text at LF only, so line breaks stay inside their paragraph, and asks for the
    // format at each paragraph's first offset. start advances by the paragraph's length plus one
    // for the LF. For "a\n\nb" the offsets are 0, 2 and 3.
    std::vector<RtfAlignment> alignments;
    qsizetype start = 0;
    for (const QString& paragraph : document.text.split(u'\n')) {
        alignments.push_back(document.paragraphFormatAt(start).alignment);
        start += paragraph.size() + 1;
    }
    return alignments;
}

TEST(RtfReader, ReadsParagraphAlignment)
{
    using enum RtfAlignment;
    struct Row {
        const char* name;
        QByteArray rtf;
        std::vector<RtfAlignment> alignments;
    };
    // Rows give one alignment per LF-separated paragraph, including empty paragraphs and a last
    // paragraph that has no mark.
    const Row rows[] = {
        { "left without a word for it", "{\\rtf1 a\\par b}", { Left, Left } },
        { "lasts until \\pard", "{\\rtf1 \\qc a\\par b\\par\\pard c\\par}", { Center, Center, Left } },
        { "each word", "{\\rtf1 \\qr a\\par\\qj b\\par\\qd c\\par\\ql d}", { Right, Justify, Justify, Left } },
        { "ends with its group", "{\\rtf1 {\\qr a\\par}b\\par}", { Right, Left } },
        { "\\plain keeps it", "{\\rtf1 \\qc\\plain a\\par}", { Center } },
        { "the one in force at the mark", "{\\rtf1 a\\qc\\par b}", { Center, Center } },
        { "a last paragraph without a mark", "{\\rtf1 a\\par\\qr b}", { Left, Right } },
        { "empty paragraphs between", "{\\rtf1 \\qc a\\par\\par\\pard b\\par}", { Center, Center, Left } },
        { "a table row reads from the left", "{\\rtf1 \\qc\\intbl x\\cell y\\cell\\row after\\par}", { Left, Center } },
        { "inside a skipped destination it is no paragraph's", "{\\rtf1 {\\*\\unknown \\qc hidden\\par}a\\par}",
            { Left } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RtfDocument document = readRtf(row.rtf);
        EXPECT_EQ(paragraphAlignments(document), row.alignments);
        // The text document sets the same alignment on each of its blocks.
        std::unique_ptr<QTextDocument> shown(document.toTextDocument(nullptr));
        std::vector<Qt::Alignment> blocks;
        for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
            blocks.push_back(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        std::vector<Qt::Alignment> expected;
        for (const RtfAlignment alignment : row.alignments)
            expected.push_back(textAlignment(alignment));
        EXPECT_EQ(blocks, expected);
    }
}

TEST(RtfReader, KeepsAtMostSixtyFourTabStopsAParagraph)
{
    QByteArray rtf = "{\\rtf1 ";
    // Stops at 10, 20 and so on up to 10,000 twips. Only the first 64 remain, from 10 to 640, so
    // it is the stops past the cap that are dropped.
    for (int stop = 1; stop <= 1000; ++stop)
        rtf += "\\tx" + QByteArray::number(stop * 10);
    // The space ends the last control word and x gives the paragraph a character at offset 0.
    const RtfDocument document = readRtf(rtf + " x}");
    const std::vector<RtfTabStop>& tabs = document.paragraphFormatAt(0).tabs;
    ASSERT_EQ(tabs.size(), 64U);
    EXPECT_EQ(tabs.front().position, 10);
    EXPECT_EQ(tabs.back().position, 640);
}

TEST(RtfReader, ReadsParagraphIndentsAndSpacing)
{
    struct Row {
        const char* name;
        QByteArray rtf;
        RtfParagraphFormat format; ///< of the paragraph "x"
    };
    // The fields follow the first row's order: alignment, left, right and first-line indents,
    // space before, space after, tab stops; {} is the default format. Values beyond the cap become
    // 31680 twips, or -31680 for the first line. Tab stops come back sorted by position.
    const Row rows[] = {
        { "indents and spacing", "{\\rtf1 \\li720\\ri360\\fi-360\\sb240\\sa120 x\\par}",
            { RtfAlignment::Left, 720, 360, -360, 240, 120, {} } },
        { "the words for either direction", "{\\rtf1 \\lin100\\rin200 x}",
            { RtfAlignment::Left, 100, 200, 0, 0, 0, {} } },
        { "\\pard sets all back", "{\\rtf1 \\qc\\li720\\sa120 a\\par\\pard x\\par}", {} },
        { "\\plain keeps them", "{\\rtf1 \\qr\\li720\\plain x\\par}", { RtfAlignment::Right, 720, 0, 0, 0, 0, {} } },
        { "they end with their group", "{\\rtf1 {\\li720 a\\par}x\\par}", {} },
        { "beyond a page's width, a page's width", "{\\rtf1 \\li99999999\\fi-99999999\\sa99999999 x}",
            { RtfAlignment::Left, 31680, 0, -31680, 0, 31680, {} } },
        { "no space is negative", "{\\rtf1 \\sb-100\\sa-100 x}", {} },
        { "tab stops by position, each of its kind", "{\\rtf1 \\tx720\\tqr\\tx2880\\tqc\\tx1440\\tqdec\\tx4320 x\\par}",
            { RtfAlignment::Left, 0, 0, 0, 0, 0,
                { { 720, RtfTabStop::Kind::Left }, { 1440, RtfTabStop::Kind::Center },
                    { 2880, RtfTabStop::Kind::Right }, { 4320, RtfTabStop::Kind::Decimal } } } },
        { "a stop at the same place replaces the one there", "{\\rtf1 \\tx720\\tqr\\tx720 x}",
            { RtfAlignment::Left, 0, 0, 0, 0, 0, { { 720, RtfTabStop::Kind::Right } } } },
        { "\\pard drops the stops", "{\\rtf1 \\tx720 a\\par\\pard x}", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RtfDocument document = readRtf(row.rtf);
        // x marks the paragraph under test; earlier paragraphs only set up or reset its format.
        const qsizetype at = document.text.indexOf(u'x');
        ASSERT_GE(at, 0);
        EXPECT_TRUE(document.paragraphFormatAt(at) == row.format);
    }
}

/** The format of the run that holds the first occurrence of word. */
const RtfCharFormat& formatOf(const RtfDocument& document, const QString& word)
{
    // Walks forward while the next run starts at or before the word's offset, so it stops at the
    // last run starting at or before it; runs must be in order of start. With runs from 0, 6 and
    // 10 and the word at 7, the run from 6 is chosen. A word that is not found gives -1 and so the
    // first run.
    const qsizetype at = document.text.indexOf(word);
    EXPECT_GE(at, 0) << word.toStdString();
    size_t run = 0;
    while (run + 1 < document.runs.size() && document.runs[run + 1].start <= at)
        ++run;
    return document.formats[static_cast<size_t>(document.runs[run].format)];
}

// The default font is serif at \fs20, each word carries one property, and \plain before the last
// word resets its character formatting.
const QByteArray kFormatted
    = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fmodern Courier New;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\fs20 "
      "plain {\\b bold} {\\i italic} {\\ul under} {\\strike struck} {\\cf1 red} "
      "{\\highlight2 marked} {\\f1\\fs32 mono} {\\super up}{\\b\\i both}\\plain after}";

TEST(RtfReader, ReadsCharacterFormatting)
{
    const RtfDocument document = readRtf(kFormatted);
    ASSERT_EQ(document.plainText(), QStringLiteral("plain bold italic under struck red marked mono upbothafter"));

    const RtfCharFormat& plain = formatOf(document, QStringLiteral("plain"));
    EXPECT_EQ(plain.family, QStringLiteral("Times New Roman"));
    EXPECT_EQ(plain.styleHint, QFont::Serif);
    EXPECT_EQ(plain.halfPoints, 20);
    EXPECT_FALSE(plain.bold || plain.italic || plain.underline || plain.strikeOut);
    EXPECT_FALSE(plain.foreground.isValid());
    EXPECT_FALSE(plain.background.isValid());

    EXPECT_TRUE(formatOf(document, QStringLiteral("bold")).bold);
    EXPECT_FALSE(formatOf(document, QStringLiteral("bold")).italic);
    EXPECT_TRUE(formatOf(document, QStringLiteral("italic")).italic);
    EXPECT_FALSE(formatOf(document, QStringLiteral("italic")).bold);
    EXPECT_TRUE(formatOf(document, QStringLiteral("under")).underline);
    EXPECT_TRUE(formatOf(document, QStringLiteral("struck")).strikeOut);
    EXPECT_EQ(formatOf(document, QStringLiteral("red")).foreground, QColor(255, 0, 0));
    EXPECT_EQ(formatOf(document, QStringLiteral("marked")).background, QColor(0, 0, 255));
    EXPECT_EQ(formatOf(document, QStringLiteral("mono")).family, QStringLiteral("Courier New"));
    EXPECT_EQ(formatOf(document, QStringLiteral("mono")).styleHint, QFont::Monospace);
    EXPECT_EQ(formatOf(document, QStringLiteral("mono")).halfPoints, 32);
    EXPECT_EQ(formatOf(document, QStringLiteral("up")).position, RtfCharFormat::Position::Superscript);
    EXPECT_TRUE(formatOf(document, QStringLiteral("both")).bold && formatOf(document, QStringLiteral("both")).italic);

    const RtfCharFormat& after = formatOf(document, QStringLiteral("after"));
    EXPECT_EQ(after.family, QStringLiteral("Times New Roman"));
    // After \plain the size is the default 24 half-points, not the \fs20 set before, while the
    // family of font 0 remains.
    EXPECT_EQ(after.halfPoints, 24);
    EXPECT_FALSE(after.bold || after.italic);
}

TEST(RtfReader, SharesOneFormatAmongRunsThatLookAlike)
{
    // Runs a, b, c, d and ef: f sits in a group that turns bold on and off again, so it looks like
    // e and joins its run. Only the plain and the bold format remain.
    const RtfDocument document = readRtf("{\\rtf1 a{\\b b}c{\\b d}e{\\b\\b0 f}}");
    EXPECT_EQ(document.formats.size(), 2U);
    EXPECT_EQ(document.runs.size(), 5U);
}

QTextCharFormat shownFormat(QTextDocument& document, const QString& word)
{
    // charFormat() gives the format of the character before the cursor's position, here the last
    // letter of the found word.
    QTextCursor cursor = document.find(word);
    EXPECT_FALSE(cursor.isNull()) << word.toStdString();
    return cursor.charFormat();
}

TEST(RtfReader, TheTextDocumentShowsTheFormatting)
{
    std::unique_ptr<QTextDocument> document(readRtf(kFormatted).toTextDocument(nullptr));
    EXPECT_EQ(shownFormat(*document, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_EQ(shownFormat(*document, QStringLiteral("plain")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(shownFormat(*document, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(shownFormat(*document, QStringLiteral("under")).fontUnderline());
    EXPECT_TRUE(shownFormat(*document, QStringLiteral("struck")).fontStrikeOut());
    EXPECT_EQ(shownFormat(*document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(shownFormat(*document, QStringLiteral("marked")).background().color(), QColor(0, 0, 255));
    const QTextCharFormat mono = shownFormat(*document, QStringLiteral("mono"));
    EXPECT_EQ(mono.fontFamilies().toStringList(), QStringList { QStringLiteral("Courier New") });
    // 32 half-points become 16 points.
    EXPECT_DOUBLE_EQ(mono.fontPointSize(), 16.0);
    EXPECT_EQ(mono.fontStyleHint(), QFont::Monospace);
    EXPECT_EQ(shownFormat(*document, QStringLiteral("plain")).fontStyleHint(), QFont::Serif);
    EXPECT_EQ(shownFormat(*document, QStringLiteral("up")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RtfReader, DeepNestingAndLongInputStayBounded)
{
    // Nesting 100,000 groups deep, closed and left open, must still read the text; the open case
    // keeps the bold set inside the nesting.
    constexpr int kDepth = 100000;
    QByteArray closed = "{\\rtf1 ";
    closed.append(QByteArray(kDepth, '{')).append("deep").append(QByteArray(kDepth, '}')).append(" end}");
    EXPECT_EQ(readRtf(closed).plainText(), QStringLiteral("deep end"));

    QByteArray open = "{\\rtf1 ";
    open.append(QByteArray(kDepth, '{')).append("\\b unclosed");
    const RtfDocument unclosed = readRtf(open);
    EXPECT_EQ(unclosed.plainText(), QStringLiteral("unclosed"));
    EXPECT_TRUE(unclosed.formats.at(0).bold);

    QByteArray escapes = "{\\rtf1 ";
    for (int i = 0; i < kDepth; ++i)
        escapes.append("\\u269?\\'e1{\\*\\x}");
    EXPECT_EQ(readRtf(escapes).text.size(), 2 * kDepth);
}

/** A document made as it is read: a head, pieces numbered from 0, a tail; never held whole. */
struct Shape {
    const char* name;
    QByteArray head;
    // Builds the piece of an index from 0 to pieces - 1. size() and source() both call it, so a
    // piece may be built more than once.
    std::function<QByteArray(qsizetype)> piece;
    qsizetype pieces = 0;
    QByteArray tail;
    /** The text it reads as, LF between paragraphs. */
    QString text;
    /** The most the document it makes may hold on the heap. */
    qsizetype figure = 0;

    // Builds every piece again to add up their sizes; it serves only the failure messages.
    qint64 size() const
    {
        qint64 size = head.size() + tail.size();
        for (qsizetype i = 0; i < pieces; ++i)
            size += piece(i).size();
        return size;
    }
    // Returns a callback that fills buffer with up to size bytes and returns how many it wrote.
    // next is -1 while the head is held, 0 to pieces - 1 for the pieces, and pieces for the tail.
    // It returns fewer than size bytes only at the end.
    RtfSource source() const
    {
        auto next = std::make_shared<qsizetype>(-1);
        auto held = std::make_shared<QByteArray>(head);
        auto at = std::make_shared<qsizetype>(0);
        // The callback captures this, so the Shape must outlive the source. Its state sits in
        // shared pointers, so copies of the callback share one position.
        return [this, next, held, at](char* buffer, qsizetype size) {
            qsizetype done = 0;
            while (done < size) {
                if (*at == held->size()) {
                    // Past the tail nothing is left; the loop ends with a short count, which marks
                    // the end.
                    if (*next > pieces)
                        break;
                    ++*next;
                    *held = *next < pieces ? piece(*next) : *next == pieces ? tail : QByteArray();
                    *at = 0;
                    continue;
                }
                // Copies no more than what is left of the held piece or of the buffer, whichever
                // is less.
                const qsizetype step = std::min(size - done, held->size() - *at);
                std::copy_n(held->constData() + *at, step, buffer + done);
                *at += step;
                done += step;
            }
            return done;
        };
    }
};

QByteArray number(qsizetype value)
{
    return QByteArray::number(value);
}

/** The shapes of documents that once exhausted memory or froze the view, each at a size that shows it. */
std::vector<Shape> shapes()
{
    // Each shape pairs its text with a heap figure that the reading tests hold the document to.
    std::vector<Shape> rows;
    // Sixty-four tab stops set once, then paragraphs of alternating alignment: each used to copy the stops.
    QByteArray stops = "{\\rtf1\\ansi ";
    for (int stop = 1; stop <= 64; ++stop)
        stops += "\\tx" + number(qsizetype { stop } * 100);
    constexpr qsizetype kParagraphPairs = 100000;
    rows.push_back({ "tab stops under alternating alignment", stops,
        [](qsizetype) { return QByteArray("\\qc a\\par\\ql b\\par\n"); }, kParagraphPairs, "}",
        // Four times its 1.9 MB; when each paragraph had its copy of the stops, 110 MB.
        QStringLiteral("a\nb\n").repeated(kParagraphPairs).chopped(1), qsizetype { 8 } << 20 });
    // Ten thousand fonts, a paragraph in each.
    constexpr qsizetype kFonts = 10000;
    QByteArray fontTable = "{\\rtf1\\ansi{\\fonttbl";
    for (qsizetype font = 0; font < kFonts; ++font)
        fontTable += "{\\f" + number(font) + "\\fswiss Font " + number(font) + ";}";
    rows.push_back({ "many fonts", fontTable + "}", [](qsizetype i) { return "\\f" + number(i) + " w\\par\n"; }, kFonts,
        "}", QStringLiteral("w\n").repeated(kFonts).chopped(1), kFonts * 512 });
    // 131 sizes by 25 colours by bold and italic: 13,100 formats, a run of each in one paragraph.
    QByteArray colours = "{\\rtf1\\ansi{\\colortbl;";
    for (int colour = 1; colour <= 25; ++colour)
        colours += "\\red" + number(qsizetype { colour } * 10) + "\\green0\\blue0;";
    constexpr qsizetype kCombinations = 13100;
    rows.push_back({ "many format combinations", colours + "}",
        [](qsizetype i) {
            // i picks its size from i / 100, its colour from i % 100 / 4 (0 to 24), bold from i %
            // 2 and italic from i / 2 % 2. For i = 257 that is \fs20, \cf14, \b1 and \i0.
            return "{\\fs" + number(16 + i / 100 * 2) + "\\cf" + number(i % 100 / 4) + "\\b" + number(i % 2) + "\\i"
                + number(i / 2 % 2) + " x}";
        },
        kCombinations, "}", QStringLiteral("x").repeated(kCombinations), kCombinations * 512 });
    // 32 MiB of formatting words and nothing else to show: it holds next to nothing.
    rows.push_back({ "huge without text", "{\\rtf1\\ansi ",
        [](qsizetype) { return QByteArray("\\b\\i\\ul\\fs30\\qc\\tx720\\b0\\i0\\ulnone\\fs24\\pard\n"); }, 700000,
        "end}", QStringLiteral("end"), qsizetype { 1 } << 20 });
    // UTF-8 written raw, escaped, and split between the two and across groups and line ends.
    constexpr qsizetype kUtf8Lines = 20000;
    rows.push_back({ "UTF-8 and split escapes", "{\\rtf1\\ansi\\ansicpg65001 ",
        [](qsizetype) { return QByteArray("\xc4\x8d\\'c5\\'a1{\xc5}{\\'be}\xe2\r\n\\'82\\'ac\\par\n"); }, kUtf8Lines,
        "}", QStringLiteral("čšž€\n").repeated(kUtf8Lines).chopped(1), qsizetype { 1 } << 20 });
    return rows;
}

/** Bytes of the heap in use. */
qsizetype heapInUse()
{
    // uordblks is the bytes in use in ordinary heap chunks and hblkhd the bytes in mmap'd blocks;
    // their sum covers small and large allocations alike. This relies on glibc's mallinfo2.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qsizetype>(info.uordblks) + static_cast<qsizetype>(info.hblkhd);
}

TEST(RtfReader, EveryShapeHoldsLittleMoreThanItsText)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const qsizetype before = heapInUse();
        const RtfDocument document = readRtf(shape.source());
        // Memory freed while reading does not count, only what the document still holds
        // afterwards.
        const qsizetype held = heapInUse() - before;
        EXPECT_EQ(document.plainText(), shape.text);
        EXPECT_FALSE(document.overBudget);
        // The figure bounds what was measured on the heap and what the document reports about
        // itself.
        EXPECT_LE(held, shape.figure) << "of " << shape.size() << " bytes";
        EXPECT_LE(document.heldBytes, shape.figure);
        // What the document holds is counted, whatever holds it.
        EXPECT_GE(document.heldBytes, held / 2);
        // Formats are kept once however often they recur.
        EXPECT_LE(document.paragraphFormats.size(), 2U);
    }
}

TEST(RtfReader, StopsAtOnceBeyondItsBudget)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const RtfDocument whole = readRtf(shape.source());
        // Half of what the whole read held, so every shape is bound to cross the budget.
        const RtfLimits limits { whole.heldBytes / 2 };
        const RtfDocument cut = readRtf(shape.source(), limits);
        EXPECT_TRUE(cut.overBudget);
        // The cut document keeps a prefix of the whole text, with nothing lost or altered before
        // the cut.
        EXPECT_TRUE(whole.text.startsWith(cut.text));
        // No further than the piece of text that crossed the limit.
        EXPECT_LE(cut.heldBytes, limits.maxBytes + (qsizetype { 512 } << 10)) << "of " << whole.heldBytes;
    }
}

TEST(RtfReader, RecognisesRtfByItsFirstBytes)
{
    // Only the first five bytes count: a leading space fails, and a shorter start fails too.
    EXPECT_TRUE(isRtf("{\\rtf1\\ansi}"));
    EXPECT_TRUE(isRtf("{\\rtf"));
    EXPECT_FALSE(isRtf(" {\\rtf1}"));
    EXPECT_FALSE(isRtf("{\\rt"));
    EXPECT_FALSE(isRtf(""));
}

// --- the public corpus ----------------------------------------------------------------------------

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that does not open fails the check and gives an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

/** The text without any white space: the references lay out paragraphs, cells and lists in their own way. */
QString withoutSpace(const QString& text)
{
    // Also drops U+FFFC, which a text document puts in place of images and other objects.
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
            result.append(c);
    }
    return result;
}

// Parses the expected HTML with a text document and takes its plain text.
QString referenceText(const QString& htmlPath)
{
    QTextDocument reference;
    reference.setHtml(QString::fromUtf8(fileBytes(htmlPath)));
    return reference.toPlainText();
}

struct Deviation {
    const char* file;
    const char* reason;
};

// Files whose reference text differs from this reader's for the stated reason; they are left out
// of the comparison.
const Deviation kDeviations[] = {
    { "rtfjs/sample.rtf", "the reference keeps text marked hidden (\\v)" },
    { "rtfpipe/Issue53.rtf", "the reference draws list markers itself; they are text here" },
    { "rtfpipe/rtf2xml/bullet_list.rtf", "the reference draws list markers itself; they are text here" },
    { "rtfpipe/phprtflite/image_from_strings.rtf", "the reference is the text of another document" },
    { "rtfpipe/phprtflite/paragraphs_fonts.rtf", "the reference holds the date it was made on (\\chdate)" },
    { "rtfpipe/rtf2xml/japanese.rtf", "the reference splits some two-byte characters into stray letters" },
};

// Returns the reason for a file listed among the deviations, or null when the file is compared as
// usual.
const char* deviation(const QString& relative)
{
    for (const Deviation& known : kDeviations) {
        if (relative == QLatin1String(known.file))
            return known.reason;
    }
    return nullptr;
}

TEST(RtfCorpus, TextMatchesTheReferences)
{
    // The whole test skips when the corpus folder is absent.
    if (!QDir(fixtures::corpusFolder("rtf")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("rtf").toStdString();
    int compared = 0;
    QDirIterator files(fixtures::corpusFolder("rtf"), { QStringLiteral("*.expected.html") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString html = files.next();
        // The RTF shares the HTML's name without its .expected.html ending; pairs whose RTF is
        // missing are passed over.
        const QString rtf = html.chopped(QStringLiteral(".expected.html").size()) + QStringLiteral(".rtf");
        const QString relative = QDir(fixtures::corpusFolder("rtf")).relativeFilePath(rtf);
        SCOPED_TRACE(relative.toStdString());
        if (deviation(relative) || !QFile::exists(rtf))
            continue;
        EXPECT_EQ(withoutSpace(readRtf(fileBytes(rtf)).plainText()), withoutSpace(referenceText(html)));
        ++compared;
    }
    // At least one pair must have been compared, so a corpus of only deviations or unmatched files
    // fails.
    EXPECT_GT(compared, 0);
}

struct KnownText {
    const char* file;
    const char* text; ///< UTF-8, found in the document's text
};

// Read from the documents' own bytes: the escapes in the code page or Unicode the document declares.
const KnownText kKnownTexts[] = {
    { "tika/testRTFWindowsCodepage1250.rtf", "zażółć gęślą jaźń\nZAŻÓŁĆ GĘŚLĄ JAŹŃ" },
    { "tika/testRTFWordPadCzechCharacters.rtf", "Článek týdne\nČást svitku s textem Knihy Izajáš" },
    { "tika/testRTF-ms932.rtf", "Hello\nこんにちは\nTest\nテスト" },
    { "tika/testRTFUnicodeGothic.rtf", "𐌲𐌿𐍄𐌹𐍃𐌺" },
    { "tika/testRTFTableCellSeparation.rtf", "a\tb\nc\td" },
    { "tika/testRTFInvalidUnicode.rtf", "Unpaired hi \xEF\xBF\xBD here" },
    { "tika/testRTFIgnoredControlWord.rtf", "The quick brown fox jumps over the lazy dog" },
};

TEST(RtfCorpus, DocumentsInOtherCodePagesAndUnicode)
{
    if (!QDir(fixtures::corpusFolder("rtf")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("rtf").toStdString();
    for (const KnownText& known : kKnownTexts) {
        SCOPED_TRACE(known.file);
        // Unlike in the comparison with references, a listed file that is missing is a failure,
        // not a skip.
        const QString path = fixtures::corpusFolder("rtf") + u'/' + QLatin1String(known.file);
        if (!QFile::exists(path)) {
            ADD_FAILURE() << "the corpus has no such file";
            continue;
        }
        const QString text = readRtf(fileBytes(path)).plainText();
        // On failure the first 300 characters of the text are printed.
        EXPECT_TRUE(text.contains(QString::fromUtf8(known.text))) << text.left(300).toStdString();
    }
}

TEST(RtfCorpus, EveryDocumentReadsWhole)
{
    if (!QDir(fixtures::corpusFolder("rtf")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("rtf").toStdString();
    QDirIterator files(
        fixtures::corpusFolder("rtf"), { QStringLiteral("*.rtf") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = fileBytes(path);
        const RtfDocument document = readRtf(bytes);
        // A high surrogate followed by a low one is stepped over as a pair; any other surrogate
        // fails.
        for (qsizetype i = 0; i < document.text.size(); ++i) {
            const QChar c = document.text.at(i);
            if (c.isHighSurrogate() && i + 1 < document.text.size() && document.text.at(i + 1).isLowSurrogate())
                ++i;
            else
                ASSERT_FALSE(c.isSurrogate()) << "a lone surrogate at " << i;
        }
        // Every run's format index must lie within the format list.
        for (const RtfRun& run : document.runs)
            ASSERT_LT(static_cast<size_t>(run.format), document.formats.size());
        std::unique_ptr<QTextDocument> shown(document.toTextDocument(nullptr));
        // Converting to a text document must lose no text, apart from white space and object
        // characters.
        EXPECT_EQ(withoutSpace(shown->toPlainText()), withoutSpace(document.plainText()));
    }
}

} // namespace
