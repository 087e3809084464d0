// SPDX-License-Identifier: MIT
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTest>

#include "errornumber.h"
#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "lists/dirlistbox.h"
#include "lists/drivelistbox.h"
#include "lists/filelistbox.h"
#include "lists/filelistmodel.h"
#include "lists/pattern.h"
#include "lists/sortkeys.h"
#include "recorders.h"
#include "temptree.h"

namespace forms {
namespace {

using fixtures::errorNumberOf;

using fixtures::TempTree;

/** Names a parameterised row after its name field. */
struct RowName {
    // Each row's name field becomes part of its generated test's name, so the tables below give
    // every row a name of letters only.
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& param) const
    {
        return std::string(param.param.name);
    }
};

// The target is stored as given, so a relative target such as "a.bmp" resolves against the link's
// own folder. ASSERT_EQ in a void helper returns only from the helper; the calling test runs on
// after a failure.
void makeSymlink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(encodeName(target).constData(), encodeName(link).constData()), 0);
}

/** Moves the process into a folder for one test and back afterwards. */
class CurrentFolder {
public:
    // If getcwd fails, the saved folder stays empty and the destructor does not go back. A failed
    // chdir does not throw: it is recorded in entered so the test can assert on it.
    explicit CurrentFolder(const QString& folder)
    {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            m_saved = QByteArray(buffer);
        m_entered = ::chdir(encodeName(folder).constData()) == 0;
    }
    ~CurrentFolder()
    {
        if (!m_saved.isEmpty() && ::chdir(m_saved.constData()) != 0)
            ADD_FAILURE() << "cannot return to the test's folder";
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    bool entered() const { return m_entered; }

private:
    QByteArray m_saved;
    bool m_entered = false;
};

// Resolves links, "." and ".." the way the lists report the process's current folder; QFileInfo
// gives an empty string for a path that does not exist.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

/** Random names drawn from pieces, of up to maxLength pieces; fixed seed, so a failure repeats. */
QStringList randomNames(const QStringList& pieces, int count, unsigned maxLength, unsigned seed)
{
    // Seeding the generator with seed gives the same names on every run. Each name's length is
    // drawn from 0 to maxLength pieces, e.g. random() % 7 for maxLength 6, so empty names and
    // duplicates can occur.
    std::mt19937 random(seed);
    QStringList names;
    for (int made = 0; made < count; ++made) {
        QString name;
        for (auto length = random() % (maxLength + 1); length > 0; --length)
            name += pieces[static_cast<qsizetype>(random() % pieces.size())];
        names << name;
    }
    return names;
}

// --- patterns -----------------------------------------------------------------------------------

struct PatternCase {
    const char* name;
    const char* file; ///< raw bytes, decoded as the file layer does
    const char* pattern; ///< UTF-8
    bool matches;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const PatternCase& row, std::ostream* out)
{
    *out << row.name;
}

class PatternTest : public ::testing::TestWithParam<PatternCase> { };

TEST_P(PatternTest, Matches)
{
    const PatternCase& row = GetParam();
    // The file field goes through decodeName as a directory entry would, so bytes that are not
    // UTF-8 reach the matcher in the escaped form a listing gives them.
    EXPECT_EQ(matchesPattern(decodeName(QByteArray(row.file)), QString::fromUtf8(row.pattern)), row.matches);
}

// Specs are separated by semicolons and matched one by one; a name needs to match only one of
// them.
constexpr const char* kPictures = "*.bmp;*.jpg;*.jpeg;*.gif";
// A spec without wildcards, so it takes only a file of exactly that name, in any case.
constexpr const char* kMatchNothing = "abcdefghijklmnopqrstuvwxyz.1234567890";
// Ten stars before a final "b": a long run of a's can be split among the stars in a great many
// ways, which a naive backtracking match would try one by one.
constexpr const char* kPathological = "*a*a*a*a*a*a*a*a*a*a*b";

// Matching ignores case, accented and folded letters included. "?" takes exactly one character,
// even outside the BMP or an escaped byte. "*.*" also takes names without a dot, empty specs are
// skipped, an empty pattern takes nothing, and an escaped byte never matches the letter it would
// be in another encoding.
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
    // The empty extension, an escape, a character outside the BMP and a dotted extension are here
    // beside letters whose case folding is not plain lowering.
    const QStringList extensions = { "jpg", "JPG", "\u00E9", "\u00C9", "k", "\u212A", "s", "\u017F", "ss", "\u00DF",
        "\u00B5", "\u03BC", "i", "\u0130", "", QString(QChar(0xDCE9)), "\U0001F600", "a.g" };
    // 3000 names of up to 6 pieces, seed 7; ASSERT stops at the first disagreement, so one bad
    // extension reports a single name, not thousands.
    const QStringList names = randomNames(kExtensionPieces, 3000, 6, 7);
    for (const QString& extension : extensions) {
        const FilePattern looked(QStringLiteral("*.") + extension);
        const FilePattern wildcard(QStringLiteral("**.") + extension);
        for (const QString& name : names)
            ASSERT_EQ(looked.matches(name), wildcard.matches(name))
                << "*." << extension.toStdString() << " on " << name.toStdString();
    }
}

// --- file list: what it lists -------------------------------------------------------------------

/** Escaped as the file layer escapes the Latin-1 name "été.jpg". */
const QString kLatin1Name = decodeName(QByteArray("\xE9t\xE9.jpg"));

/** A folder with every kind of entry a file list must sort out. */
class PictureFolder {
public:
    // Mixed-case names, a hidden file, a name one character longer than kMatchNothing and a raw
    // non-UTF-8 name sit beside a folder named like a picture and three links. Each file holds its
    // own name except the raw-named one, which holds "summer" so a test can tell it opened that
    // very file.
    PictureFolder()
    {
        for (const char* name : { "Zeta.BMP", "b.JPG", "a.bmp", "C.Gif", "d.jpeg", "photo.bmp", "PHOTO.bmp",
                 "notes.txt", "README", ".hidden.bmp", kMatchNothing, "abcdefghijklmnopqrstuvwxyz.12345678901" })
            tree.file(QString::fromUtf8(name), name);
        tree.fileWithRawName("\xE9t\xE9.jpg", "summer");
        // The slash in the name also makes the folder pics.bmp, which matches "*.bmp" yet must
        // never be listed as a file.
        tree.file(QStringLiteral("pics.bmp/inside.bmp"));
        // Targets are relative: link.gif reaches a.bmp and folderlink.gif the pics.bmp folder,
        // while missing.bmp does not exist, so broken.jpg dangles.
        makeSymlink(QStringLiteral("a.bmp"), tree.path() + QStringLiteral("/link.gif"));
        makeSymlink(QStringLiteral("missing.bmp"), tree.path() + QStringLiteral("/broken.jpg"));
        makeSymlink(QStringLiteral("pics.bmp"), tree.path() + QStringLiteral("/folderlink.gif"));
    }

