// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringEncoder>

#include "corpora.h"
#include "qtprinters.h"
#include "text/rowscanner.h"
#include "text/textdecoding.h"

using namespace forms;

namespace {

// Holds letters beyond ASCII that Windows-1250 can also encode, and both a CR LF and an LF line
// end, so a wrong encoding guess or a mangled line end changes the decoded string; the round trips
// below compare against it.
const QString kSlovak
    = QStringLiteral("Ľúbostná pieseň: ďateľ, čučoriedky, šťastie\r\nŽluťoučký kůň úpěl ďábelské ódy\n");

// Takes an encoding by name, as Windows-1250 needs. An unknown name records a test failure that
// names it, instead of passing on quietly.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return encoder.encode(text);
}

// WriteBom makes the encoder put a byte order mark first. The expected mark lengths in the table
// follow from it: 3 bytes for UTF-8, 2 for UTF-16, 4 for UTF-32.
QByteArray withBom(const QString& text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
}

QByteArray withoutBom(const QString& text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding).encode(text);
}

// Gives enum values a readable form so EXPECT_STREQ prints both names on a mismatch. The "?" after
// the switch catches any value that none of the cases matches.
const char* name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16LE:
        return "UTF-16 LE";
    case TextEncoding::Utf16BE:
        return "UTF-16 BE";
    case TextEncoding::Utf32LE:
        return "UTF-32 LE";
    case TextEncoding::Utf32BE:
        return "UTF-32 BE";
    case TextEncoding::Windows1250:
        return "Windows-1250";
    }
    return "?";
}

// One byte form of kSlovak with the encoding and mark length the detector should report; bomLength
// is the number of leading bytes that are a mark, zero when there is none.
struct EncodingRow {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    qsizetype bomLength;
};

// Each row must be detected with the right encoding and mark length, and must decode back to
// kSlovak. After the table, ASCII read as Latin-1 must come back unchanged, and no bytes must give
// an empty string.
TEST(TextDecoding, EachEncodingIsFoundAndDecoded)
{
    const QString ascii = QStringLiteral("Plain ASCII text,\nmostly letters.\n");
    const EncodingRow rows[] = {
        { "UTF-8 without a mark", withoutBom(kSlovak, QStringConverter::Utf8), TextEncoding::Utf8, 0 },
        { "UTF-8 with a mark", withBom(kSlovak, QStringConverter::Utf8), TextEncoding::Utf8, 3 },
        { "UTF-16 LE with a mark", withBom(kSlovak, QStringConverter::Utf16LE), TextEncoding::Utf16LE, 2 },
        { "UTF-16 BE with a mark", withBom(kSlovak, QStringConverter::Utf16BE), TextEncoding::Utf16BE, 2 },
        { "UTF-16 LE without a mark", withoutBom(kSlovak, QStringConverter::Utf16LE), TextEncoding::Utf16LE, 0 },
        { "UTF-16 BE without a mark", withoutBom(kSlovak, QStringConverter::Utf16BE), TextEncoding::Utf16BE, 0 },
        { "UTF-32 LE with a mark", withBom(kSlovak, QStringConverter::Utf32LE), TextEncoding::Utf32LE, 4 },
        { "UTF-32 BE with a mark", withBom(kSlovak, QStringConverter::Utf32BE), TextEncoding::Utf32BE, 4 },
        { "Windows-1250", encoded(kSlovak, "windows-1250"), TextEncoding::Windows1250, 0 },
    };
    for (const EncodingRow& row : rows) {
        SCOPED_TRACE(row.name);
        const DetectedEncoding detected = detectTextEncoding(row.bytes);
        EXPECT_STREQ(name(detected.encoding), name(row.encoding));
        EXPECT_EQ(detected.bomLength, row.bomLength);
        EXPECT_EQ(decodeText(row.bytes), kSlovak);
    }
    EXPECT_EQ(decodeText(ascii.toLatin1()), ascii);
    EXPECT_EQ(decodeText(QByteArray()), QString());
}

// text is the expected decoding as a UTF-16 literal; QString::fromUtf16 reads it up to its
// terminating zero.
struct MalformedRow {
    const char* name;
    QByteArray bytes;
    const char16_t* text;
};

