// SPDX-License-Identifier: MIT
// The file list box: what it lists, in which order, how it shows names and raises Click.
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "errornumber.h"
#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "lists/filelistbox.h"
#include "lists/filelistmodel.h"
#include "lists/sortkeys.h"
#include "listtestkit.h"
#include "rowname.h"
#include "temptree.h"

namespace forms {
namespace {

using fixtures::canonical;
using fixtures::CurrentFolder;
using fixtures::entries;
using fixtures::errorNumberOf;
using fixtures::kCheapPieces;
using fixtures::kMatchNothing;
using fixtures::kPictures;
using fixtures::makeSymlink;
using fixtures::randomNames;
using fixtures::ReferenceOrder;
using fixtures::RowName;
using fixtures::TempTree;

// --- what it lists -------------------------------------------------------------------

/** Escaped as the file layer escapes the Latin-1 name "été.jpg". */
const QString kLatin1Name = decodeName(QByteArray("\xE9t\xE9.jpg"));

/** A folder with every kind of entry a file list must sort out. */
class PictureFolder {
public:
    // Each file holds its own name as content. The case pairs photo/PHOTO test the order of names
    // that are equal without case. "pics.bmp" is a folder whose name matches the picture pattern.
    // The three links point to a file, to nothing and to a folder.
    PictureFolder()
    {
        for (const char* name : { "Zeta.BMP", "b.JPG", "a.bmp", "C.Gif", "d.jpeg", "photo.bmp", "PHOTO.bmp",
                 "notes.txt", "README", ".hidden.bmp", kMatchNothing, "abcdefghijklmnopqrstuvwxyz.12345678901" })
            tree.file(QString::fromUtf8(name), name);
        // Created under raw bytes rather than a decoded name, so the file layer must escape it
        // when reading; kLatin1Name is that escaped form.
        tree.fileWithRawName("\xE9t\xE9.jpg", "summer");
        tree.file(QStringLiteral("pics.bmp/inside.bmp"));
        makeSymlink(QStringLiteral("a.bmp"), tree.path() + QStringLiteral("/link.gif"));
        makeSymlink(QStringLiteral("missing.bmp"), tree.path() + QStringLiteral("/broken.jpg"));
        makeSymlink(QStringLiteral("pics.bmp"), tree.path() + QStringLiteral("/folderlink.gif"));
    }

    // Renames a moved folder back, so the tree can remove it at its own path.
    ~PictureFolder()
    {
        // Empty unless moveAway ran.
        if (!m_movedTo.isEmpty())
            ::rename(encodeName(m_movedTo).constData(), encodeName(path()).constData());
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    QString path() const { return tree.path(); }

    /** Takes the folder away until the end of the test. */
    void moveAway()
    {
        m_movedTo = path() + QStringLiteral("-moved");
        // On failure, ASSERT returns from this function only; the test carries on without the
        // folder moved.
        ASSERT_EQ(::rename(encodeName(path()).constData(), encodeName(m_movedTo).constData()), 0);
    }

    TempTree tree;

private:
    QString m_movedTo;
};

// One listing expectation: the pattern set on PictureFolder and the exact names the list must
// show, in order.
struct ListingCase {
    const char* name;
    const char* pattern;
    QStringList expected;
};

// Lets gtest print a row by its name rather than by its bytes.
void PrintTo(const ListingCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListingTest : public ::testing::TestWithParam<ListingCase> { };

TEST_P(FileListingTest, ListsMatchingRegularFilesSortedWithoutCase)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QString::fromUtf8(GetParam().pattern));
    EXPECT_EQ(entries(list), GetParam().expected);
    EXPECT_EQ(list.Path(), folder.path());
    // A fresh listing has no selection: ListIndex is -1 and FileName is empty.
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

// RowName names each instance after its row.
INSTANTIATE_TEST_SUITE_P(FileListBox, FileListingTest, ::testing::ValuesIn(kListingCases), RowName());

TEST(FileListBox, ReListsOnEachPatternAndClearsTheSelection)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QStringLiteral("*.txt"));
    EXPECT_EQ(entries(list), QStringList { "notes.txt" });
    list.setListIndex(0);
    // Several patterns are joined by ";" and matched without case, so "readme" finds README. A new
    // pattern also clears the selection made just before.
    list.setPattern(QStringLiteral("*.GIF;readme"));
    EXPECT_EQ(entries(list), (QStringList { "C.Gif", "link.gif", "README" }));
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.GIF;readme"));
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FileName(), QString());
}