    // Runs before the member tree is destroyed, so a moved folder is back at the tree's own path
    // by the time TempTree is destroyed.
    ~PictureFolder()
    {
        if (!m_movedTo.isEmpty())
            ::rename(encodeName(m_movedTo).constData(), encodeName(path()).constData());
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    QString path() const { return tree.path(); }

    /** Takes the folder away until the end of the test. */
    void moveAway()
    {
        // The new name sits beside the folder, so rename stays within one file system.
        m_movedTo = path() + QStringLiteral("-moved");
        ASSERT_EQ(::rename(encodeName(path()).constData(), encodeName(m_movedTo).constData()), 0);
    }

    // Public so that a test can add files after the folder has been listed.
    TempTree tree;

private:
    QString m_movedTo;
};

// List gives the exact decoded names, the same as FileName, not the readable text the rows show.
QStringList entries(const FileListBox& list)
{
    QStringList names;
    for (int index = 0; index < list.ListCount(); ++index)
        names << list.List(index);
    return names;
}

struct ListingCase {
    const char* name;
    const char* pattern;
    // Exact names in the order the list must show them.
    QStringList expected;
};

void PrintTo(const ListingCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListingTest : public ::testing::TestWithParam<ListingCase> { };

// A fresh listing never keeps a selection, so ListIndex is -1 and FileName is empty.
TEST_P(FileListingTest, ListsMatchingRegularFilesSortedWithoutCase)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QString::fromUtf8(GetParam().pattern));
    EXPECT_EQ(entries(list), GetParam().expected);
    EXPECT_EQ(list.Path(), folder.path());
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FileName(), QString());
}

// Folders, dangling links, links to folders and hidden files never list; equal names
// without case keep the order of their exact names.
const ListingCase kListingCases[] = {
    { "Pictures", kPictures,
        { "a.bmp", "b.JPG", "C.Gif", "d.jpeg", "link.gif", "PHOTO.bmp", "photo.bmp", "Zeta.BMP", kLatin1Name } },
    { "AllFiles", "*.*",
        { "a.bmp", kMatchNothing, "abcdefghijklmnopqrstuvwxyz.12345678901", "b.JPG", "C.Gif", "d.jpeg", "link.gif",
            "notes.txt", "PHOTO.bmp", "photo.bmp", "README", "Zeta.BMP", kLatin1Name } },
    { "MatchNothing", kMatchNothing, { kMatchNothing } },
    { "NoFileMatches", "*.png", {} },
};

INSTANTIATE_TEST_SUITE_P(FileListBox, FileListingTest, ::testing::ValuesIn(kListingCases), RowName());

// Specs match without case: "*.GIF" takes C.Gif and link.gif, "readme" takes README. The new
// pattern also drops the selection made under the old one.
TEST(FileListBox, ReListsOnEachPatternAndClearsTheSelection)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QStringLiteral("*.txt"));
    EXPECT_EQ(entries(list), QStringList { "notes.txt" });
    list.setListIndex(0);
    list.setPattern(QStringLiteral("*.GIF;readme"));
    EXPECT_EQ(entries(list), (QStringList { "C.Gif", "link.gif", "README" }));
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.GIF;readme"));
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FileName(), QString());
}

// The list keeps the names it read: added.TXT stays unseen until Refresh reads the folder again.
TEST(FileListBox, RefreshShowsFilesAddedSince)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QStringLiteral("*.txt"));
    folder.tree.file(QStringLiteral("added.TXT"));
    EXPECT_EQ(entries(list), QStringList { "notes.txt" });
    list.Refresh();
    EXPECT_EQ(entries(list), (QStringList { "added.TXT", "notes.txt" }));
}

TEST(FileListBox, FileNameJoinsPathToOpenTheVeryFile)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(kPictures);
    // The raw Latin-1 name sorts last in the Pictures row of kListingCases, so the last index
    // selects it.
    list.setListIndex(list.ListCount() - 1);
    ASSERT_EQ(list.FileName(), kLatin1Name);
    // FileName holds the escaped form of the raw name; reading "summer" proves the joined path
    // leads back to the file with the original bytes.
    OpenFile file(list.Path() + QLatin1Char('/') + list.FileName());
    EXPECT_EQ(file.readAll(), QByteArray("summer"));
    list.setListIndex(-1);
    EXPECT_EQ(list.FileName(), QString());
}

struct FailureCase {
    const char* name;
    /** Breaks the listing that list, showing tree with the pattern "*.txt", tries next. */
    std::function<void(FileListBox& list, PictureFolder& tree)> act;
    // The error number the action must throw.
    int expected;
};

void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListFailureTest : public ::testing::TestWithParam<FailureCase> { };

// After setup, index 1 is selected under "*.bmp;*.txt". Each row's action must throw its error
// number and leave the entries, path, pattern and selection just as they were, so a failed listing
// never half-applies.
TEST_P(FileListFailureTest, ThrowsAndKeepsTheListAsItWas)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QStringLiteral("*.bmp;*.txt"));
    list.setListIndex(1);
    const QStringList before = entries(list);

    EXPECT_EQ(errorNumberOf([&] { GetParam().act(list, folder); }), GetParam().expected);
    EXPECT_EQ(entries(list), before);
    EXPECT_EQ(list.Path(), folder.path());
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.bmp;*.txt"));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(list.FileName(), before.at(1));
}