TEST(TextDecoding, MalformedSequencesBecomeReplacementCharacters)
{
    // kSlovak in UTF-8 without a mark, then one byte the test expects to become U+FFFD, then
    // "end". It is checked after the table so a single broken byte is shown not to change the
    // detected encoding.
    const QByteArray damagedUtf8 = withoutBom(kSlovak, QStringConverter::Utf8)
        + "\xFF"
          "end";
    // The expected column shows how many replacement characters each fault gives. A surrogate
    // encoded in UTF-8 expects three, an odd trailing UTF-16 byte or leftover UTF-32 bytes expect
    // one, and a well-formed surrogate pair expects none but one whole character.
    const MalformedRow rows[] = {
        { "a stray byte in marked UTF-8",
            "\xEF\xBB\xBF"
            "ab\xFF"
            "c",
            u"ab\uFFFDc" },
        { "a sequence cut short in marked UTF-8",
            "\xEF\xBB\xBF"
            "a\xC5",
            u"a\uFFFD" },
        { "a surrogate encoded in UTF-8",
            "\xEF\xBB\xBF"
            "a\xED\xA0\x80",
            u"a\uFFFD\uFFFD\uFFFD" },
        { "an odd byte at the end of UTF-16",
            QByteArray("\xFF\xFE"
                       "a\0"
                       "b",
                5),
            u"a\uFFFD" },
        { "a lone high surrogate in UTF-16",
            QByteArray("\xFF\xFE"
                       "\x3D\xD8"
                       "a\0",
                6),
            u"\uFFFDa" },
        { "a lone low surrogate in UTF-16",
            QByteArray("\xFE\xFF"
                       "\xDC\xA9"
                       "\0a",
                6),
            u"\uFFFDa" },
        { "a surrogate pair in UTF-16",
            QByteArray("\xFF\xFE"
                       "\x3D\xD8\xA9\xDC",
                6),
            u"💩" },
        { "out of range in UTF-32",
            QByteArray("\xFF\xFE\0\0"
                       "\0\0\x11\0"
                       "a\0\0\0",
                12),
            u"\uFFFDa" },
        { "a surrogate in UTF-32",
            QByteArray("\xFF\xFE\0\0"
                       "\0\xD8\0\0"
                       "a\0\0\0",
                12),
            u"\uFFFDa" },
        { "bytes left over in UTF-32",
            QByteArray("\xFF\xFE\0\0"
                       "a\0\0\0"
                       "b\0",
                10),
            u"a\uFFFD" },
    };
    for (const MalformedRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decodeText(row.bytes), QString::fromUtf16(row.text));
    }

    // SCOPED_TRACE stays in force to the end of the test, so both following assertions carry this
    // label.
    SCOPED_TRACE("UTF-8 without a mark and one broken byte is still UTF-8");
    EXPECT_STREQ(name(detectTextEncoding(damagedUtf8).encoding), name(TextEncoding::Utf8));
    EXPECT_EQ(decodeText(damagedUtf8), kSlovak + QStringLiteral("\uFFFDend"));
}

// Capitals in Windows-1250 must still be detected as Windows-1250 and decode back to exactly the
// same capitals.
TEST(TextDecoding, SingleByteTextIsNeverTakenForUtf8)
{
    // Capitals followed by a byte from 0x80 to 0xBF form a valid UTF-8 pair; one such pair among broken ones is chance.
    const QString capitals = QStringLiteral("ČŠ ĽÚBOSTNÁ PIESEŇ: ĎATEĽ, ČUČORIEDKY, ŠŤASTIE, ŽLUŤOUČKÝ KŮŇ");
    const QByteArray bytes = encoded(capitals, "windows-1250");
    EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Windows1250));
    EXPECT_EQ(decodeText(bytes), capitals);
}

TEST(TextDecoding, BinaryBytesDecodeOneCharacterEach)
{
    // The fixed seed makes the 64 KiB of random bytes the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(1250);
    QByteArray bytes(qsizetype(64) * 1024, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Windows1250));
    const QString text = decodeText(bytes);
    // One QChar per input byte means no byte was dropped, merged or turned into a surrogate pair.
    // The first zero byte must then decode to a NUL at that same index.
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_EQ(text.at(bytes.indexOf('\0')), QChar(u'\0'));
}