TEST(FileListBox, RefreshShowsFilesAddedSince)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    list.setPattern(QStringLiteral("*.txt"));
    // Added after the listing: the list is a snapshot and shows it only after Refresh.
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
    // The escaped name sorts last under the picture pattern, so the last index selects it.
    list.setListIndex(list.ListCount() - 1);
    ASSERT_EQ(list.FileName(), kLatin1Name);
    // FileName gives the escaped name, and OpenFile accepts it, so joining Path, "/" and FileName
    // reaches the very file whose raw bytes were written.
    OpenFile file(list.Path() + QLatin1Char('/') + list.FileName());
    EXPECT_EQ(file.readAll(), QByteArray("summer"));
    list.setListIndex(-1);
    EXPECT_EQ(list.FileName(), QString());
}

// One way to make the next listing fail, with the error number it must raise.
struct FailureCase {
    const char* name;
    /** Breaks the listing that list, showing tree with the pattern "*.txt", tries next. */
    std::function<void(FileListBox& list, PictureFolder& tree)> act;
    int expected;
};

void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListFailureTest : public ::testing::TestWithParam<FailureCase> { };

// A failed setPath or Refresh throws, and the list keeps its entries, path, pattern and selection.
TEST_P(FileListFailureTest, ThrowsAndKeepsTheListAsItWas)
{
    PictureFolder folder;
    FileListBox list(nullptr);
    list.setPath(folder.path());
    // Two patterns make sure there is an entry at index 1 to select.
    list.setPattern(QStringLiteral("*.bmp;*.txt"));
    list.setListIndex(1);
    const QStringList before = entries(list);

    // errorNumberOf gives the number of the error thrown, or 0 when the call throws nothing.
    EXPECT_EQ(errorNumberOf([&] { GetParam().act(list, folder); }), GetParam().expected);
    EXPECT_EQ(entries(list), before);
    EXPECT_EQ(list.Path(), folder.path());
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.bmp;*.txt"));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(list.FileName(), before.at(1));
}