// A path to a file and an empty path fail the same way as a missing folder, all with PathNotFound.
const FailureCase kFailureCases[] = {
    { "MissingFolder", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/missing"); }, PathNotFound },
    { "MissingParent", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/missing/deeper"); },
        PathNotFound },
    { "File", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/notes.txt"); }, PathNotFound },
    { "EmptyPath", [](FileListBox& list, PictureFolder&) { list.setPath(QString()); }, PathNotFound },
    { "RefreshAfterFolderWentAway",
        [](FileListBox& list, PictureFolder& f) {
            // The folder was listed before it went away, so only the Refresh that follows finds it
            // gone.
            f.moveAway();
            list.Refresh();
        },
        PathNotFound },
};

INSTANTIATE_TEST_SUITE_P(FileListBox, FileListFailureTest, ::testing::ValuesIn(kFailureCases), RowName());

struct LostFolderCase {
    const char* name;
    /** Makes the folder impossible to list. */
    std::function<void(PictureFolder& folder)> lose;
};

const LostFolderCase kLostFolders[] = {
    { "moved away", [](PictureFolder& f) { f.moveAway(); } },
    { "replaced by a file",
        [](PictureFolder& f) {
            f.moveAway();
            // After moveAway the original path is free, so a plain file can take it.
            QFile file(f.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("now a file");
        } },
    { "unreadable", [](PictureFolder& f) { ASSERT_EQ(::chmod(encodeName(f.path()).constData(), 0), 0); } },
};

TEST(FileListBox, APatternNeverFailsForAFolderThatCanNoLongerBeListed)
{
    // The cases run in one loop rather than as parameters, because a case that cannot be set up on
    // this machine is skipped with continue.
    for (const LostFolderCase& row : kLostFolders) {
        SCOPED_TRACE(row.name);
        PictureFolder folder;
        FileListBox list(nullptr);
        list.setPath(folder.path());
        list.setListIndex(0);
        row.lose(folder);
        const QString lost = folder.path();
        // A separate list probes the lost path: if it still lists (root ignoring mode 0), the case
        // cannot be tested, so the mode is restored for cleanup and the case skipped.
        if (errorNumberOf([&] { FileListBox(nullptr).setPath(lost); }) == 0) {
            ::chmod(encodeName(lost).constData(), 0700);
            continue; // root lists an unreadable folder all the same
        }

        // Unlike Refresh, a new pattern on a folder that can no longer be read throws nothing: the
        // list keeps the pattern and the path and simply empties.
        EXPECT_EQ(errorNumberOf([&] { list.setPattern(QStringLiteral("*.bmp")); }), 0);
        EXPECT_EQ(list.Pattern(), QStringLiteral("*.bmp"));
        EXPECT_EQ(list.Path(), lost);
        EXPECT_EQ(list.ListCount(), 0);
        EXPECT_EQ(list.ListIndex(), -1);
        EXPECT_NE(errorNumberOf([&] { list.Refresh(); }), 0); // reading the folder still reports it

        // The next folder lists under the pattern given meanwhile.
        TempTree other;
        other.file(QStringLiteral("x.bmp"));
        other.file(QStringLiteral("y.txt"));
        // The pattern set while the folder was lost carries over to the next path, so only x.bmp
        // matches "*.bmp".
        list.setPath(other.path());
        EXPECT_EQ(entries(list), QStringList { "x.bmp" });
        ::chmod(encodeName(lost).constData(), 0700);
        // In the replaced-by-a-file case the plain file is removed here, so PictureFolder's
        // destructor can move the folder back to its path.
        if (QFileInfo(lost).isFile())
            QFile::remove(lost);
    }
}

struct PathCase {
    const char* name;
    const char* before; ///< put before the tree's path
    const char* after; ///< put after it
    const char* expectedAfter; ///< what Path has after the tree's path
    // What Path has before the tree's path.
    const char* expectedBefore;
};

void PrintTo(const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListPathTest : public ::testing::TestWithParam<PathCase> { };

// The same folder must list whatever the spelling. Trailing separators go but doubled ones stay:
// before "/" with the tree's absolute path gives "//" at the start, and Path keeps it.
TEST_P(FileListPathTest, NormalisesTheEndAndKeepsDoubledSeparatorsInside)
{
    const PathCase& row = GetParam();
    TempTree tree;
    tree.file(QStringLiteral("Pictures/one.bmp"));
    FileListBox list(nullptr);
    list.setPath(QString::fromUtf8(row.before) + tree.path() + QString::fromUtf8(row.after));
    EXPECT_EQ(list.Path(), QString::fromUtf8(row.expectedBefore) + tree.path() + QString::fromUtf8(row.expectedAfter));
    EXPECT_EQ(entries(list), QStringList { "one.bmp" });
}

const PathCase kPathCases[] = {
    { "AsGiven", "", "/Pictures", "/Pictures", "" },
    { "TrailingSeparator", "", "/Pictures/", "/Pictures", "" },
    { "SeveralTrailingSeparators", "", "/Pictures///", "/Pictures", "" },
    { "DoubledInside", "", "//Pictures", "//Pictures", "" },
    { "DoubledAtTheStart", "/", "/Pictures", "/Pictures", "/" },
};

INSTANTIATE_TEST_SUITE_P(FileListBox, FileListPathTest, ::testing::ValuesIn(kPathCases), RowName());

// Trimming trailing separators stops at the root: "/", "//" and "///" all become "/", never an
// empty path and never "//".
TEST(FileListBox, RootKeepsItsSeparator)
{
    FileListBox list(nullptr);
    for (const char* root : { "/", "//", "///" }) {
        SCOPED_TRACE(root);
        list.setPath(QString::fromLatin1(root));
        EXPECT_EQ(list.Path(), QStringLiteral("/"));
    }
}

// Without setPath the list starts on the process's current folder with "*.*", so it shows the
// entries of the AllFiles row. A relative path given later resolves against that folder.
TEST(FileListBox, StartsOnTheCurrentFolderWithAllFiles)
{
    PictureFolder folder;
    const CurrentFolder inside(folder.path());
    ASSERT_TRUE(inside.entered());
    FileListBox list(nullptr);
    // getcwd reports the folder with links resolved, so the expected path is made canonical too.
    EXPECT_EQ(list.Path(), canonical(folder.path()));
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.*"));
    EXPECT_EQ(entries(list), kListingCases[1].expected);
    EXPECT_EQ(list.ListIndex(), -1);

    list.setPath(QStringLiteral("pics.bmp"));
    EXPECT_EQ(list.Path(), canonical(folder.path()) + QStringLiteral("/pics.bmp"));
    EXPECT_EQ(entries(list), QStringList { "inside.bmp" });
}

// A current folder that no longer exists does not make construction throw: the list starts empty
// and still takes a new path.
TEST(FileListBox, StartsEmptyWhenTheCurrentFolderIsGone)
{
    TempTree tree;
    const QString gone = tree.folder(QStringLiteral("gone"));
    const CurrentFolder inside(gone);
    ASSERT_TRUE(inside.entered());
    ASSERT_EQ(::rmdir(encodeName(gone).constData()), 0);
    FileListBox list(nullptr);
    EXPECT_EQ(list.ListCount(), 0);
    list.setPath(tree.path());
    EXPECT_EQ(list.Path(), tree.path());
}

// The list takes its parent form's font, shows no icon on any row and paints the space below its
// rows white.
TEST(FileListBox, LooksPlainOnWhite)
{
    QWidget form;
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 13);
    form.setFont(font);
    PictureFolder folder;
    FileListBox list(&form);
    list.setPath(folder.path());
    form.resize(200, 400);
    list.resize(200, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(list.font().family(), font.family());
    EXPECT_EQ(list.font().pointSize(), font.pointSize());
    for (int index = 0; index < list.ListCount(); ++index)
        EXPECT_TRUE(list.model()->index(index, 0).data(Qt::DecorationRole).isNull());
    const QImage shot = list.viewport()->grab().toImage();
    // Five pixels above the bottom of a 400-pixel viewport lies below the last row, on the list's
    // own background.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 5), QColor(Qt::white));
}

// --- file list: order --------------------------------------------------------------------------

/** The order the lists must show, built apart from the code under test. */
class ReferenceOrder {
public:
    // Case-insensitive Slovak collation; where it calls two names equal, plain QString comparison
    // by UTF-16 code units breaks the tie, so "PHOTO.bmp" sorts before "photo.bmp" because 'P' <
    // 'p'.
    ReferenceOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }

    int compare(const QString& left, const QString& right) const { return m_collator.compare(left, right); }
    bool operator()(const QString& left, const QString& right) const
    {
        const int order = compare(left, right);
        return order != 0 ? order < 0 : left < right;
    }

    QStringList sorted(QStringList names) const
    {
        // Passes the object itself as the comparator, so the same tie rule applies to every pair.
        std::sort(names.begin(), names.end(), *this);
        return names;
    }

private:
    // In Slovak "ch" is a letter of its own after "h", so "hrad" sorts before "Chata"; č, š and ž
    // follow c, s and z.
    QCollator m_collator { QLocale(QLocale::Slovak, QLocale::Slovakia) };
};

// Heavy on "c" and "h" in both cases, and on what sorts before letters.
const QStringList kCheapPieces = { "a", "A", "b", "c", "C", "h", "H", "ch", "Ch", "i", "s", "z", "Z", "0", "1", "9",
    " ", "_", "-", ".", ",", "(", ")", "[", "'", "\"", "+", "&", "!", "~", "$", "`", "\\", "x" };

/** Every printable ASCII character alone, then names that put "ch", case and punctuation side by side. */
QStringList trickyCheapNames()
{
    QStringList names;
    // All 95 printable characters from 0x20 to 0x7E, each as a one-character name.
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
    // Maps any comparison result to -1, 0 or 1, since only the signs of the two orders can be
    // compared.
    return (value > 0) - (value < 0);
}

int keyOrder(const QByteArray& left, const QByteArray& right)
{
    // Compares the keys byte by byte, as a plain byte comparison would.
    return sign(left.compare(right));
}

// For printable ASCII names, asciiSortKey must give byte strings whose plain comparison reproduces
// the collator exactly, ties included. All 438 names (95 single characters, 43 tricky ones, 300
// random) meet each other: 191,844 pairs.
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
    // Tabs, newlines, DEL and characters beyond ASCII each give no key, so names holding them are
    // left to the full collator.
    for (const char* name : { "\xC3\xA1", "a\tb", "a\nb", "a\x7F", "\xC3\xA4", "c\xCC\x8C", "\xC3\x9F",
             "a\xC2\xA0"
             "b",
             "it\xE2\x80\x99s" })
        EXPECT_FALSE(asciiSortKey(QString::fromUtf8(name))) << name;
    // A raw byte that is not UTF-8, escaped by decodeName, has no key either.
    EXPECT_FALSE(asciiSortKey(decodeName("\x8A"
                                         "kola")));
    // Every printable ASCII character together, the ends of each range included, does get a key.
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
    // 1500 random mixed names plus the tricky ASCII ones, so names with and without cheap keys
    // meet in one sort; the result must equal the reference order exactly, ties and all.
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
    // Zero, one, twenty, half, all and more than all: every count must work, and past the size mid
    // simply takes the whole list.
    for (const qsizetype count :
        { qsizetype { 0 }, qsizetype { 1 }, qsizetype { 20 }, names.size() / 2, names.size(), names.size() + 5 }) {
        SCOPED_TRACE(count);
        FileNameSorter sorter(names);
        QStringList first = sorter.firstSorted(count);
        // Only the first count names are promised in final order; the rest may come in any order.
        EXPECT_EQ(first.mid(0, count), expected.mid(0, count));
        // Sorting both by plain code units shows first holds every name exactly once, with nothing
        // lost or doubled.
        std::sort(first.begin(), first.end());
        QStringList all = names;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(first, all);
        // A full sort after a partial one must still give the whole reference order.
        EXPECT_EQ(sorter.sorted(), expected);
    }
}

TEST(FileListBox, ListsInSlovakOrder)
{
    TempTree tree;
    // Created out of order, so that the folder's own order proves nothing.
    const QStringList expected = { "\u00E1bel.jpg", "cesta.jpg", "\u010Daj.jpg", "\u010Ealeko.jpg", "dom.jpg",
        "hrad.jpg", "Chata.jpg", "chata.jpg", "izba.jpg", "\u0160tefan.jpg", "Zebra.jpg", "\u017Eaba.jpg" };
    // Makes the last six first and then the first six, so a folder that returned entries in
    // creation order would still list them wrongly.
    for (const QString& name : QStringList { expected.mid(6) + expected.mid(0, 6) })
        tree.file(name);
    FileListBox list(nullptr);
    list.setPath(tree.path());
    EXPECT_EQ(entries(list), expected);
}

/** Records which entries the list showed at its first paint. */
class FirstPaintRecorder : public QObject {
public:
    // Filters the viewport rather than the list, because a scroll area's paint events go to its
    // viewport.
    explicit FirstPaintRecorder(FileListBox& list)
        : m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }

    bool painted = false;
    int count = -1;
    QStringList shown;

protected:
    // Only the first paint is recorded: the entry count and each entry whose row lies in the
    // visible area. Returning false lets the paint go on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            count = m_list.ListCount();
            for (int row = 0; row < m_list.ListCount(); ++row) {
                if (m_list.visualRect(m_list.model()->index(row, 0)).intersects(m_list.viewport()->rect()))
                    shown << m_list.List(row);
            }
        }
        return false;
    }