/** The rows the scanner finds in bytes, decoded. */
QStringList rowsOf(const QByteArray& bytes, TextEncoding encoding = TextEncoding::Utf8)
{
    // All bytes go in one call with the last argument true. Each row is cut from its start up to
    // contentEnd, and the next row starts at next, so the line end bytes between the two are left
    // out.
    RowScanner scanner(encoding, 0);
    std::vector<RowEnd> ends;
    scanner.feed(bytes, ends, SIZE_MAX, true);
    QStringList rows;
    qint64 start = 0;
    for (const RowEnd& end : ends) {
        rows.append(decodeText(QByteArrayView(bytes).sliced(start, end.contentEnd - start), encoding));
        start = end.next;
    }
    return rows;
}

struct RowsRow {
    const char* name;
    QByteArray bytes;
    QStringList rows;
};

// The table pins down the line end rules. A final line end adds no row. CR LF is one end, while LF
// then CR is two. A lone CR before CR LF gives an empty row. NUL and form feed stay inside their
// row.
TEST(RowScanner, EveryKindOfLineEndEndsARow)
{
    const RowsRow rows[] = {
        { "CR LF, LF and CR", "a\r\nb\nc\rd", { "a", "b", "c", "d" } },
        { "a line end after the last line adds no row", "a\n", { "a" } },
        { "no text, no rows", QByteArray(), {} },
        { "a lone line end is one empty row", "\n", { "" } },
        { "empty lines", "a\n\n\nb", { "a", "", "", "b" } },
        { "CR before CR LF", "a\r\r\nb", { "a", "", "b" } },
        { "LF before CR is two line ends", "\n\r", { "", "" } },
        { "a CR at the very end", "a\r", { "a" } },
        { "control characters stay in their row", QByteArray("a\0b\fc", 5), { QString::fromUtf16(u"a\0b\fc", 5) } },
    };
    for (const RowsRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rowsOf(row.bytes), row.rows);
    }
}

// The cuts, traced through the bytes: 5001 keeps the CR at index 5000 but not its LF; 9098 ends
// after the first of the two bytes of č; 9099 falls just after č.
TEST(RowScanner, ScanningInPiecesFindsTheSameRows)
{
    // Pieces that end between CR and LF, and inside a character at a row's limit.
    const QByteArray bytes = QByteArray(5000, 'x') + "\r\n" + QByteArray(4095, 'y') + "\xC4\x8D" + "z\r\nend";
    for (const qsizetype cut : { qsizetype { 5001 }, qsizetype { 5002 + 4096 }, qsizetype { 5002 + 4097 } }) {
        SCOPED_TRACE(cut);
        RowScanner scanner(TextEncoding::Utf8, 0);
        std::vector<RowEnd> ends;
        scanner.feed(QByteArrayView(bytes).first(cut), ends, SIZE_MAX, false);
        // The scanner may stop short of the cut when a piece ends between CR and LF or inside a
        // character. The second feed starts at position(), so those held bytes are scanned again
        // together with the rest.
        const qint64 at = scanner.position();
        EXPECT_LE(at, cut);
        scanner.feed(QByteArrayView(bytes).sliced(at), ends, SIZE_MAX, true);
        RowScanner whole(TextEncoding::Utf8, 0);
        std::vector<RowEnd> wholeEnds;
        whole.feed(bytes, wholeEnds, SIZE_MAX, true);
        // The count and each row's next must match a single whole scan; contentEnd is not
        // compared.
        ASSERT_EQ(ends.size(), wholeEnds.size());
        for (size_t i = 0; i < ends.size(); ++i)
            EXPECT_EQ(ends[i].next, wholeEnds[i].next) << i;
    }
}