const FailureCase kFailureCases[] = {
    { "MissingFolder", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/missing"); }, PathNotFound },
    { "MissingParent", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/missing/deeper"); },
        PathNotFound },
    { "File", [](FileListBox& list, PictureFolder& f) { list.setPath(f.path() + "/notes.txt"); }, PathNotFound },
    { "EmptyPath", [](FileListBox& list, PictureFolder&) { list.setPath(QString()); }, PathNotFound },
    { "RefreshAfterFolderWentAway",
        [](FileListBox& list, PictureFolder& f) {
            // The folder goes away after listing, so Refresh must reread a path that no longer
            // exists.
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

// Three ways to lose the folder: renaming it, putting a plain file at its path, or removing all
// its permissions.
const LostFolderCase kLostFolders[] = {
    { "moved away", [](PictureFolder& f) { f.moveAway(); } },
    { "replaced by a file",
        [](PictureFolder& f) {
            // The file takes the old path once the folder has moved off it.
            f.moveAway();
            QFile file(f.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("now a file");
        } },
    { "unreadable", [](PictureFolder& f) { ASSERT_EQ(::chmod(encodeName(f.path()).constData(), 0), 0); } },
};

TEST(FileListBox, APatternNeverFailsForAFolderThatCanNoLongerBeListed)
{
    for (const LostFolderCase& row : kLostFolders) {
        SCOPED_TRACE(row.name);
        PictureFolder folder;
        FileListBox list(nullptr);
        list.setPath(folder.path());
        list.setListIndex(0);
        row.lose(folder);
        const QString lost = folder.path();
        // A fresh box probes whether the lost folder can still be listed; when it can, as with
        // root and an unreadable folder, the permission is restored and the row skipped.
        if (errorNumberOf([&] { FileListBox(nullptr).setPath(lost); }) == 0) {
            ::chmod(encodeName(lost).constData(), 0700);
            continue; // root lists an unreadable folder all the same
        }

        // setPattern keeps the pattern and empties the list without throwing, even though the
        // folder cannot be read.
        EXPECT_EQ(errorNumberOf([&] { list.setPattern(QStringLiteral("*.bmp")); }), 0);
        EXPECT_EQ(list.Pattern(), QStringLiteral("*.bmp"));
        EXPECT_EQ(list.Path(), lost);
        EXPECT_EQ(list.ListCount(), 0);
        EXPECT_EQ(list.ListIndex(), -1);
        // Refresh rereads the folder, so it does report the failure.
        EXPECT_NE(errorNumberOf([&] { list.Refresh(); }), 0); // reading the folder still reports it

        // The next folder lists under the pattern given meanwhile.
        TempTree other;
        other.file(QStringLiteral("x.bmp"));
        other.file(QStringLiteral("y.txt"));
        // The next folder is listed under "*.bmp", the pattern set while the folder was lost, so
        // "y.txt" stays out.
        list.setPath(other.path());
        EXPECT_EQ(entries(list), QStringList { "x.bmp" });
        ::chmod(encodeName(lost).constData(), 0700);
        // A file left at the old path would block the destructor's rename back, so it is removed.
        if (QFileInfo(lost).isFile())
            QFile::remove(lost);
    }
}

// Text around the tree's path in the input, and what Path must show around it.
struct PathCase {
    const char* name;
    const char* before; ///< put before the tree's path
    const char* after; ///< put after it
    const char* expectedAfter; ///< what Path has after the tree's path
    const char* expectedBefore;
};

void PrintTo(const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class FileListPathTest : public ::testing::TestWithParam<PathCase> { };

TEST_P(FileListPathTest, NormalisesTheEndAndKeepsDoubledSeparatorsInside)
{
    const PathCase& row = GetParam();
    TempTree tree;
    tree.file(QStringLiteral("Pictures/one.bmp"));
    FileListBox list(nullptr);
    // For example, "TrailingSeparator" passes tree + "/Pictures/" and expects tree + "/Pictures".
    list.setPath(QString::fromUtf8(row.before) + tree.path() + QString::fromUtf8(row.after));
    EXPECT_EQ(list.Path(), QString::fromUtf8(row.expectedBefore) + tree.path() + QString::fromUtf8(row.expectedAfter));
    EXPECT_EQ(entries(list), QStringList { "one.bmp" });
}

// Trailing separators are dropped but doubled ones inside are kept; "DoubledAtTheStart" puts an
// extra "/" before the tree's path, and Path keeps it.
const PathCase kPathCases[] = {
    { "AsGiven", "", "/Pictures", "/Pictures", "" },
    { "TrailingSeparator", "", "/Pictures/", "/Pictures", "" },
    { "SeveralTrailingSeparators", "", "/Pictures///", "/Pictures", "" },
    { "DoubledInside", "", "//Pictures", "//Pictures", "" },
    { "DoubledAtTheStart", "/", "/Pictures", "/Pictures", "/" },
};

INSTANTIATE_TEST_SUITE_P(FileListBox, FileListPathTest, ::testing::ValuesIn(kPathCases), RowName());

TEST(FileListBox, RootKeepsItsSeparator)
{
    FileListBox list(nullptr);
    // Dropping trailing separators stops at the root: "/", "//" and "///" all become "/".
    for (const char* root : { "/", "//", "///" }) {
        SCOPED_TRACE(root);
        list.setPath(QString::fromLatin1(root));
        EXPECT_EQ(list.Path(), QStringLiteral("/"));
    }
}

TEST(FileListBox, StartsOnTheCurrentFolderWithAllFiles)
{
    PictureFolder folder;
    const CurrentFolder inside(folder.path());
    ASSERT_TRUE(inside.entered());
    FileListBox list(nullptr);
    // Path is expected in canonical form, which folder.path() need not already be.
    EXPECT_EQ(list.Path(), canonical(folder.path()));
    EXPECT_EQ(list.Pattern(), QStringLiteral("*.*"));
    // The starting pattern "*.*" gives the same listing as the AllFiles row.
    EXPECT_EQ(entries(list), kListingCases[1].expected);
    EXPECT_EQ(list.ListIndex(), -1);

    // A relative path resolves against the current folder and lists the subfolder's contents.
    list.setPath(QStringLiteral("pics.bmp"));
    EXPECT_EQ(list.Path(), canonical(folder.path()) + QStringLiteral("/pics.bmp"));
    EXPECT_EQ(entries(list), QStringList { "inside.bmp" });
}

TEST(FileListBox, StartsEmptyWhenTheCurrentFolderIsGone)
{
    TempTree tree;
    const QString gone = tree.folder(QStringLiteral("gone"));
    const CurrentFolder inside(gone);
    ASSERT_TRUE(inside.entered());
    // The current folder is removed while entered, so the box's constructor finds it gone.
    ASSERT_EQ(::rmdir(encodeName(gone).constData()), 0);
    FileListBox list(nullptr);
    // The constructor then lists nothing rather than failing, and setPath works afterwards.
    EXPECT_EQ(list.ListCount(), 0);
    list.setPath(tree.path());
    EXPECT_EQ(list.Path(), tree.path());
}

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
    // The list takes its font from the form it sits on.
    EXPECT_EQ(list.font().family(), font.family());
    EXPECT_EQ(list.font().pointSize(), font.pointSize());
    // No row carries an icon.
    for (int index = 0; index < list.ListCount(); ++index)
        EXPECT_TRUE(list.model()->index(index, 0).data(Qt::DecorationRole).isNull());
    const QImage shot = list.viewport()->grab().toImage();
    // Near the bottom of the 400-pixel viewport, below the few rows, the background must be white.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 5), QColor(Qt::white));
}

// --- order -------------------------------------------------------------------------------------

TEST(FileListBox, ListsInSlovakOrder)
{
    // Under Slovak collation "ch" sorts as its own letter after "h", so "hrad" comes before
    // "Chata".
    TempTree tree;
    // Created out of order, so that the folder's own order proves nothing.
    const QStringList expected = { "\u00E1bel.jpg", "cesta.jpg", "\u010Daj.jpg", "\u010Ealeko.jpg", "dom.jpg",
        "hrad.jpg", "Chata.jpg", "chata.jpg", "izba.jpg", "\u0160tefan.jpg", "Zebra.jpg", "\u017Eaba.jpg" };
    // Creates the last six names first and then the first six.
    for (const QString& name : QStringList { expected.mid(6) + expected.mid(0, 6) })
        tree.file(name);
    FileListBox list(nullptr);
    list.setPath(tree.path());
    EXPECT_EQ(entries(list), expected);
}

/** Records which entries the list showed at its first paint. */
class FirstPaintRecorder : public QObject {
public:
    explicit FirstPaintRecorder(FileListBox& list)
        : m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }

    bool painted = false;
    int count = -1;
    QStringList shown;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only the first paint is recorded; later paints are ignored.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            count = m_list.ListCount();
            for (int row = 0; row < m_list.ListCount(); ++row) {
                // A row counts as shown when its rectangle overlaps the viewport.
                if (m_list.visualRect(m_list.model()->index(row, 0)).intersects(m_list.viewport()->rect()))
                    shown << m_list.List(row);
            }
        }
        // Returning false lets the paint go on to the list itself.
        return false;
    }

private:
    FileListBox& m_list;
};

TEST(FileListBox, ShownListPaintsItsFinalFirstRowsWhileItSortsTheRest)
{
    TempTree tree;
    QStringList names = randomNames(kCheapPieces, 400, 8, 41);
    names.removeDuplicates();
    for (QString& name : names)
        name = QStringLiteral("x") + name + QStringLiteral(".txt");
    // Names are made unique before any file is created, so each name becomes one file.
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
    QCoreApplication::processEvents();
    // A nonzero scroll value proves the list was scrolled down before the new listing.
    ASSERT_GT(list.verticalScrollBar()->value(), 0);

    const FirstPaintRecorder recorder(list);
    // Refresh clears the selection and starts the new listing afresh, so its first paint must show
    // the top rows in their final order while the rest is still sorting.
    list.Refresh();
    EXPECT_EQ(list.ListIndex(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.painted; }));
    const QStringList expected = ReferenceOrder().sorted(names);
    // The first paint already knows the full row count, even before the sort has ended.
    EXPECT_EQ(recorder.count, expected.size());
    ASSERT_FALSE(recorder.shown.isEmpty());
    // The painted rows must be the same as the start of the final sorted order.
    EXPECT_EQ(recorder.shown, expected.mid(0, recorder.shown.size()));
    EXPECT_EQ(entries(list), expected);
}

/** What the rows in a list's viewport showed at its latest paint (empty for a row not sorted yet). */
class PaintedRows : public QObject {
public:
    explicit PaintedRows(FileListBox& list)
        : m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }

    QStringList latest;
    bool sawEmpty = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        latest.clear();
        const QAbstractItemModel* model = m_list.model();
        // Starts at the row at the top left of the viewport and collects rows until one falls
        // outside.
        for (int row = m_list.indexAt(QPoint(1, 1)).row(); row >= 0 && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (!m_list.visualRect(index).intersects(m_list.viewport()->rect()))
                break;
            latest << index.data().toString();
            // sawEmpty stays true once any paint shows an empty row, even after later paints fill
            // it.
            sawEmpty = sawEmpty || latest.last().isEmpty();
        }
        return false;
    }

