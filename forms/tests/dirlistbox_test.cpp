// SPDX-License-Identifier: MIT
// The folder list box: ancestors and subfolders, Change, and folders that went away.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTest>

#include "errornumber.h"
#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "lists/dirlistbox.h"
#include "lists/filelistbox.h"
#include "listtestkit.h"
#include "recorders.h"
#include "temptree.h"

namespace forms {
namespace {

using fixtures::canonical;
using fixtures::CurrentFolder;
using fixtures::entries;
using fixtures::errorNumberOf;
using fixtures::makeSymlink;
using fixtures::TempTree;

/** photos/2023 with visible, hidden and linked subfolders and a file. */
class FolderTree {
public:
    // The 2023 folder gets three visible subfolders, one hidden by a leading dot, a file, and a
    // link to a folder outside it. Tests can then see which of these the list shows.
    FolderTree()
    {
        for (const char* name : { "summer", "Autumn", "winter", ".cache" })
            tree.folder(QStringLiteral("photos/2023/") + QString::fromLatin1(name));
        tree.file(QStringLiteral("photos/2023/notes.txt"));
        tree.folder(QStringLiteral("elsewhere"));
        makeSymlink(tree.path() + QStringLiteral("/elsewhere"), year() + QStringLiteral("/linked"));
    }

    QString year() const { return tree.path() + QStringLiteral("/photos/2023"); }

    TempTree tree;
};

/** The folders from the root down to path, as a folder list shows them first. */
QStringList ancestorsOf(const QString& path)
{
    // Builds each prefix of path in turn. For example, "/tmp/x/photos" gives "/", "/tmp", "/tmp/x"
    // and "/tmp/x/photos". SkipEmptyParts drops the empty parts left by doubled or trailing
    // separators.
    QStringList folders { QStringLiteral("/") };
    QString folder;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + part;
        folders << folder;
    }
    return folders;
}

// The full folder paths that the list reports through List, one per row.
QStringList folders(const DirListBox& list)
{
    QStringList paths;
    for (int index = 0; index < list.ListCount(); ++index)
        paths << list.List(index);
    return paths;
}

// The text that each row displays, which can differ from the full path given by List.
QStringList texts(const DirListBox& list)
{
    QStringList shown;
    for (int index = 0; index < list.ListCount(); ++index)
        shown << list.model()->index(index, 0).data().toString();
    return shown;
}

TEST(DirListBox, ShowsTheAncestorsThenTheVisibleSubfolders)
{
    FolderTree tree;
    DirListBox list(nullptr);
    list.setPath(tree.year());
    const QStringList ancestors = ancestorsOf(tree.year());
    QStringList expected = ancestors;
    // The link is listed as a folder, while .cache and notes.txt are left out.
    for (const char* name : { "Autumn", "linked", "summer", "winter" })
        expected << tree.year() + QLatin1Char('/') + QString::fromLatin1(name);
    EXPECT_EQ(folders(list), expected);
    EXPECT_EQ(texts(list).first(), QStringLiteral("/"));
    // Rows after the root show only the last part of their path. The last two ancestors read
    // photos and 2023, and the subfolders follow them.
    EXPECT_EQ(texts(list).mid(ancestors.size() - 2),
        (QStringList { "photos", "2023", "Autumn", "linked", "summer", "winter" }));
    // The current row is the path itself, the last ancestor. List returns an empty string for any
    // index outside 0..ListCount-1.
    EXPECT_EQ(list.currentRow(), ancestors.size() - 1);
    EXPECT_EQ(list.List(-1), QString());
    EXPECT_EQ(list.List(list.ListCount()), QString());
}

TEST(DirListBox, IndentsEachLevelFurther)
{
    FolderTree tree;
    DirListBox list(nullptr);
    list.setPath(tree.year());
    // Forty pixels per row leaves room for every row, so each row has a rect inside the grab.
    list.resize(400, 40 * list.ListCount());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Focus and the current index are cleared, so no highlight or focus frame colours a row from
    // its left edge.
    list.clearFocus();
    list.setCurrentIndex(QModelIndex());
    const QImage shot = list.viewport()->grab().toImage();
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
    // Rows 0..pathRow are the ancestors. Each of them and the first subfolder must start further
    // right than the row above. Every later subfolder must sit at the same indent as the first
    // one.
    const int pathRow = static_cast<int>(ancestorsOf(tree.year()).size()) - 1;
    for (int row = 1; row <= pathRow + 1; ++row)
        EXPECT_GT(inkStart(row), inkStart(row - 1)) << "row " << row;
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
    // The expected rows come from listFolder on "/" with the dot names dropped. Both sides are
    // sorted, so only the set of folders is compared, not the list's order.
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
    // The path is given with an extra leading "/" and a trailing "/". Path keeps the doubled
    // leading separator but drops the trailing one. The rows are the ancestors plus the four
    // visible subfolders.
    list.setPath(QLatin1Char('/') + tree.year() + QLatin1Char('/'));
    EXPECT_EQ(list.Path(), QLatin1Char('/') + tree.year());
    EXPECT_EQ(list.ListCount(), ancestorsOf(tree.year()).size() + 4);
    EXPECT_EQ(list.List(list.currentRow()), list.Path());
}

/** Counts how often a list asks its style for a standard icon. */
class IconCountingStyle : public QProxyStyle {
public:
    // Counts every call, whatever pixmap is asked for. calls is mutable because standardIcon is
    // const.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        ++calls;
        return QProxyStyle::standardIcon(which, option, widget);
    }