// A line longer than maxRowUnits is split into rows of exactly that length plus a remainder, 10000
// − 2 × longest x's here. A line of exactly longest units ends in one row and adds no empty one.
TEST(RowScanner, LongLinesSplitIntoRowsOfBoundedLengthBetweenCharacters)
{
    const qint64 longest = RowScanner::maxRowUnits;
    EXPECT_EQ(rowsOf(QByteArray(10000, 'x') + "\nshort"),
        QStringList({ QString(longest, u'x'), QString(longest, u'x'), QString(10000 - 2 * longest, u'x'),
            QStringLiteral("short") }));
    EXPECT_EQ(rowsOf(QByteArray(longest, 'x') + "\n"), QStringList { QString(longest, u'x') });

    // č is one UTF-16 unit but two UTF-8 bytes, so this row is exactly longest units yet longest +
    // 1 bytes. The expected rows show that the limit counts units and that č stays whole.
    const QString cutInUtf8 = QString(longest - 1, u'x') + QStringLiteral("č");
    EXPECT_EQ(rowsOf((cutInUtf8 + QStringLiteral("y")).toUtf8()), QStringList({ cutInUtf8, QStringLiteral("y") }));

    // The emoji is two UTF-16 units, which makes longest + 1. The expected first row keeps the
    // surrogate pair together, one unit over the limit, rather than split it.
    const QString pair = QString(longest - 1, u'x') + QStringLiteral("😀");
    const QByteArray utf16 = QStringEncoder(QStringConverter::Utf16LE).encode(pair + QStringLiteral("y"));
    EXPECT_EQ(rowsOf(utf16, TextEncoding::Utf16LE), QStringList({ pair, QStringLiteral("y") }));
}

// In UTF-16 and UTF-32 only a whole code unit equal to CR or LF may end a row; checked in both
// UTF-16 byte orders and in UTF-32 LE.
TEST(RowScanner, WideLineEndsAreWholeCodeUnits)
{
    // U+010D and U+0A0D hold the bytes of CR and LF without being line ends.
    const QString text = QStringLiteral("č\u0A0D\u0D0A\r\nb\rc");
    const QStringList expected { QStringLiteral("č\u0A0D\u0D0A"), QStringLiteral("b"), QStringLiteral("c") };
    EXPECT_EQ(rowsOf(QStringEncoder(QStringConverter::Utf16LE).encode(text), TextEncoding::Utf16LE), expected);
    EXPECT_EQ(rowsOf(QStringEncoder(QStringConverter::Utf16BE).encode(text), TextEncoding::Utf16BE), expected);
    EXPECT_EQ(rowsOf(QStringEncoder(QStringConverter::Utf32LE).encode(text), TextEncoding::Utf32LE), expected);
}

struct SampledRow {
    const char* name;
    std::vector<QByteArray> samples;
    TextEncoding encoding;
};

// The samples overload must give the same answer a whole file would. UTF-8 cut mid-character stays
// UTF-8, a Windows-1250 sample after an ASCII one still decides, and a mark at the start of the
// first sample outweighs the Windows-1250 bytes after it.
TEST(TextDecoding, LargeFilesAreJudgedFromSamples)
{
    const QByteArray slovakUtf8 = kSlovak.toUtf8();
    const QByteArray slovak1250 = encoded(kSlovak, "windows-1250");
    const SampledRow rows[] = {
        { "UTF-8 samples cut inside characters",
            { slovakUtf8.first(10), slovakUtf8.sliced(3, 20), slovakUtf8.sliced(4) }, TextEncoding::Utf8 },
        { "Windows-1250 seen only in a later sample", { "plain ASCII start", slovak1250 }, TextEncoding::Windows1250 },
        { "a mark in the first sample", { "\xFF\xFE", slovak1250 }, TextEncoding::Utf16LE },
    };
    for (const SampledRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The views point into row.samples, which lives through the whole loop body.
        const std::vector<QByteArrayView> views(row.samples.begin(), row.samples.end());
        EXPECT_STREQ(name(detectTextEncoding(views).encoding), name(row.encoding));
    }
}

// --- the public corpus ----------------------------------------------------------------------------

