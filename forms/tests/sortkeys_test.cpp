// SPDX-License-Identifier: MIT
// The sort keys that put the file lists in Slovak order without the collator.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "files/names.h"
#include "lists/sortkeys.h"
#include "listtestkit.h"
#include "qtprinters.h"

namespace forms {
namespace {

using fixtures::kCheapPieces;
using fixtures::randomNames;
using fixtures::ReferenceOrder;

/** Every printable ASCII character alone, then names that put "ch", case and punctuation side by side. */
QStringList trickyCheapNames()
{
    QStringList names;
    for (char16_t code = 0x20; code < 0x7F; ++code)
        names << QString(QChar(code));
    return names
        + QStringList { "", "ch", "cH", "Ch", "CH", "hz", "hzzz", "cz", "c h", "c-h", "c.h", "cch", "chch", "chc",
              "hch", "a ", "a_", "a-", "a.", "a0", "a9", "aa", "...", "10", "x.JPG", "x.jpg", "X.jpg", "ab", "abc",
              "abch", "abci", "abh", "IMG_0001.JPG", "IMG-0001.jpg", "IMG 0001.jpg", "img.0001.jpg", "photo (1).jpg",
              "photo (2).jpg", "photo(1).jpg", "photo [1].jpg", "photo, copy.jpg", "photo's.jpg", "photo+1.jpg" };
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int keyOrder(const QByteArray& left, const QByteArray& right)
{
    return sign(left.compare(right));
}

TEST(FileNameOrder, CheapKeysOrderEveryPairAsTheCollatorDoes)
{
    const ReferenceOrder reference;
    const QStringList names = trickyCheapNames() + randomNames(kCheapPieces, 300, 6, 11);
    for (const QString& left : names) {
        const std::optional<QByteArray> leftKey = asciiSortKey(left);
        ASSERT_TRUE(leftKey) << left.toStdString();
        for (const QString& right : names) {
            const std::optional<QByteArray> rightKey = asciiSortKey(right);
            ASSERT_TRUE(rightKey) << right.toStdString();
            ASSERT_EQ(keyOrder(*leftKey, *rightKey), sign(reference.compare(left, right)))
                << '"' << left.toStdString() << "\" vs \"" << right.toStdString() << '"';
        }
    }
}

TEST(FileNameOrder, OnlyPrintableAsciiNamesHaveCheapKeys)
{
    for (const char* name : { "\xC3\xA1", "a\tb", "a\nb", "a\x7F", "\xC3\xA4", "c\xCC\x8C", "\xC3\x9F",
             "a\xC2\xA0\x62", // a, a no-break space, b
             "it\xE2\x80\x99s" })
        EXPECT_FALSE(asciiSortKey(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(asciiSortKey(decodeName("\x8A"
                                         "kola")));
    EXPECT_TRUE(asciiSortKey(QStringLiteral(" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~")));
}

// Names that have no cheap key, alone and beside ones that do: accents that make
// other letters in Slovak (ä, č, š), accents that do not (á, ď), combining accents
// after letters with cheap keys, escaped bytes, controls that sort before a space,
// punctuation beyond ASCII, names that start with any of these.
const QStringList kMixedPieces
    = { "a", "A", "c", "C", "h", "H", "ch", "s", "z", "d", "o", "1", " ", "_", "-", ".", "\u00A0", "\u2019", "\u2013",
          "\u00B4", "\u00E1", "\u00C1", "\u00E4", "\u010D", "\u010C", "\u010F", "\u0161", "\u0160", "\u00F4", "\u017E",
          "\u0159", "\u0301", "\u030C", "\u0308", "\u0302", "\u00DF", "\u0131", "\u0130", "\u01C4", "(", ")", "+", ",",
          "'", "\t", "\n", QString(QChar(0xDC8A)), QString(QChar(0xDCE8)), "\U0001F600", "\u00BD" };

TEST(FileNameOrder, SortedNamesFollowTheCollatorAndTheirExactTextOnTies)
{
    const QStringList names = randomNames(kMixedPieces, 1500, 7, 23) + trickyCheapNames();
    const QStringList expected = ReferenceOrder().sorted(names);
    QStringList sorted = names;
    sortFileNames(sorted);
    EXPECT_EQ(sorted, expected);
}

TEST(FileNameOrder, FirstSortedPutsTheFirstNamesInPlaceAndKeepsTheRest)
{
    const QStringList names = randomNames(kMixedPieces, 600, 7, 31) + trickyCheapNames();
    const QStringList expected = ReferenceOrder().sorted(names);
    for (const qsizetype count :
        { qsizetype { 0 }, qsizetype { 1 }, qsizetype { 20 }, names.size() / 2, names.size(), names.size() + 5 }) {
        SCOPED_TRACE(count);
        FileNameSorter sorter(names);
        QStringList first = sorter.firstSorted(count);
        EXPECT_EQ(first.mid(0, count), expected.mid(0, count));
        std::sort(first.begin(), first.end());
        QStringList all = names;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(first, all);
        EXPECT_EQ(sorter.sorted(), expected);
    }
}

/** Feeds names to a selection as a file list does; returns how many it had to take. */
qsizetype select(EndFileNames& end, const QStringList& names)
{
    qsizetype taken = 0;
    for (const QString& name : names) {
        if (end.surelyOutside(encodeName(name)))
            continue;
        end.add(name);
        ++taken;
    }
    return taken;
}

/** Names as a camera or a download folder holds them: one start, then anything. */
QStringList withStart(const QString& start, QStringList names)
{
    for (QString& name : names)
        name = start + name + QStringLiteral(".jpg");
    return names;
}

TEST(FileNameOrder, TheFirstNamesAreKeptInOrder)
{
    // More names than the selection holds before it first drops those after the first.
    const QStringList sets[] = { randomNames(kMixedPieces, 12000, 7, 37) + trickyCheapNames(),
        withStart(QStringLiteral("x"), randomNames(kMixedPieces, 12000, 7, 39)),
        withStart(QStringLiteral("IMG_"), randomNames(kCheapPieces, 12000, 6, 41)) };
    for (const QStringList& names : sets) {
        const QStringList expected = ReferenceOrder().sorted(names);
        for (const qsizetype count : { qsizetype { 0 }, qsizetype { 1 }, qsizetype { 20 }, qsizetype { 5000 } }) {
            SCOPED_TRACE(names.front().toStdString() + ", " + std::to_string(count));
            EndFileNames first(EndFileNames::End::First, count);
            select(first, names);
            EXPECT_EQ(first.sorted(), expected.mid(0, count));
        }
    }
}

/** A last name that only its exact text puts after the one found first, once that one's key is known. */
QStringList lastByExactText()
{
    QStringList names { QStringLiteral("PHOTO-B.jpg") };
    for (int index = 0; index < 5000; ++index)
        names << QStringLiteral("a%1.jpg").arg(index);
    return names << QStringLiteral("photo-b.jpg");
}

TEST(FileNameOrder, TheLastNameIsKeptInOrder)
{
    const QStringList sets[] = { lastByExactText(), randomNames(kMixedPieces, 12000, 7, 47) + trickyCheapNames(),
        withStart(QStringLiteral("x"), randomNames(kMixedPieces, 12000, 7, 53)),
        withStart(QStringLiteral("IMG_"), randomNames(kCheapPieces, 12000, 6, 59)), QStringList { "b", "a" }, {} };
    for (const QStringList& names : sets) {
        SCOPED_TRACE(names.size());
        EndFileNames last(EndFileNames::End::Last, 1);
        select(last, names);
        const QStringList expected = ReferenceOrder().sorted(names);
        EXPECT_EQ(last.sorted().value(0), expected.isEmpty() ? QString() : expected.last());
    }
}

TEST(FileNameOrder, FirstAndLastNamesSkipMostPlainNamesUndecoded)
{
    const QStringList names = withStart(QStringLiteral("photo-"), randomNames(kCheapPieces, 12000, 8, 43));
    const QStringList expected = ReferenceOrder().sorted(names);
    EndFileNames first(EndFileNames::End::First, 20);
    EXPECT_LT(select(first, names), names.size() / 2);
    EXPECT_EQ(first.sorted(), expected.mid(0, 20));
    EndFileNames last(EndFileNames::End::Last, 1);
    EXPECT_LT(select(last, names), names.size() / 2);
    EXPECT_EQ(last.sorted().value(0), expected.last());
}

} // namespace
} // namespace forms