    mutable int calls = 0;
};

qint64 peakResidentBytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is the peak resident size in kilobytes, so it is scaled by 1024 to give
    // bytes.
    return qint64(usage.ru_maxrss) * 1024;
}

TEST(DirListBox, AFolderOfManySubfoldersTakesNoIconAndLittleMemoryPerRow)
{
    TempTree tree;
    const QString many = tree.folder(QStringLiteral("many"));
    constexpr int kSubfolders = 3000;
    for (int serial = 0; serial < kSubfolders; ++serial)
        ASSERT_EQ(::mkdir(encodeName(many + QStringLiteral("/folder %1").arg(serial)).constData(), 0700), 0);
    IconCountingStyle style;
    DirListBox list(nullptr);
    list.setStyle(&style);
    list.resize(200, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The peak is sampled after the list is shown, so the window's own start-up memory is not
    // charged to the rows.
    const qint64 before = peakResidentBytes();
    list.setPath(many);
    // Grabbing at the top and again after scrolling to the bottom paints rows at both ends. The
    // peak may grow by less than 32 MiB, which is 32 << 20 bytes.
    list.viewport()->grab();
    list.scrollToBottom();
    list.viewport()->grab();
    EXPECT_EQ(list.ListCount(), ancestorsOf(many).size() + kSubfolders);
    // The style used to make and decode both folder pictures again for every row: 140 KB each.
    EXPECT_LE(style.calls, 2);
    EXPECT_LT(peakResidentBytes() - before, qint64(32) << 20);
}

/** Counts the paints of a widget. */
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

    int paints = 0;

protected:
    // Returns false, so every event still reaches the widget and only Paint events are counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(DirListBox, EnteringAFolderLeavesBothListsToTheWindowsNextPaint)
{
    // Each paint of a window costs a frame: entering a folder of a few subfolders paints nothing
    // before its Change has set the file list, and that list is laid out by then, ready to paint.
    FolderTree tree;
    constexpr int kFiles = 60;
    for (int serial = 0; serial < kFiles; ++serial)
        tree.tree.file(QStringLiteral("photos/2023/file %1.txt").arg(serial, 2, 10, QLatin1Char('0')));
    QWidget window;
    DirListBox folders(&window);
    FileListBox files(&window);
    folders.setGeometry(0, 0, 150, 300);
    files.setGeometry(150, 0, 150, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The filter on the folder list's viewport is installed only after exposure, so only paints
    // caused by setPath are counted.
    const PaintCounter counter(folders.viewport());
    int paintsBeforeChange = -1;
    int scrollRange = -1;
    // Records the paint count, and the file list's scroll range, at the moment Change runs and
    // right after it sets the file list.
    folders.onChange = [&] {
        paintsBeforeChange = counter.paints;
        files.setPath(folders.Path());
        scrollRange = files.verticalScrollBar()->maximum();
    };
    folders.setPath(tree.year());
    EXPECT_EQ(paintsBeforeChange, 0);
    // Its scroll bar reaches the last of the rows that do not fit.
    EXPECT_GT(scrollRange, 0);
    // kFiles + 1 counts the 60 new files plus notes.txt.
    EXPECT_EQ(files.ListCount(), kFiles + 1);
}

TEST(DirListBox, ShowsNamesReadablyOnOneRowButKeepsExactFolders)
{
    TempTree tree;
    // Three folder names are given as raw bytes, and the list must display each one differently
    // from how it is stored.
    const QByteArray raw[] = { "two\nlines", "bidi\xE2\x80\xAEgnp.txt",
        "\x8A"
        "kola" };
    for (const QByteArray& name : raw)
        ASSERT_EQ(::mkdir((encodeName(tree.path()) + '/' + name).constData(), 0700), 0);
    DirListBox list(nullptr);
    list.setPath(tree.path());
    QStringList shown = texts(list).mid(ancestorsOf(tree.path()).size());
    shown.sort();
    // The displayed texts differ from the stored names. List still returns the paths that
    // decodeName gives for the raw bytes, so the exact folder can be reached again.
    EXPECT_EQ(shown,
        (QStringList { QString::fromUtf8("bidi\xEF\xBF\xBDgnp.txt"), QString::fromUtf8("two\xE2\x90\x8Alines"),
            QString::fromUtf8("\xC5\xA0kola") }));
    for (const QByteArray& name : raw)
        EXPECT_TRUE(folders(list).contains(tree.path() + QLatin1Char('/') + decodeName(name))) << name.toStdString();
    // Every row has the height of row 0, so no name takes more than one line.
    for (int row = 0; row < list.ListCount(); ++row)
        EXPECT_EQ(list.sizeHintForRow(row), list.sizeHintForRow(0)) << "row " << row;
}

class DirListChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list moves to the 2023 folder before onChange is set, so this first setPath records
        // no change.
        list.setPath(tree.year());
        list.onChange = [this] { changes << list.Path(); };
        list.resize(300, 600);
    }

    // Returns the row of a full folder path, or -1 when that path is not listed.
    int rowOf(const QString& folder) const { return static_cast<int>(folders(list).indexOf(folder)); }

    void showList()
    {
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Returns the centre of a row in viewport coordinates, for mouse events sent to the viewport.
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
    // Setting the same path again, the same path with a trailing separator, and a Refresh all
    // leave the single change as it was.
    list.setPath(summer);
    list.setPath(summer + QLatin1Char('/'));
    list.Refresh();
    EXPECT_EQ(changes, QStringList { summer });
}

TEST_F(DirListChangeTest, FailedSetPathThrowsAndKeepsEverything)
{
    const QStringList before = folders(list);
    struct Row {
        const char* name;
        QString path;
    };
    // A path that does not exist and a path to a file both fail with PathNotFound.
    const Row rows[] = {
        { "missing", tree.year() + QStringLiteral("/missing") },
        { "file", tree.year() + QStringLiteral("/notes.txt") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorNumberOf([&] { list.setPath(row.path); }), PathNotFound);
        EXPECT_EQ(list.Path(), tree.year());
        // After each failure, both the path and the rows stay as they were, and onChange is never
        // called.
        EXPECT_EQ(folders(list), before);
    }
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(DirListChangeTest, ErrorOfAChangeRaisedByCodeReachesTheCaller)
{
    // Only to keep a dispatcher's report from waiting on a real box, should the error go there.
    fixtures::RecordingMsgBox boxes;
    fixtures::RecordingEnd end;
    // The error thrown from onChange during setPath reaches the caller of setPath. By then the
    // path is already the new one, and no message box is shown.
    list.onChange = [] { throw RuntimeError(FileNotFound); };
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
    list.onChange = [&] {
        tree.tree.file(QStringLiteral("photos/2023/summer/later.jpg"));
        files.setPath(list.Path());
        shared = entries(files);
        files.Refresh();
        refreshed = entries(files);
    };
    list.setPath(summer);
    // The file made inside Change, after the folder list read summer, is missing from the file
    // list until its own Refresh.
    EXPECT_EQ(shared, QStringList { "beach.jpg" });
    EXPECT_EQ(refreshed, (QStringList { "beach.jpg", "later.jpg" }));
    list.onChange = [&] { files.setPath(list.Path()); };
    // A file made before setPath is read on that entry, so the file list shows it.
    tree.tree.file(QStringLiteral("photos/2023/made.txt"));
    list.setPath(tree.year());
    EXPECT_EQ(entries(files), (QStringList { "made.txt", "notes.txt" }));
}

TEST_F(DirListChangeTest, DoubleClickOpensTheEntry)
{
    showList();
    const QString summer = tree.year() + QStringLiteral("/summer");
    // Double-clicking a subfolder enters it. Double-clicking an ancestor goes back up, after which
    // photos is followed only by its 2023 child.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(summer)));
    EXPECT_EQ(changes, QStringList { summer });
    EXPECT_EQ(list.Path(), summer);
    EXPECT_EQ(list.List(list.currentRow()), summer);

    const QString photos = tree.tree.path() + QStringLiteral("/photos");
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(photos)));
    EXPECT_EQ(changes, (QStringList { summer, photos }));
    EXPECT_EQ(folders(list).mid(rowOf(photos)), (QStringList { photos, photos + QStringLiteral("/2023") }));
}