private:
    FileListBox& m_list;
};

TEST(FileListBox, RowsPaintedBeforeTheSortBroughtThemArePaintedAgainWithTheirNames)
{
    TempTree tree;
    // Files "f00000", "f00001", and so on, so their sorted order equals creation order and each
    // row's name is known in advance.
    constexpr int kFiles = 2 * FileListModel::kFirstRows;
    for (int file = 0; file < kFiles; ++file)
        tree.file(QStringLiteral("f%1.txt").arg(file, 5, 10, QLatin1Char('0')));
    FileListBox list(nullptr);
    list.resize(200, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    PaintedRows painted(list);
    list.setPath(tree.path());
    // Beyond the first rows, which the sort brings early: these come only with the whole sort.
    const int shown = kFiles * 3 / 4;
    list.scrollTo(list.model()->index(shown, 0), QAbstractItemView::PositionAtTop);
    const QString expected = QStringLiteral("f%1.txt").arg(shown, 5, 10, QLatin1Char('0'));
    // Waits up to ten seconds for the top row to be painted with its name after first painting
    // empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.latest.value(0) == expected; }, 10000));
    EXPECT_TRUE(painted.sawEmpty);
    EXPECT_FALSE(painted.latest.contains(QString()));
    EXPECT_GT(painted.latest.size(), 1);
}

/** A gate a second thread waits at until it is opened. */
class Gate {
public:
    void open()
    {
        // Setting the flag under the lock and waking every waiter means pass returns for waiters
        // already blocked and for those yet to come.
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and an open that happened before the wait.
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

/** Names "n00000", "n00001", ... in order, whose sort brings its first rows and the rest when let go. */
class HeldSort : public PendingNames {
public:
    explicit HeldSort(int count)
    {
        for (int at = 0; at < count; ++at)
            m_names << QStringLiteral("n%1").arg(at, 5, 10, QLatin1Char('0'));
    }

    const QStringList& names() const { return m_names; }
    mutable Gate firstRows;
    mutable Gate allRows;
    /** Whether the sort that ran saw it was given up. */
    bool sawStop() const { return m_sawStop; }

    // Waits at firstRows, hands over the first firstCount names, waits at allRows, and then throws
    // SortStopped if stop is set, or else returns all names, which are already in order.
    QStringList sorted(const std::atomic<bool>& stop, qsizetype firstCount,
        const std::function<void(QStringList)>& first) const override
    {
        firstRows.pass();
        first(m_names.first(firstCount));
        allRows.pass();
        if (stop) {
            m_sawStop = true;
            throw SortStopped();
        }
        return m_names;
    }

private:
    QStringList m_names;
    // Atomic because the sort thread writes it while the test thread reads it.
    mutable std::atomic<bool> m_sawStop { false };
};

QString shownAt(const FileListModel& model, int row)
{
    return model.data(model.index(row), Qt::DisplayRole).toString();
}

TEST(FileListModel, RowsNotSortedYetPaintEmptyAndComeAsTheSecondThreadBringsThem)
{
    constexpr int kCount = 3 * FileListModel::kFirstRows;
    const auto pending = std::make_shared<HeldSort>(kCount);
    const QStringList& names = pending->names();
    FileListModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy completed(&model, &FileListModel::completed);
    // The model starts with the first 20 names, the last name and the full count; any other row is
    // unknown until the sort brings it.
    model.setNames(names.first(20), names.last(), kCount, pending);
    model.completeSoon();
    EXPECT_EQ(model.rowCount(), kCount);
    EXPECT_FALSE(model.isComplete());
    // early, 500, falls among the first kFirstRows rows and is asked for while still empty; late,
    // 2·kFirstRows, lies beyond them.
    const int early = 500;
    const int late = 2 * FileListModel::kFirstRows;

    // Nothing sorted yet: the first rows and the last are known, any other row paints empty.
    EXPECT_EQ(shownAt(model, 19), names.at(19));
    EXPECT_EQ(shownAt(model, kCount - 1), names.last());
    EXPECT_EQ(shownAt(model, early), QString());
    EXPECT_EQ(shownAt(model, late), QString());

    // The first rows come well before the others, and views learn of those they painted empty.
    pending->firstRows.open();
    ASSERT_TRUE(changed.wait(10000));
    // The first dataChanged covers the rows from 500, the lowest row asked for while empty, to the
    // last of the first rows.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), early);
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), FileListModel::kFirstRows - 1);
    EXPECT_EQ(shownAt(model, early), names.at(early));
    EXPECT_EQ(shownAt(model, late), QString());
    EXPECT_FALSE(model.isComplete());

    pending->allRows.open();
    ASSERT_TRUE(completed.wait(10000));
    EXPECT_TRUE(model.isComplete());
    ASSERT_EQ(changed.size(), 2);
    // The second dataChanged spans from 500 to late, covering every row that was asked for while
    // still empty.
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), early);
    EXPECT_EQ(changed.last().at(1).value<QModelIndex>().row(), late);
    EXPECT_EQ(shownAt(model, late), names.at(late));
    EXPECT_EQ(model.name(kCount - 2), names.at(kCount - 2));
}

