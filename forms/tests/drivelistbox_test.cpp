// SPDX-License-Identifier: MIT
// The drive list box: the volumes a user browses and Change.
#include <gtest/gtest.h>

#include <QDir>
#include <QStorageInfo>
#include <QTest>

#include "files/volumes.h"
#include "lists/drivelistbox.h"
#include "listtestkit.h"

namespace forms {
namespace {

using fixtures::CurrentFolder;

/** Each entry's root folder, read through Drive as a program would. */
QStringList drives(DriveListBox& list)
{
    // Drive reports only the current entry, so the walk selects each entry in turn; the index kept
    // here is put back afterwards, leaving the box as it was found.
    const int kept = list.currentIndex();
    QStringList roots;
    for (int index = 0; index < list.count(); ++index) {
        list.setCurrentIndex(index);
        roots << list.Drive();
    }
    list.setCurrentIndex(kept);
    return roots;
}

// The separator check keeps "/mnt2" from counting as inside "/mnt", while "/" contains every path.
bool isInside(const QString& path, const QString& folder)
{
    return folder == QLatin1String("/") || path == folder || path.startsWith(folder + QLatin1Char('/'));
}

TEST(DriveListBox, ListsTheRootFirstAndOnlyVolumesAUserBrowses)
{
    DriveListBox list(nullptr);
    // drives() changes the selection, so it runs before anything that reads the selection.
    const QStringList roots = drives(list);
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), QStringLiteral("/"));
    // The root's entry shows "/" alone or "/ [" followed by more text, so the shown text may
    // differ from the root that Drive gives.
    EXPECT_TRUE(list.itemText(0) == QStringLiteral("/") || list.itemText(0).startsWith(QStringLiteral("/ [")));
    // Every root starts with "/", so "/" sorts first, and the whole list must already be in plain
    // string order.
    QStringList sortedRoots = roots;
    sortedRoots.sort();
    EXPECT_EQ(roots, sortedRoots);
    // Each other volume must lie under one of these places and be backed by a device node.
    const QStringList places
        = { QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media"), QDir::homePath() };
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
    // Counting onChange shows that neither setDrive nor Refresh raises it.
    list.onChange = [&] { ++changes; };
    const QString start = list.Drive();
    EXPECT_TRUE(isInside(QDir::currentPath(), start)) << start.toStdString();
    list.setDrive(QStringLiteral("/"));
    EXPECT_EQ(list.Drive(), QStringLiteral("/"));
    // A folder that is not a volume root selects the volume holding it: the same volume the box
    // started on.
    list.setDrive(QDir::currentPath());
    EXPECT_EQ(list.Drive(), start);
    list.Refresh();
    EXPECT_EQ(list.Drive(), start);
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
    // Down moves to the next entry in sorted order, which cannot be "/", so onChange fires exactly
    // once.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(list.Drive(), QStringLiteral("/"));
}

} // namespace
} // namespace forms