TEST_F(DirListChangeTest, EnterOpensTheCurrentEntry)
{
    showList();
    // Down moves from the current row, the 2023 folder, to the first subfolder, Autumn, and Return
    // enters it.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(changes, QStringList { tree.year() + QStringLiteral("/Autumn") });
}

TEST_F(DirListChangeTest, FolderThatWentAwayIsReportedByTheRuntime)
{
    fixtures::RecordingMsgBox boxes;
    fixtures::RecordingEnd end;
    showList();
    const QString winter = tree.year() + QStringLiteral("/winter");
    // winter is removed after the list has read it, so its row stays and the double-click tries a
    // folder that no longer exists.
    ASSERT_EQ(::rmdir(encodeName(winter).constData()), 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(rowOf(winter)));
    // The failure goes to the runtime's report rather than to the test: one box and one end are
    // recorded. The list stays on 2023 and raises no change.
    expectOneBox(boxes, fixtures::ExpectedBox().promptContains(QStringLiteral("76")));
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(list.Path(), tree.year());
    EXPECT_TRUE(changes.isEmpty());
}

TEST(DirListBox, StartsOnTheCurrentFolderOrTheRoot)
{
    FolderTree tree;
    {
        // CurrentFolder enters the folder for this scope only. A list made inside it starts on the
        // folder's canonical form.
        const CurrentFolder inside(tree.year());
        ASSERT_TRUE(inside.entered());
        DirListBox list(nullptr);
        EXPECT_EQ(list.Path(), canonical(tree.year()));
    }
    const QString gone = tree.tree.folder(QStringLiteral("gone"));
    const CurrentFolder inside(gone);
    ASSERT_TRUE(inside.entered());
    // The current folder is removed while it is still entered, so a list made now finds no current
    // folder and starts at the root.
    ASSERT_EQ(::rmdir(encodeName(gone).constData()), 0);
    DirListBox list(nullptr);
    EXPECT_EQ(list.Path(), QStringLiteral("/"));
}

} // namespace
} // namespace forms