private:
    FileListBox& m_list;
};

TEST(FileListBox, ShownListPaintsItsFinalFirstRowsWhileItSortsTheRest)
{
    TempTree tree;
    QStringList names = randomNames(kCheapPieces, 400, 8, 41);
    // Names must be unique because each becomes a file.
    names.removeDuplicates();
    for (QString& name : names)
        name = QStringLiteral("x") + name + QStringLiteral(".txt");
    names.removeDuplicates();
    for (const QString& name : names)
        tree.file(name);
    FileListBox list(nullptr);
    list.resize(200, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Scrolled to the end, with the last entry selected: the new listing starts afresh.
    list.setPath(tree.path());
    list.setListIndex(list.ListCount() - 1);
    // Lets the list scroll to the selected last entry before the check below.
    QCoreApplication::processEvents();
    // Without a scrolled start, a first paint of the top rows would prove nothing.
    ASSERT_GT(list.verticalScrollBar()->value(), 0);

    const FirstPaintRecorder recorder(list);
    list.Refresh();
    const QStringList expected = ReferenceOrder().sorted(names);
    // Refresh must end with every name in final order and nothing selected.
    EXPECT_EQ(entries(list), expected);
    EXPECT_EQ(list.ListIndex(), -1);
    ASSERT_TRUE(recorder.painted);
    // The list already held every entry at its first paint, yet the rows painted must already be
    // the true first ones.
    EXPECT_EQ(recorder.count, expected.size());
    ASSERT_FALSE(recorder.shown.isEmpty());
    EXPECT_EQ(recorder.shown, expected.mid(0, recorder.shown.size()));
}

// --- file list: display --------------------------------------------------------------------------

struct DisplayCase {
    const char* name;
    const char* file; ///< raw bytes, decoded as the file layer does
    // What the row shows.
    const char* shown; ///< UTF-8
};

void PrintTo(const DisplayCase& row, std::ostream* out)
{
    *out << row.name;
}

class DisplayNameTest : public ::testing::TestWithParam<DisplayCase> { };

TEST_P(DisplayNameTest, ShowsNamesReadablyOnOneLine)
{
    // displayName turns an exact decoded name into the text a row shows; the exact name itself is
    // not changed.
    EXPECT_EQ(displayName(decodeName(QByteArray(GetParam().file))), QString::fromUtf8(GetParam().shown));
}

// Rows cover UTF-8 names, Windows-1250 bytes alone and beside UTF-8, control characters, line and
// paragraph separators, direction controls and right-to-left letters. Shown text stays on one line
// with direction controls neutralised, while right-to-left letters stay as they are.
const DisplayCase kDisplayCases[] = {
    { "PlainName", "Photo 1.jpg", "Photo 1.jpg" },
    { "Utf8Name",
        "\xC4\x8D"
        "aj.jpg",
        "\xC4\x8D"
        "aj.jpg" },
    { "Windows1250Letters",
        "\x8A"
        "kola \xE8"
        "aj \x9E"
        "aba.txt",
        "\xC5\xA0kola \xC4\x8D"
        "aj \xC5\xBE"
        "aba.txt" },
    { "Windows1250BesideUtf8", "\xC5\xBE\x8A.txt", "\xC5\xBE\xC5\xA0.txt" },
    { "NewLine", "line\nbreak.txt",
        "line\xE2\x90\x8A"
        "break.txt" },
    { "CarriageReturnAndTab", "a\r\tb",
        "a\xE2\x90\x8D\xE2\x90\x89"
        "b" },
    { "Delete", "a\x7F", "a\xE2\x90\xA1" },
    { "NextLine",
        "a\xC2\x85"
        "b",
        "a\xEF\xBF\xBD"
        "b" },
    { "LineSeparator",
        "a\xE2\x80\xA8"
        "b",
        "a\xEF\xBF\xBD"
        "b" },
    { "RightToLeftOverride", "bidi\xE2\x80\xAEgnp.txt", "bidi\xEF\xBF\xBDgnp.txt" },
    { "DirectionMarkAndIsolates", "a\xE2\x80\x8F\xE2\x81\xA7z\xE2\x81\xA9.txt",
        "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD.txt" },
    { "RightToLeftLettersStay", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt" },
    { "ByteWindows1250LeavesUndefined",
        "a\x81"
        "b",
        "a\xEF\xBF\xBD"
        "b" },
};

INSTANTIATE_TEST_SUITE_P(FileListBox, DisplayNameTest, ::testing::ValuesIn(kDisplayCases), RowName());

// Rows show readable text, while List and FileName keep exact names, and the order follows the
// exact names, not the shown ones.
TEST(FileListBox, ShowsReadableTextButKeepsExactNames)
{
    TempTree tree;
    tree.fileWithRawName("line\nbreak.txt", "one");
    tree.fileWithRawName("\x8A"
                         "kola.txt",
        "two");
    tree.fileWithRawName("\xC8"
                         "ierna.txt",
        "three");
    tree.file(QStringLiteral("plain.txt"));
    FileListBox list(nullptr);
    list.setPath(tree.path());
    const QStringList exact = { decodeName("line\nbreak.txt"), "plain.txt",
        decodeName("\x8A"
                   "kola.txt"),
        decodeName("\xC8"
                   "ierna.txt") };
    const QStringList listed = entries(list);
    EXPECT_EQ(listed, ReferenceOrder().sorted(exact));
    QStringList shown;
    for (int row = 0; row < list.ListCount(); ++row)
        shown << list.model()->index(row, 0).data().toString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("line\xE2\x90\x8A"
                                                 "break.txt")));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\xC5\xA0kola.txt")));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\xC4\x8Cierna.txt")));

    // Selecting by the exact name gives that name back through FileName, and opening it reads the
    // file made with the line break in its raw name.
    list.setListIndex(static_cast<int>(listed.indexOf(exact[0])));
    EXPECT_EQ(list.FileName(), exact[0]);
    EXPECT_EQ(OpenFile(list.Path() + QLatin1Char('/') + list.FileName()).readAll(), QByteArray("one"));
    list.setListIndex(static_cast<int>(listed.indexOf(exact[2])));
    EXPECT_EQ(OpenFile(list.Path() + QLatin1Char('/') + list.FileName()).readAll(), QByteArray("two"));
    // The name with a line break takes one row like any other.
    for (int row = 0; row < list.ListCount(); ++row)
        EXPECT_EQ(list.sizeHintForRow(row), list.sizeHintForRow(0)) << "row " << row;
}