TEST(FileListModel, AskingForAnEntryNotSortedYetWaitsOnlyForTheRowsItNeeds)
{
    constexpr int kCount = 3 * FileListModel::kFirstRows;
    const auto pending = std::make_shared<HeldSort>(kCount);
    FileListModel model;
    model.setNames(pending->names().first(20), pending->names().last(), kCount, pending);
    // A row among the first ones needs only them: the rest is still held.
    std::thread letFirstGo([&pending] { pending->firstRows.open(); });
    // Row 700 is among the first rows, so the call returns once those arrive, while the rest of
    // the sort is still held.
    EXPECT_EQ(model.name(700), pending->names().at(700));
    letFirstGo.join();
    EXPECT_FALSE(model.isComplete());
    std::thread letAllGo([&pending] { pending->allRows.open(); });
    // Row 2·kFirstRows is beyond the first rows, so this call waits for the whole sort.
    EXPECT_EQ(model.name(2 * FileListModel::kFirstRows), pending->names().at(2 * FileListModel::kFirstRows));
    letAllGo.join();
    EXPECT_TRUE(model.isComplete());
}

TEST(FileListModel, OtherEntriesSetMeanwhileStopTheSortAndNeverShowItsResult)
{
    const auto pending = std::make_shared<HeldSort>(3 * FileListModel::kFirstRows);
    FileListModel model;
    QSignalSpy completed(&model, &FileListModel::completed);
    model.setNames(pending->names().first(20), pending->names().last(), pending->names().size(), pending);
    model.completeSoon();
    // Setting a plain list while the sort is pending stops the sort: it throws SortStopped, and
    // its result must never replace "y".
    model.setNames({ QStringLiteral("y") });
    pending->firstRows.open();
    pending->allRows.open();
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending->sawStop(); }, 10000));
    // Delivers anything queued by the sort thread, so a stale completion would show up in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(completed.size(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.name(0), QStringLiteral("y"));
}

