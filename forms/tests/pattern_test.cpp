// SPDX-License-Identifier: MIT
// The file pattern matcher of the file lists.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "files/names.h"
#include "lists/pattern.h"
#include "listtestkit.h"
#include "qtprinters.h"
#include "rowname.h"

namespace forms {
namespace {

using fixtures::kMatchNothing;
using fixtures::kPictures;
using fixtures::randomNames;
using fixtures::RowName;

// --- patterns -----------------------------------------------------------------------------------

struct PatternCase {
    const char* name;
    // Raw bytes go to both matching paths in the test: decoded with decodeName for matchesPattern,
    // and passed unchanged to FilePattern::matchesBytes.
    const char* file; ///< raw bytes, decoded as the file layer does
    // Decoded with QString::fromUtf8; it may hold several specs separated by semicolons, and empty
    // specs among them are skipped.
    const char* pattern; ///< UTF-8
    // The result expected from both matching paths, so each row also checks that the two agree.
    bool matches;
};

// GoogleTest finds this overload in the same namespace and uses it to print a parameter, so a
// failure names the case instead of dumping its bytes.
void PrintTo(const PatternCase& row, std::ostream* out)
{
    *out << row.name;
}

class PatternTest : public ::testing::TestWithParam<PatternCase> { };

TEST_P(PatternTest, Matches)
{
    // Each row of kPatternCases becomes one instance of this test.
    const PatternCase& row = GetParam();
    EXPECT_EQ(matchesPattern(decodeName(QByteArray(row.file)), QString::fromUtf8(row.pattern)), row.matches);
    // The same pattern text is compiled into a FilePattern here, so the free function and the
    // class are held to the same answer.
    EXPECT_EQ(FilePattern(QString::fromUtf8(row.pattern)).matchesBytes(QByteArray(row.file)), row.matches);
}

// Ten stars, each before an 'a', give a matcher many ways to split a long run of a's; one row ends
// in b and matches, the other does not.
constexpr const char* kPathological = "*a*a*a*a*a*a*a*a*a*a*b";

// A list spec such as kPictures matches when any of its parts does, and an extension must end the
// name: "photo.jpg.txt" fails where "photo.JPEG" passes.
const PatternCase kPatternCases[] = {
    { "ExtensionInOtherCase", "OBR\xC3\x81ZOK.BMP", "*.bmp", true },
    { "AccentedStemInOtherCase", "OBR\xC3\x81ZOK.BMP", "obr\xC3\xA1zok.*", true },
    { "FirstWildcardOfList", "a.bmp", kPictures, true },
    { "LaterWildcardOfList", "photo.JPEG", kPictures, true },
    { "NoWildcardOfList", "notes.txt", kPictures, false },
    { "ExtensionMustEndTheName", "photo.jpg.txt", kPictures, false },
    { "StarTakesEmptyRun", "a.bmp", "a*.bmp", true },
    { "StarTakesLongRun", "a very long name.bmp", "a*.bmp", true },
    { "StarsOnBothSides", "holiday photo 2023.png", "*photo*", true },
    { "QuestionTakesOne", "ab.txt", "a?.txt", true },
    { "QuestionNeedsOne", "a.txt", "a?.txt", false },
    { "QuestionTakesOnlyOne", "abc.txt", "a?.txt", false },
    { "QuestionTakesTwoByteLetter", "\xC5\xBE.txt", "?.txt", true },
    { "QuestionTakesCharacterOutsideBmp", "\xF0\x9F\x98\x80.txt", "?.txt", true },
    { "QuestionTakesByteThatIsNotUtf8", "\xE9.txt", "?.txt", true },
    { "DotIsLiteral", "photoXjpg", "photo.jpg", false },
    { "PlainSpecIsExactName", "photo.jpg", "photo.jpg", true },
    { "PlainSpecIsNoPrefix", "photo.jpg.bak", "photo.jpg", false },
    { "PlainSpecIsNoSuffix", "my photo.jpg", "photo.jpg", false },
    { "MatchNothingTakesItsOwnName", "abcdefghijklmnopqrstuvwxyz.1234567890", kMatchNothing, true },
    { "MatchNothingTakesItsNameInCapitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.1234567890", kMatchNothing, true },
    { "MatchNothingRefusesLongerName", "abcdefghijklmnopqrstuvwxyz.12345678901", kMatchNothing, false },
    { "MatchNothingRefusesOrdinaryFile", "photo.jpg", kMatchNothing, false },
    { "AllFilesTakesNameWithoutDot", "README", "*.*", true },
    { "AllFilesTakesDottedName", "photo.jpg", "*.*", true },
    { "AllFilesAmongOtherSpecs", "README", "*.txt;*.*", true },
    { "EmptyPatternTakesNothing", "README", "", false },
    { "SeparatorsOnlyTakeNothing", "README", ";;", false },
    { "EmptySpecsAreSkipped", "a.gif", ";;*.gif;", true },
    { "PathologicalPatternMatches", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", kPathological, true },
    { "PathologicalPatternFails", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", kPathological, false },
    { "EmptyExtensionTakesTrailingDot", "name.", "*.", true },
    { "EmptyExtensionNeedsTheDot", "name", "*.", false },
    { "DottedExtensionInOtherCase", "archive.TAR.GZ", "*.tar.gz", true },
    { "DottedExtensionNeedsBothParts", "archive.gz", "*.tar.gz", false },
    { "ExtensionOfNameThatIsOnlyExtension", ".jpg", "*.jpg", true },
    { "AccentedExtensionInOtherCase", "mapa.\xC4\x8C\xC3\x8D\xC5\xBD", "*.\xC4\x8D\xC3\xAD\xC5\xBE", true },
    { "KelvinSignFoldsToK", "a.\xE2\x84\xAA", "*.k", true },
    { "EscapedByteIsNoAccentedLetter", "a.\xE9", "*.\xC3\xA9", false },
    { "DoubledStarBeforeExtension", "photo.JPG", "**.jpg", true },
    { "ExtensionSpecAmongWildcardSpecs", "IMG_1.png", "IMG_?.gif;*.png", true },
    { "WildcardSpecAmongExtensionSpecs", "IMG_1.gif", "*.png;IMG_?.gif", true },
};

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTest, ::testing::ValuesIn(kPatternCases), RowName());

/** What makes extensions tricky: dots, case, folding that is not lowering, escapes, pairs. */
const QStringList kExtensionPieces = { "a", "J", "p", "G", "g", ".", "..", "\u00E9", "\u00C9", "\u212A", "k", "S", "s",
    "\u017F", "\u00DF", "\u00B5", "\u03BC", "\u0130", "i", "\u0131", QString(QChar(0xDCE9)), "\U0001F600" };

// "**.ext" means what "*.ext" means but goes through wildcard matching, not the extension lookup.
TEST(Patterns, ExtensionLookupAgreesWithWildcardMatching)
{
    const QStringList extensions = { "jpg", "JPG", "\u00E9", "\u00C9", "k", "\u212A", "s", "\u017F", "ss", "\u00DF",
        "\u00B5", "\u03BC", "i", "\u0130", "", QString(QChar(0xDCE9)), "\U0001F600", "a.g" };
    const QStringList names = randomNames(kExtensionPieces, 3000, 6, 7);
    for (const QString& extension : extensions) {
        // A single star before the dot takes the extension lookup; the doubled star in the next
        // line forces wildcard matching with the same meaning.
        const FilePattern looked(QStringLiteral("*.") + extension);
        const FilePattern wildcard(QStringLiteral("**.") + extension);
        // ASSERT ends the test at the first disagreement, naming the extension and the name that
        // split them.
        for (const QString& name : names)
            ASSERT_EQ(looked.matches(name), wildcard.matches(name))
                << "*." << extension.toStdString() << " on " << name.toStdString();
    }
}

// The file lists match a name by its bytes; that must agree with matching the name decoded.
TEST(Patterns, MatchingBytesAgreesWithMatchingTheDecodedName)
{
    const QStringList pieces = { "a", "Z", "jpg", "JPG", "Jpeg", "tar", "gz", ".", "..", "_", "1", " ", "\u00E9",
        "\u00C9", "\u212A", "k", "\u017F", "s" };
    QList<QByteArray> names;
    // encodeName gives each generated name the bytes the file layer would hold, so both paths
    // start from the same name.
    for (const QString& name : randomNames(pieces, 3000, 6, 11))
        names << encodeName(name);
    // Bytes that are not UTF-8 decode to escapes.
    names << QByteArray("photo.\xE9") << QByteArray("\xC8ierna.JPG") << QByteArray("a.jp\xFF");
    // The list includes an empty pattern, which matches nothing, and "*.k", which folded names
    // like the Kelvin-sign piece may reach.
    const char* patterns[]
        = { kPictures, "*.*", "*.jpg", "*.TAR.GZ", "*.", "a*.jpg", "*.jpg;?.*", "*.\xC3\xA9", "*.k", "" };
    for (const char* pattern : patterns) {
        const FilePattern filter(QString::fromUtf8(pattern));
        for (const QByteArray& name : names)
            ASSERT_EQ(filter.matchesBytes(name), filter.matches(decodeName(name)))
                << pattern << " on " << name.toStdString();
    }
}

} // namespace
} // namespace forms