// --- file list: Click ---------------------------------------------------------------------------

class FileListClickTest : public ::testing::Test {
protected:
    // The handlers are attached last, so nothing raised while setting up the list is recorded.
    void SetUp() override
    {
        for (const char* name : { "a.txt", "b.txt", "c.txt" })
            tree.file(QString::fromLatin1(name));
        list.setPath(tree.path());
        list.resize(200, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Records ListIndex at the moment onClick runs, which shows the selection has already
        // moved when the event is raised.
        list.onClick = [this] { events << QStringLiteral("click:%1").arg(list.ListIndex()); };
        list.onMouseDown = [this] { events << QStringLiteral("down"); };
        list.onMouseUp = [this] { events << QStringLiteral("up"); };
    }

    QPoint centreOf(int row) { return list.visualRect(list.model()->index(row, 0)).center(); }

    TempTree tree;
    FileListBox list { nullptr };
    QStringList events;
};

// Clicking the entry that is already selected still raises a click, always after MouseDown and
// MouseUp.
TEST_F(FileListClickTest, EachLeftClickOnAnEntryClicksOnceAlsoOnTheSelectedOne)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(events, (QStringList { "down", "up", "click:1" }));
    events.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(events, (QStringList { "down", "up", "click:1" }));
    events.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(events, (QStringList { "down", "up", "click:2" }));
    EXPECT_EQ(list.FileName(), QStringLiteral("c.txt"));
}