TEST(FileNameSorter, AStopTurnedOnEndsTheSort)
{
    QStringList names;
    for (int at = 0; at < 1000; ++at)
        names << QStringLiteral("name %1").arg(1000 - at);
    FileNameSorter sorter(names);
    // With the stop already on, sorted throws instead of returning the names.
    const std::atomic<bool> stop { true };
    sorter.stopWhen(stop);
    EXPECT_THROW(sorter.sorted(), SortStopped);
}

// --- display --------------------------------------------------------------------------

struct DisplayCase {
    const char* name;
    const char* file; ///< raw bytes, decoded as the file layer does
    const char* shown; ///< UTF-8
};

void PrintTo(const DisplayCase& row, std::ostream* out)
{
    *out << row.name;
}

class DisplayNameTest : public ::testing::TestWithParam<DisplayCase> { };

// Decodes the raw bytes as the file layer does, then checks the text shown for that name.
TEST_P(DisplayNameTest, ShowsNamesReadablyOnOneLine)
{
    EXPECT_EQ(displayName(decodeName(QByteArray(GetParam().file))), QString::fromUtf8(GetParam().shown));
}

// Going by the row names, bytes that are not UTF-8 show as Windows-1250 letters where that
// encoding defines one. Characters that break a line or turn text direction are replaced, so a
// shown name stays on one line and reads in order. Right-to-left letters stay as they are.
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
    // The exact names are the ones decodeName gives; their listed order is checked against
    // ReferenceOrder.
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
    // The shown text differs from the exact name, while FileName below still gives the exact name.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("line\xE2\x90\x8A"
                                                 "break.txt")));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\xC5\xA0kola.txt")));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("\xC4\x8Cierna.txt")));

    list.setListIndex(static_cast<int>(listed.indexOf(exact[0])));
    EXPECT_EQ(list.FileName(), exact[0]);
    // The name with a line break still opens its own file, so the display change never reaches
    // FileName.
    EXPECT_EQ(OpenFile(list.Path() + QLatin1Char('/') + list.FileName()).readAll(), QByteArray("one"));
    list.setListIndex(static_cast<int>(listed.indexOf(exact[2])));
    EXPECT_EQ(OpenFile(list.Path() + QLatin1Char('/') + list.FileName()).readAll(), QByteArray("two"));
    // The name with a line break takes one row like any other.
    for (int row = 0; row < list.ListCount(); ++row)
        EXPECT_EQ(list.sizeHintForRow(row), list.sizeHintForRow(0)) << "row " << row;
}

