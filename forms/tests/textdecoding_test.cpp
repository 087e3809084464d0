// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringEncoder>

#include "qtprinters.h"
#include "text/textdecoding.h"
#include "text/textrows.h"

using namespace forms;

namespace {

const QString kSlovak
    = QStringLiteral("Ľúbostná pieseň: ďateľ, čučoriedky, šťastie\r\nŽluťoučký kůň úpěl ďábelské ódy\n");

QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return encoder.encode(text);
}

QByteArray withBom(const QString& text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
}

QByteArray withoutBom(const QString& text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding).encode(text);
}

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

struct EncodingRow {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    qsizetype bomLength;
};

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

struct MalformedRow {
    const char* name;
    QByteArray bytes;
    const char16_t* text;
};

TEST(TextDecoding, MalformedSequencesBecomeReplacementCharacters)
{
    const QByteArray damagedUtf8 = withoutBom(kSlovak, QStringConverter::Utf8)
        + "\xFF"
          "end";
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

    SCOPED_TRACE("UTF-8 without a mark and one broken byte is still UTF-8");
    EXPECT_STREQ(name(detectTextEncoding(damagedUtf8).encoding), name(TextEncoding::Utf8));
    EXPECT_EQ(decodeText(damagedUtf8), kSlovak + QStringLiteral("\uFFFDend"));
}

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
    std::mt19937 random(1250);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Windows1250));
    const QString text = decodeText(bytes);
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_EQ(text.at(bytes.indexOf('\0')), QChar(u'\0'));
}

struct RowsRow {
    const char* name;
    QString text;
    QStringList rows;
};

QStringList rowsOf(const TextRows& rows)
{
    QStringList list;
    for (qsizetype i = 0; i < rows.rowCount(); ++i)
        list.append(rows.row(i).toString());
    return list;
}

TEST(TextRows, EveryKindOfLineEndEndsARow)
{
    const RowsRow rows[] = {
        { "CR LF, LF and CR", QStringLiteral("a\r\nb\nc\rd"), { "a", "b", "c", "d" } },
        { "a line end after the last line adds no row", QStringLiteral("a\n"), { "a" } },
        { "no text, no rows", QString(), {} },
        { "a lone line end is one empty row", QStringLiteral("\n"), { "" } },
        { "empty lines", QStringLiteral("a\n\n\nb"), { "a", "", "", "b" } },
        { "CR before CR LF", QStringLiteral("a\r\r\nb"), { "a", "", "b" } },
        { "LF before CR is two line ends", QStringLiteral("\n\r"), { "", "" } },
        { "control characters stay in their row", QString::fromUtf16(u"a\0b\fc", 5),
            { QString::fromUtf16(u"a\0b\fc", 5) } },
    };
    for (const RowsRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rowsOf(TextRows(row.text)), row.rows);
    }
    EXPECT_EQ(TextRows(QStringLiteral("a\r\nb\rc\n")).plainText(), QStringLiteral("a\nb\nc\n"));
}

TEST(TextRows, LongLinesSplitIntoRowsOfBoundedLength)
{
    const TextRows rows(QString(10000, u'x') + QStringLiteral("\nshort"));
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.row(0).size(), TextRows::maxRowLength);
    EXPECT_EQ(rows.row(1).size(), TextRows::maxRowLength);
    EXPECT_EQ(rows.row(2).size(), 10000 - 2 * TextRows::maxRowLength);
    EXPECT_EQ(rows.row(3), QStringLiteral("short"));
    EXPECT_EQ(rows.widestRow(), TextRows::maxRowLength);

    const QString pair = QStringLiteral("💩");
    const TextRows split(QString(TextRows::maxRowLength - 1, u'x') + pair + QStringLiteral("y"));
    ASSERT_EQ(split.rowCount(), 2);
    EXPECT_EQ(split.row(1), pair + QStringLiteral("y"));
}

TEST(TextRows, TabsTakeTheColumnsToTheirStops)
{
    EXPECT_EQ(rowColumns(u"a\tb"), 9);
    EXPECT_EQ(rowColumns(u"\t\t"), 16);
    EXPECT_EQ(rowColumns(u"abcdefgh\t"), 16);
    EXPECT_EQ(TextRows(QStringLiteral("ab\n\t\tx\nabc")).widestRow(), 17);
}

// --- the public corpus ----------------------------------------------------------------------------

QString corpusFolder()
{
    return QStringLiteral(ORBALUX_CORPORA "/text");
}

QByteArray corpusFile(const char* relative)
{
    QFile file(corpusFolder() + u'/' + QLatin1String(relative));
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
    if (!QDir(corpusFolder()).exists())
        GTEST_SKIP() << "no corpus at " << corpusFolder().toStdString();
    const SameTextRow rows[] = {
        { "uchardet/sk/utf-8.txt", TextEncoding::Utf8, "uchardet/sk/windows-1250.txt", TextEncoding::Windows1250 },
        { "uchardet/ja/utf-16le.txt", TextEncoding::Utf16LE, "uchardet/ja/utf-16be.txt", TextEncoding::Utf16BE },
        { "uchardet/ko/utf-16.le", TextEncoding::Utf16LE, "uchardet/ko/utf-32.be", TextEncoding::Utf32BE },
    };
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

TEST(TextCorpus, CentralEuropeanSamplesAreWindows1250)
{
    if (!QDir(corpusFolder()).exists())
        GTEST_SKIP() << "no corpus at " << corpusFolder().toStdString();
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
    if (!QDir(corpusFolder()).exists())
        GTEST_SKIP() << "no corpus at " << corpusFolder().toStdString();
    const QByteArray demo = corpusFile("kuhn/UTF-8-demo.txt");
    EXPECT_STREQ(name(detectTextEncoding(demo).encoding), name(TextEncoding::Utf8));
    EXPECT_EQ(decodeText(demo), QString::fromUtf8(demo));

    const QByteArray bytes = corpusFile("kuhn/UTF-8-test.txt");
    EXPECT_STREQ(name(detectTextEncoding(bytes).encoding), name(TextEncoding::Utf8));
    const QString text = decodeText(bytes);
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
    const QList<QByteArray> byteLines = bytes.split('\n');
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), byteLines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Each line ends as the file's line does, and a line of ASCII is the same line.
        if (!byteLines[i].isEmpty()) {
            EXPECT_EQ(lines[i].back(), QLatin1Char(byteLines[i].back()));
        }
        if (std::all_of(byteLines[i].begin(), byteLines[i].end(), [](char c) { return (c & 0x80) == 0; })) {
            EXPECT_EQ(lines[i], QString::fromLatin1(byteLines[i]));
        }
    }
}

TEST(TextCorpus, EverySampleDecodesToWellFormedText)
{
    if (!QDir(corpusFolder()).exists())
        GTEST_SKIP() << "no corpus at " << corpusFolder().toStdString();
    QDirIterator files(corpusFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = decodeText(file.readAll());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else
                ASSERT_FALSE(text.at(i).isSurrogate()) << "a lone surrogate at " << i;
        }
        const TextRows rows(text);
        EXPECT_EQ(
            rows.plainText().count(u'\n') + (text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r') ? 0 : 1),
            rows.rowCount());
    }
}

} // namespace