QByteArray corpusFile(const char* relative)
{
    // Reads a corpus file whole. A file that does not open records a failure that names its
    // relative path.
    QFile file(fixtures::corpusFolder("text") + u'/' + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

struct SameTextRow {
    const char* first;
    TextEncoding firstEncoding;
    const char* second;
    TextEncoding secondEncoding;
};

TEST(TextCorpus, TheSameTextInTwoEncodingsDecodesAlike)
{
    // The corpus is optional: without its folder the test is skipped, not failed.
    if (!QDir(fixtures::corpusFolder("text")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("text").toStdString();
    const SameTextRow rows[] = {
        { "uchardet/sk/utf-8.txt", TextEncoding::Utf8, "uchardet/sk/windows-1250.txt", TextEncoding::Windows1250 },
        { "uchardet/ja/utf-16le.txt", TextEncoding::Utf16LE, "uchardet/ja/utf-16be.txt", TextEncoding::Utf16BE },
        { "uchardet/ko/utf-16.le", TextEncoding::Utf16LE, "uchardet/ko/utf-32.be", TextEncoding::Utf32BE },
    };
    // Each pair holds one text in two encodings. Both must be detected as listed, the first must
    // decode with no replacement character, and the second must decode to the same string.
    for (const SameTextRow& row : rows) {
        SCOPED_TRACE(row.first);
        const QByteArray first = corpusFile(row.first);
        const QByteArray second = corpusFile(row.second);
        EXPECT_STREQ(name(detectTextEncoding(first).encoding), name(row.firstEncoding));
        EXPECT_STREQ(name(detectTextEncoding(second).encoding), name(row.secondEncoding));
        const QString text = decodeText(first);
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(decodeText(second), text);
    }
}

struct LettersRow {
    const char* file;
    const char* letters; ///< UTF-8: letters of the language that Windows-1252 does not have
};

// Besides detecting Windows-1250 and decoding without replacement characters, each file must
// contain its listed letters. A Windows-1252 reading would lack them, so this tells the two
// encodings apart.
TEST(TextCorpus, CentralEuropeanSamplesAreWindows1250)
{
    if (!QDir(fixtures::corpusFolder("text")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("text").toStdString();
    const LettersRow rows[] = {
        { "uchardet/cs/windows-1250.txt", "ěř" },
        { "uchardet/pl/windows-1250.txt", "łśę" },
        { "uchardet/hu/windows-1250.txt", "ő" },
        { "uchardet/sk/windows-1250.txt", "č" },
    };
    for (const LettersRow& row : rows) {
        SCOPED_TRACE(row.file);
        const QByteArray bytes = corpusFile(row.file);
        EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Windows1250));
        const QString text = decodeText(bytes);
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        for (const QChar letter : QString::fromUtf8(row.letters))
            EXPECT_TRUE(text.contains(letter)) << QString(letter).toStdString();
    }
}

TEST(TextCorpus, BrokenUtf8StaysInStepLineByLine)
{
    if (!QDir(fixtures::corpusFolder("text")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("text").toStdString();
    const QByteArray demo = corpusFile("kuhn/UTF-8-demo.txt");
    EXPECT_STREQ(name(detectTextEncoding(demo).encoding), name(TextEncoding::Utf8));
    // Well-formed UTF-8 must decode exactly as Qt's own UTF-8 decoder does.
    EXPECT_EQ(decodeText(demo), QString::fromUtf8(demo));

    const QByteArray bytes = corpusFile("kuhn/UTF-8-test.txt");
    EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Utf8));
    const QString text = decodeText(bytes);
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
    // Splitting bytes and text on LF must give the same count of lines. Otherwise a replacement
    // would have swallowed or added a line end.
    const QList<QByteArray> byteLines = bytes.split('\n');
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), byteLines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Each line ends as the file's line does, and a line of ASCII is the same line.
        if (!byteLines[i].isEmpty()) {
            EXPECT_EQ(lines[i].back(), QLatin1Char(byteLines[i].back()));
        }
        // A line of pure ASCII bytes must come back character for character, so broken sequences
        // on other lines do not reach it.
        if (std::all_of(byteLines[i].begin(), byteLines[i].end(), [](char c) { return (c & 0x80) == 0; })) {
            EXPECT_EQ(lines[i], QString::fromLatin1(byteLines[i]));
        }
    }
}

TEST(TextCorpus, EverySampleDecodesToWellFormedText)
{
    if (!QDir(fixtures::corpusFolder("text")).exists())
        GTEST_SKIP() << "no corpus at " << fixtures::corpusFolder("text").toStdString();
    QDirIterator files(fixtures::corpusFolder("text"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString text = decodeText(bytes);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A high surrogate followed by a low one is a valid pair, and both are skipped. Any
            // other surrogate is lone and fails.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else
                ASSERT_FALSE(text.at(i).isSurrogate()) << "a lone surrogate at " << i;
        }
        // The rows hold all of the text but its line ends.
        const DetectedEncoding detected = detectTextEncoding(bytes);
        QString withoutLineEnds = text;
        withoutLineEnds.remove(u'\r').remove(u'\n');
        // The mark bytes are cut off before scanning so they cannot show up at the start of the
        // first row.
        EXPECT_EQ(rowsOf(bytes.sliced(detected.bomLength), detected.encoding).join(QString()), withoutLineEnds);
    }
}

} // namespace