// Right and middle clicks and a left click in the empty space below the three rows each raise
// MouseUp, three in all, but never Click.
TEST_F(FileListClickTest, NoClickForOtherButtonsOrEmptySpace)
{
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centreOf(0));
    QTest::mouseClick(list.viewport(), Qt::MiddleButton, {}, centreOf(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(100, 190));
    EXPECT_FALSE(events.join(QLatin1Char(',')).contains(QStringLiteral("click")));
    EXPECT_EQ(events.count(QStringLiteral("up")), 3);
}

// Each key that moves the selection raises one click; PageDown from the top of three short rows
// reaches the last one.
TEST_F(FileListClickTest, EachKeyboardMoveClicksOnce)
{
    struct Step {
        Qt::Key key;
        int index;
        // The number of events recorded so far, not the clicks from this step alone.
        int clicks;
    };
    // Moves that stay on the same entry (End at the end, Up at the top) raise nothing.
    const Step steps[] = {
        { Qt::Key_Down, 0, 1 },
        { Qt::Key_Down, 1, 2 },
        { Qt::Key_End, 2, 3 },
        { Qt::Key_End, 2, 3 },
        { Qt::Key_Up, 1, 4 },
        { Qt::Key_Home, 0, 5 },
        { Qt::Key_Up, 0, 5 },
        { Qt::Key_PageDown, 2, 6 },
    };
    for (const Step& step : steps) {
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(list.ListIndex(), step.index) << "after key " << step.key;
        EXPECT_EQ(events.size(), step.clicks) << "after key " << step.key;
    }
    EXPECT_EQ(events.last(), QStringLiteral("click:2"));
}

TEST_F(FileListClickTest, SettingListIndexFromCodeRaisesNothing)
{
    list.setListIndex(2);
    list.setListIndex(0);
    EXPECT_EQ(list.FileName(), QStringLiteral("a.txt"));
    EXPECT_TRUE(events.isEmpty());
}

// --- folder list --------------------------------------------------------------------------------

/** photos/2023 with visible, hidden and linked subfolders and a file. */
class FolderTree {
public:
    // Besides the year folder's visible subfolders, it holds a hidden .cache that must be skipped,
    // notes.txt, which is no folder, and linked, a link to a folder elsewhere that must be listed.
    FolderTree()
    {
        for (const char* name : { "summer", "Autumn", "winter", ".cache" })
            tree.folder(QStringLiteral("photos/2023/") + QString::fromLatin1(name));
        tree.file(QStringLiteral("photos/2023/notes.txt"));
        tree.folder(QStringLiteral("elsewhere"));
        // The target is absolute, so the link reaches elsewhere from inside photos/2023.
        makeSymlink(tree.path() + QStringLiteral("/elsewhere"), year() + QStringLiteral("/linked"));
    }

    QString year() const { return tree.path() + QStringLiteral("/photos/2023"); }

    TempTree tree;
};

/** The folders from the root down to path, as a folder list shows them first. */
QStringList ancestorsOf(const QString& path)
{
    QStringList folders { QStringLiteral("/") };
    QString folder;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + part;
        folders << folder;
    }
    return folders;
}

QStringList folders(const DirListBox& list)
{
    // Full paths through List, not the shown text.
    QStringList paths;
    for (int index = 0; index < list.ListCount(); ++index)
        paths << list.List(index);
    return paths;
}

QStringList texts(const DirListBox& list)
{
    // The text each row shows through the model.
    QStringList shown;
    for (int index = 0; index < list.ListCount(); ++index)
        shown << list.model()->index(index, 0).data().toString();
    return shown;
}

// Rows run from the root down to the path, then its subfolders sorted, with the link in and the
// hidden folder and the file out. Rows show only the last name, except "/" for the root, the
// current row is the path itself, and List outside 0 to count - 1 gives an empty string.
TEST(DirListBox, ShowsTheAncestorsThenTheVisibleSubfolders)
{
    FolderTree tree;
    DirListBox list(nullptr);
    list.setPath(tree.year());
    const QStringList ancestors = ancestorsOf(tree.year());
    QStringList expected = ancestors;
    for (const char* name : { "Autumn", "linked", "summer", "winter" })
        expected << tree.year() + QLatin1Char('/') + QString::fromLatin1(name);
    EXPECT_EQ(folders(list), expected);
    EXPECT_EQ(texts(list).first(), QStringLiteral("/"));
    // Starting two rows before the last ancestor, so the texts start at "photos".
    EXPECT_EQ(texts(list).mid(ancestors.size() - 2),
        (QStringList { "photos", "2023", "Autumn", "linked", "summer", "winter" }));
    EXPECT_EQ(list.currentRow(), ancestors.size() - 1);
    EXPECT_EQ(list.List(-1), QString());
    EXPECT_EQ(list.List(list.ListCount()), QString());
}

TEST(DirListBox, IndentsEachLevelFurther)
{
    FolderTree tree;
    DirListBox list(nullptr);
    list.setPath(tree.year());
    list.resize(400, 40 * list.ListCount());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // With no focus and no current index, no highlight paints, so the first non-white pixel in a
    // row is where its indented content starts.
    list.clearFocus();
    list.setCurrentIndex(QModelIndex());
    const QImage shot = list.viewport()->grab().toImage();
    // Scans column by column, leftmost first, for any non-white pixel inside the row's band; -1 if
    // the row is blank.
    auto inkStart = [&](int row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                if (shot.pixelColor(x, y) != QColor(Qt::white))
                    return x;
            }
        }
        return -1;
    };
    const int pathRow = static_cast<int>(ancestorsOf(tree.year()).size()) - 1;
    // Each ancestor and the path's first subfolder start further right than the row above.
    for (int row = 1; row <= pathRow + 1; ++row)
        EXPECT_GT(inkStart(row), inkStart(row - 1)) << "row " << row;
    // The path's subfolders share one indent.
    for (int row = pathRow + 2; row < list.ListCount(); ++row)
        EXPECT_EQ(inkStart(row), inkStart(pathRow + 1)) << "row " << row;
}

TEST(DirListBox, RootListsItsOwnSubfolders)
{
    DirListBox list(nullptr);
    list.setPath(QStringLiteral("/"));
    EXPECT_EQ(list.Path(), QStringLiteral("/"));
    EXPECT_EQ(list.currentRow(), 0);
    QStringList expected { QStringLiteral("/") };
    // Builds the expected rows apart from the list, dropping dot-named folders, and both sides are
    // sorted since listFolder's order need not match the list's.
    const QStringList names = listFolder(QStringLiteral("/"), EntryKind::Folders);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')))
            expected << QLatin1Char('/') + name;
    }
    QStringList listed = folders(list);
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