// --- Click ---------------------------------------------------------------------------

class FileListClickTest : public ::testing::Test {
protected:
    // The handlers are attached after show and setPath, so the setup itself records no events.
    void SetUp() override
    {
        for (const char* name : { "a.txt", "b.txt", "c.txt" })
            tree.file(QString::fromLatin1(name));
        list.setPath(tree.path());
        list.resize(200, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.onClick = [this] { events << QStringLiteral("click:%1").arg(list.ListIndex()); };
        list.onMouseDown = [this] { events << QStringLiteral("down"); };
        list.onMouseUp = [this] { events << QStringLiteral("up"); };
    }

    QPoint centreOf(int row) { return list.visualRect(list.model()->index(row, 0)).center(); }

    TempTree tree;
    FileListBox list { nullptr };
    QStringList events;
};

TEST_F(FileListClickTest, EachLeftClickOnAnEntryClicksOnceAlsoOnTheSelectedOne)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    // A click comes after both MouseDown and MouseUp and reports the new ListIndex; clicking the
    // already-selected entry still raises it.
    EXPECT_EQ(events, (QStringList { "down", "up", "click:1" }));
    events.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(events, (QStringList { "down", "up", "click:1" }));
    events.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(events, (QStringList { "down", "up", "click:2" }));
    EXPECT_EQ(list.FileName(), QStringLiteral("c.txt"));
}

TEST_F(FileListClickTest, NoClickForOtherButtonsOrEmptySpace)
{
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centreOf(0));
    QTest::mouseClick(list.viewport(), Qt::MiddleButton, {}, centreOf(2));
    // At y=190 in the 200-pixel list, below the three rows, a left click hits empty space.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(100, 190));
    EXPECT_FALSE(events.join(QLatin1Char(',')).contains(QStringLiteral("click")));
    // MouseUp still fires once for each of the three presses, even though none of them clicks.
    EXPECT_EQ(events.count(QStringLiteral("up")), 3);
}

TEST_F(FileListClickTest, EachKeyboardMoveClicksOnce)
{
    // The ListIndex expected after the key, and the total number of events so far.
    struct Step {
        Qt::Key key;
        int index;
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
    // ListIndex starts at -1, so the first Down selects entry 0 and clicks.
    for (const Step& step : steps) {
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(list.ListIndex(), step.index) << "after key " << step.key;
        EXPECT_EQ(events.size(), step.clicks) << "after key " << step.key;
    }
    EXPECT_EQ(events.last(), QStringLiteral("click:2"));
}

TEST_F(FileListClickTest, SettingListIndexFromCodeRaisesNothing)
{
    // Selection changes made from code raise neither Click nor any mouse event.
    list.setListIndex(2);
    list.setListIndex(0);
    EXPECT_EQ(list.FileName(), QStringLiteral("a.txt"));
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace forms