TEST(DirListBox, DoubledSeparatorIsKeptInPath)
{
    FolderTree tree;
    DirListBox list(nullptr);
    list.setPath(QLatin1Char('/') + tree.year() + QLatin1Char('/'));
    EXPECT_EQ(list.Path(), QLatin1Char('/') + tree.year());
    // Four subfolders: Autumn, linked, summer and winter. ancestorsOf skips empty parts, so the
    // doubled separator adds no ancestor.
    EXPECT_EQ(list.ListCount(), ancestorsOf(tree.year()).size() + 4);
    // The current row is the path as Path gives it, doubled separator and all.
    EXPECT_EQ(list.List(list.currentRow()), list.Path());
}

/** Counts how often a list asks its style for a standard icon. */
class IconCountingStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        ++calls;
        return QProxyStyle::standardIcon(which, option, widget);
    }

    // Mutable because standardIcon is const.
    mutable int calls = 0;
};

qint64 peakResidentBytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, hence × 1024; being a peak, it can only grow.
    return qint64(usage.ru_maxrss) * 1024;
}

TEST(DirListBox, AFolderOfManySubfoldersTakesNoIconAndLittleMemoryPerRow)
{
    TempTree tree;
    const QString many = tree.folder(QStringLiteral("many"));
    constexpr int kSubfolders = 3000;
    for (int serial = 0; serial < kSubfolders; ++serial)
        ASSERT_EQ(::mkdir(encodeName(many + QStringLiteral("/folder %1").arg(serial)).constData(), 0700), 0);
    // Declared before the list, so the style outlives the list that uses it.
    IconCountingStyle style;
    DirListBox list(nullptr);
    list.setStyle(&style);
    list.resize(200, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const qint64 before = peakResidentBytes();
    list.setPath(many);
    // Grabbing at the top and again after scrolling to the bottom makes rows at both ends paint.
    list.viewport()->grab();
    list.scrollToBottom();
    list.viewport()->grab();
    EXPECT_EQ(list.ListCount(), ancestorsOf(many).size() + kSubfolders);
    // The style used to make and decode both folder pictures again for every row: 140 KB each.
    EXPECT_LE(style.calls, 2);
    // The peak may grow by less than 32 MiB: 32 << 20 = 33,554,432 bytes, about 11 KB for each of
    // 3000 rows.
    EXPECT_LT(peakResidentBytes() - before, qint64(32) << 20);
}

TEST(DirListBox, ShowsNamesReadablyOnOneRowButKeepsExactFolders)
{
    TempTree tree;
    const QByteArray raw[] = { "two\nlines", "bidi\xE2\x80\xAEgnp.txt",
        "\x8A"
        "kola" };
    for (const QByteArray& name : raw)
        ASSERT_EQ(::mkdir((encodeName(tree.path()) + '/' + name).constData(), 0700), 0);
    DirListBox list(nullptr);
    list.setPath(tree.path());
    // Skips the ancestor rows; the shown texts are sorted because they need not keep the order of
    // the exact names.
    QStringList shown = texts(list).mid(ancestorsOf(tree.path()).size());
    shown.sort();
    EXPECT_EQ(shown,
        (QStringList { QString::fromUtf8("bidi\xEF\xBF\xBDgnp.txt"), QString::fromUtf8("two\xE2\x90\x8Alines"),
            QString::fromUtf8("\xC5\xA0kola") }));
    for (const QByteArray& name : raw)
        EXPECT_TRUE(folders(list).contains(tree.path() + QLatin1Char('/') + decodeName(name))) << name.toStdString();
    for (int row = 0; row < list.ListCount(); ++row)
        EXPECT_EQ(list.sizeHintForRow(row), list.sizeHintForRow(0)) << "row " << row;
}

class DirListChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setPath(tree.year());
        // Attached after the first setPath, so only later changes are recorded, each with the Path
        // the list holds when it raises the change.
        list.onChange = [this] { changes << list.Path(); };
        list.resize(300, 600);
    }

    int rowOf(const QString& folder) const { return static_cast<int>(folders(list).indexOf(folder)); }

    void showList()
    {
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QPoint centreOf(int row) { return list.visualRect(list.model()->index(row, 0)).center(); }

    FolderTree tree;
    DirListBox list { nullptr };
    QStringList changes;
};

TEST_F(DirListChangeTest, SettingPathRaisesChangeOnlyWhenItDiffers)
{
    const QString summer = tree.year() + QStringLiteral("/summer");
    list.setPath(summer);
    EXPECT_EQ(changes, QStringList { summer });
    EXPECT_EQ(list.List(list.currentRow()), summer);
    // Setting the same folder again, with a trailing separator or not, and a Refresh raise
    // nothing.
    list.setPath(summer);
    list.setPath(summer + QLatin1Char('/'));
    list.Refresh();
    EXPECT_EQ(changes, QStringList { summer });
}

// A missing folder and a file both throw PathNotFound, keep the path and rows, and raise no
// change.
TEST_F(DirListChangeTest, FailedSetPathThrowsAndKeepsEverything)
{
    const QStringList before = folders(list);
    struct Row {
        const char* name;
        QString path;
    };
    const Row rows[] = {
        { "missing", tree.year() + QStringLiteral("/missing") },
        { "file", tree.year() + QStringLiteral("/notes.txt") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorNumberOf([&] { list.setPath(row.path); }), PathNotFound);
        EXPECT_EQ(list.Path(), tree.year());
        EXPECT_EQ(folders(list), before);
    }
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(DirListChangeTest, ErrorOfAChangeRaisedByCodeReachesTheCaller)
{
    // Only to keep a dispatcher's report from waiting on a real box, should the error go there.
    fixtures::RecordingMsgBox boxes;
    fixtures::RecordingEnd end;
    list.onChange = [] { throw RuntimeError(FileNotFound); };
    // An error thrown from onChange during a setPath made by code reaches that caller instead of
    // the runtime's report, and the new path has already been taken.
    EXPECT_EQ(errorNumberOf([&] { list.setPath(tree.year() + QStringLiteral("/winter")); }), FileNotFound);
    EXPECT_EQ(list.Path(), tree.year() + QStringLiteral("/winter"));
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(DirListChangeTest, TheFileListOfItsChangeTakesTheFolderAsTheFolderListReadIt)
{
    // Entering a folder reads it once: a file made after the folder list read the folder shows
    // only once the file list reads it again, through its own Refresh or from another folder list.
    const QString summer = tree.year() + QStringLiteral("/summer");
    tree.tree.file(QStringLiteral("photos/2023/summer/beach.jpg"));
    FileListBox files(nullptr);
    QStringList shared;
    QStringList refreshed;
    // later.jpg is made after the folder list read summer but before the file list's setPath, so
    // the file list shows only beach.jpg until its own Refresh reads the folder again.
    list.onChange = [&] {
        tree.tree.file(QStringLiteral("photos/2023/summer/later.jpg"));
        files.setPath(list.Path());
        shared = entries(files);
        files.Refresh();
        refreshed = entries(files);
    };
    list.setPath(summer);
    EXPECT_EQ(shared, QStringList { "beach.jpg" });
    EXPECT_EQ(refreshed, (QStringList { "beach.jpg", "later.jpg" }));
    // made.txt is made before the folder list enters 2023 again, so this reading includes it and
    // the file list shows it at once.
    list.onChange = [&] { files.setPath(list.Path()); };
    tree.tree.file(QStringLiteral("photos/2023/made.txt"));
    list.setPath(tree.year());
    EXPECT_EQ(entries(files), (QStringList { "made.txt", "notes.txt" }));
}

TEST_F(DirListChangeTest, DoubleClickOpensTheEntry)
{
    showList();
    const QString summer = tree.year() + QStringLiteral("/summer");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(summer)));
    EXPECT_EQ(changes, QStringList { summer });
    EXPECT_EQ(list.Path(), summer);
    EXPECT_EQ(list.List(list.currentRow()), summer);

    const QString photos = tree.tree.path() + QStringLiteral("/photos");
    // Double-clicking an ancestor makes it the path; its rows then end with photos and its only
    // subfolder 2023.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(photos)));
    EXPECT_EQ(changes, (QStringList { summer, photos }));
    EXPECT_EQ(folders(list).mid(rowOf(photos)), (QStringList { photos, photos + QStringLiteral("/2023") }));
}

TEST_F(DirListChangeTest, EnterOpensTheCurrentEntry)
{
    showList();
    // Down moves from the current row, the year folder, to its first subfolder, Autumn; Return
    // opens it as a double click would.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(changes, QStringList { tree.year() + QStringLiteral("/Autumn") });
}

TEST_F(DirListChangeTest, FolderThatWentAwayIsReportedByTheRuntime)
{
    // Here the path change comes from the user, so its error goes to the runtime's report,
    // recorded instead of shown.
    fixtures::RecordingMsgBox boxes;
    fixtures::RecordingEnd end;
    showList();
    const QString winter = tree.year() + QStringLiteral("/winter");
    ASSERT_EQ(::rmdir(encodeName(winter).constData()), 0);
    // winter was removed after it was listed, so its row still exists to be double-clicked.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(winter)));
    // One message box with the error number in its prompt and one end; the path is kept and no
    // change is raised.
    ASSERT_EQ(boxes.calls.size(), 1U);
    EXPECT_TRUE(boxes.calls.front().prompt.contains(QStringLiteral("76")));
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(list.Path(), tree.year());
    EXPECT_TRUE(changes.isEmpty());
}

TEST(DirListBox, StartsOnTheCurrentFolderOrTheRoot)
{
    FolderTree tree;
    {
        const CurrentFolder inside(tree.year());
        ASSERT_TRUE(inside.entered());
        DirListBox list(nullptr);
        // Without setPath the list starts on the process's current folder, links resolved.
        EXPECT_EQ(list.Path(), canonical(tree.year()));
    }
    const QString gone = tree.tree.folder(QStringLiteral("gone"));
    const CurrentFolder inside(gone);
    ASSERT_TRUE(inside.entered());
    ASSERT_EQ(::rmdir(encodeName(gone).constData()), 0);
    DirListBox list(nullptr);
    // With the current folder gone, the list falls back to the root.
    EXPECT_EQ(list.Path(), QStringLiteral("/"));
}

// --- drive list ---------------------------------------------------------------------------------

/** Each entry's root folder, read through Drive as a program would. */
QStringList drives(DriveListBox& list)
{
    // Drive reads the current entry, so each entry is made current in turn and the original one
    // restored afterwards.
    const int kept = list.currentIndex();
    QStringList roots;
    for (int index = 0; index < list.count(); ++index) {
        list.setCurrentIndex(index);
        roots << list.Drive();
    }
    list.setCurrentIndex(kept);
    return roots;
}

bool isInside(const QString& path, const QString& folder)
{
    // The root holds everything; otherwise the path must equal folder or go on after a separator,
    // so "/mnt2" is not inside "/mnt".
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}

TEST(DriveListBox, ListsTheRootFirstAndOnlyVolumesAUserBrowses)
{
    DriveListBox list(nullptr);
    const QStringList roots = drives(list);
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), QStringLiteral("/"));
    // The root entry shows "/" alone or followed by a bracketed label.
    EXPECT_TRUE(list.itemText(0) == QStringLiteral("/") || list.itemText(0).startsWith(QStringLiteral("/ [")));
    QStringList sortedRoots = roots;
    sortedRoots.sort();
    EXPECT_EQ(roots, sortedRoots);
    const QStringList places
        = { QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media"), QDir::homePath() };
    // Each volume after the root lies under /media, /mnt, /run/media or the home folder and is
    // backed by a device under /dev.
    for (const QString& root : roots.mid(1)) {
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const QString& p) { return isInside(root, p); }))
            << root.toStdString();
        EXPECT_TRUE(QStorageInfo(root).device().startsWith("/dev/")) << root.toStdString();
    }
}

TEST(DriveListBox, StartsOnTheVolumeOfTheCurrentFolderAndSetDriveRaisesNothing)
{
    DriveListBox list(nullptr);
    int changes = 0;
    list.onChange = [&] { ++changes; };
    // The list starts on the volume that holds the current folder.
    const QString start = list.Drive();
    EXPECT_TRUE(isInside(QDir::currentPath(), start)) << start.toStdString();
    list.setDrive(QStringLiteral("/"));
    EXPECT_EQ(list.Drive(), QStringLiteral("/"));
    // setDrive takes any path and selects the volume that holds it, so the current folder leads
    // back to the starting entry.
    list.setDrive(QDir::currentPath());
    EXPECT_EQ(list.Drive(), start);
    list.Refresh();
    EXPECT_EQ(list.Drive(), start);
    // Neither setDrive nor Refresh raises a change.
    EXPECT_EQ(changes, 0);
}

TEST(DriveListBox, PickingByTheUserRaisesChangeOnlyForAnotherVolume)
{
    DriveListBox list(nullptr);
    list.setDrive(QStringLiteral("/"));
    int changes = 0;
    list.onChange = [&] { ++changes; };
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Choosing the shown entry again from the popup activates it once more.
    emit list.activated(list.currentIndex());
    EXPECT_EQ(changes, 0);
    if (list.count() < 2)
        return; // this machine mounts no second volume to pick
    // Down picks the next entry, another volume, which raises exactly one change.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(list.Drive(), QStringLiteral("/"));
}

} // namespace
} // namespace forms
