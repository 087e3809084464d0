// SPDX-License-Identifier: MIT
// The browse panels: hot spots, the hot-folder lists, the drive and folder changes.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include "files/names.h"
#include "files/volumes.h"
#include "programfolder.h"
#include "recorders.h"
#include "rowname.h"
#include "settings/settings.h"
#include "store/storedvalues.h"
#include "viewer.h"

using namespace viewer;

namespace {

using forms::fixtures::RowName;

// The list's entries in their shown order.
QStringList entries(const forms::FileListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names << list.List(i);
    return names;
}

// Fixture for the browse-panel tests. SetUp writes one file into each default hot folder, and a
// hot-spot click then lists them.
class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = &app.hlavne.get();
        window->Show();
        program.tree().file(QStringLiteral("Pictures/kvet.JPG"));
        program.tree().file(QStringLiteral("Audio/pieseň.mp3"));
        program.tree().file(QStringLiteral("Video/klip.avi"));
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Writes the value into the store. The lists see it only at the next hot-spot click.
    static void store(Stored value, const QString& folder) { saveStored(value, folder); }

    void clickSpot(forms::Label& spot)
    {
        // A hot spot can be clicked only while its panel is shown.
        static_cast<QWidget*>(spot.parentWidget())->setVisible(true);
        QTest::mouseClick(&spot, Qt::LeftButton, {}, QPoint(4, 4));
    }

    // Names of the visible panels joined by '+'. For example, two shown at once give
    // "Adresare+Obrazky", so a single name means exactly one panel.
    QString shownPanel() const
    {
        QStringList shown;
        const std::pair<const forms::PictureBox*, const char*> panels[] = { { &window->Adresare, "Adresare" },
            { &window->Obrazky, "Obrazky" }, { &window->Zvuky, "Zvuky" }, { &window->Videoklipy, "Videoklipy" } };
        for (const auto& [panel, name] : panels) {
            if (panel->Visible())
                shown << QString::fromLatin1(name);
        }
        return shown.join(QLatin1Char('+'));
    }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

TEST_F(Panels, EveryHotSpotShowsItsColumnsPanelAndRefreshesTheLists)
{
    // Four spots per column. The column alone decides which panel appears, whichever panel the
    // spot sits on.
    const std::pair<std::array<forms::Label*, 4>, const char*> columns[] = {
        { { &window->Label2, &window->Label6, &window->Label10, &window->Label14 }, "Adresare" },
        { { &window->Label3, &window->Label7, &window->Label11, &window->Label15 }, "Obrazky" },
        { { &window->Label4, &window->Label8, &window->Label12, &window->Label16 }, "Zvuky" },
        { { &window->Label5, &window->Label9, &window->Label13, &window->Label17 }, "Videoklipy" },
    };
    for (const auto& [spots, panel] : columns) {
        for (forms::Label* spot : spots) {
            SCOPED_TRACE(spot->toolTip().toStdString() + " on " + spot->parentWidget()->objectName().toStdString());
            clickSpot(*spot);
            EXPECT_EQ(shownPanel(), QString::fromLatin1(panel));
        }
    }
    EXPECT_TRUE(boxes.calls.empty());
    // After all sixteen clicks, each hot list holds its stored folder and that folder's one file.
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("kvet.JPG") });
    EXPECT_EQ(entries(window->ZvukyFiles), QStringList { QStringLiteral("pieseň.mp3") });
    EXPECT_EQ(entries(window->VideoklipyFiles), QStringList { QStringLiteral("klip.avi") });
}

/**
 * A hot folder that is missing or stored empty: the lists are refreshed in order up to it, and the rest keep
 * their folder.
 */
struct MissingFolderCase {
    // Row name used by RowName for the instantiated test's label.
    const char* name;
    Stored missing;
    bool empty; ///< stored as an empty value rather than as a folder that does not exist
    // Pointer to the spot member that is clicked. It is applied to the window with `->*`.
    forms::Label frmHlavne::*spot;
    const char* panel; ///< shown after the click
};

// Rows cover a missing folder at the first, second and third list, and an empty stored value at
// the first.
const MissingFolderCase kMissingFolderCases[] = {
    { "Pictures", Stored::PicturesFolder, false, &frmHlavne::Label2, "Adresare" },
    { "PicturesEmpty", Stored::PicturesFolder, true, &frmHlavne::Label2, "Adresare" },
    { "Sounds", Stored::AudioFolder, false, &frmHlavne::Label11, "Obrazky" },
    { "Video", Stored::VideoFolder, false, &frmHlavne::Label8, "Zvuky" },
};

class MissingFolder : public Panels, public ::testing::WithParamInterface<MissingFolderCase> { };

TEST_P(MissingFolder, IsReportedOnceAndStopsTheRefreshAtItsList)
{
    // The lists are refreshed in the order Pictures, Audio, Video.
    const MissingFolderCase& row = GetParam();
    // Every hot folder moves to a new one, and the one of this row to a folder that does not exist.
    const std::pair<Stored, forms::FileListBox*> lists[] = { { Stored::PicturesFolder, &window->ObrazkyFiles },
        { Stored::AudioFolder, &window->ZvukyFiles }, { Stored::VideoFolder, &window->VideoklipyFiles } };
    QStringList before;
    QStringList moved;
    for (const auto& [value, list] : lists) {
        before << list->Path();
        // Creates Nove/0, Nove/1 and Nove/2, one new existing folder per list.
        moved << program.tree().folder(QStringLiteral("Nove/") + QString::number(moved.size()));
        // For the row's list, the store gets either an empty value or the Stratene folder, which
        // is never created.
        const QString unusable = row.empty ? QString() : program.path() + QStringLiteral("/Stratene");
        store(value, value == row.missing ? unusable : moved.last());
    }
    clickSpot(window->*row.spot);
    EXPECT_EQ(shownPanel(), QString::fromLatin1(row.panel));
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox().promptStart(QStringLiteral("Nenašla sa cesta")).buttons(forms::vbCritical));
    bool reached = false;
    // `reached` turns true at the row's list and stays true. For the "Sounds" row: Pictures moves
    // to Nove/0, while Audio and Video keep their old folders.
    for (int i = 0; i < 3; ++i) {
        const auto& [value, list] = lists[i];
        reached = reached || value == row.missing;
        SCOPED_TRACE(i);
        EXPECT_EQ(list->Path(), reached ? before[i] : moved[i]);
        // No list may ever take the folder that does not exist.
        EXPECT_NE(list->Path(), program.path() + QStringLiteral("/Stratene"));
    }
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

// RowName labels each instance with its row name.
INSTANTIATE_TEST_SUITE_P(Panels, MissingFolder, ::testing::ValuesIn(kMissingFolderCases), RowName());

TEST_F(Panels, AHotFolderThatWentAwayIsReportedUntilTheStoreNamesOneThatExists)
{
    // Stored and then listed once, so the folder is known to load before it goes away.
    const QString stick = program.tree().folder(QStringLiteral("usb/Fotky"));
    program.tree().file(QStringLiteral("usb/Fotky/dovolenka.jpg"));
    store(Stored::PicturesFolder, stick);
    clickSpot(window->Label3);
    ASSERT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("dovolenka.jpg") });

    QDir(program.path() + QStringLiteral("/usb")).removeRecursively(); // the stick is pulled out
    // Each click reports again. The failure is not remembered, so the box count grows by one per
    // click.
    for (int time = 0; time < 2; ++time) {
        clickSpot(window->Label7);
        ASSERT_EQ(boxes.calls.size(), size_t(time + 1));
        EXPECT_TRUE(boxes.calls[time].prompt.startsWith(QStringLiteral("Nenašla sa cesta")));
    }

    // Once the store names an existing folder, the next click lists it without a box, and the
    // count stays at 2.
    store(Stored::PicturesFolder, program.path() + QStringLiteral("/Pictures"));
    clickSpot(window->Label7);
    EXPECT_EQ(boxes.calls.size(), 2U);
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("kvet.JPG") });
    EXPECT_EQ(entries(window->VideoklipyFiles), QStringList { QStringLiteral("klip.avi") });
}

TEST_F(Panels, AStoredFolderReachesItsListAtTheNextHotSpotClick)
{
    clickSpot(window->Label3);
    const QString other = program.tree().folder(QStringLiteral("Ine obrazky"));
    program.tree().file(QStringLiteral("Ine obrazky/more.png"));
    // Storing alone does not move the list. The test checks that it still shows Pictures until the
    // next spot click.
    store(Stored::PicturesFolder, other);
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    clickSpot(window->Label7);
    EXPECT_EQ(window->ObrazkyFiles.Path(), other);
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("more.png") });
}

TEST_F(Panels, DefaultsAtTheRootKeepTheirDoubledSeparator)
{
    // With the program folder at "/", the stored defaults become "/" + "/" + name, for example
    // "//Pictures". The doubled separator is kept.
    forms::App::setPath(QStringLiteral("/"));
    EXPECT_EQ(storedPicturesFolder(), QStringLiteral("//Pictures"));
    EXPECT_EQ(storedAudioFolder(), QStringLiteral("//Audio"));
    EXPECT_EQ(storedVideoFolder(), QStringLiteral("//Video"));
    EXPECT_EQ(storedSkin(), QStringLiteral("Main"));
}

TEST_F(Panels, AFolderOpenedInTheFolderListListsUnderTheModeFilterAndShowsItsPath)
{
    const QString photos = program.tree().folder(QStringLiteral("Fotky"));
    program.tree().file(QStringLiteral("Fotky/a.bmp"));
    program.tree().file(QStringLiteral("Fotky/b.txt"));
    // The pictures mode is chosen first, so File1 lists a.bmp and leaves out b.txt.
    window->m1_Click();
    window->Dir1.setPath(photos);
    EXPECT_EQ(window->File1.Path(), photos);
    EXPECT_EQ(entries(window->File1), QStringList { QStringLiteral("a.bmp") });
    EXPECT_EQ(window->Adresar.Caption(), photos);

    window->Dir1.setPath(QStringLiteral("/"));
    EXPECT_EQ(window->Adresar.Caption(), QStringLiteral("/"));
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(Panels, AFolderThatWentAwayGives76AndKeepsTheOldFolder)
{
    const QString kept = program.path() + QStringLiteral("/Pictures");
    const QString gone = program.tree().folder(QStringLiteral("Zmizne"));
    // Sets Dir1 while the folder still exists, then removes it. Dir1_Change below therefore runs
    // on a path that is gone.
    window->Dir1.setPath(gone);
    // The folder change runs for a folder that has gone away in the meantime.
    QDir(gone).removeRecursively();
    // File1 and Adresar are set to a known folder beforehand, so the test can see that the failed
    // change leaves both unchanged.
    window->File1.setPath(kept);
    window->Adresar.setCaption(kept);
    boxes.calls.clear();
    window->Dir1_Change();
    expectOneBox(boxes, forms::fixtures::ExpectedBox().promptStart(QStringLiteral("Nenašla sa cesta")));
    EXPECT_EQ(window->File1.Path(), kept);
    EXPECT_EQ(window->Adresar.Caption(), kept);
    EXPECT_TRUE(window->Kontrolka.isEnabled());

    // Opening a vanished folder's entry in the folder list is refused the same way.
    boxes.calls.clear();
    // A new folder is listed by Refresh and then deleted, so Dir1 still shows an entry for it.
    // Dir1's entries are compared as full paths.
    window->Dir1.setPath(program.path());
    const QString entry = program.tree().folder(QStringLiteral("Aj toto zmizne"));
    window->Dir1.Refresh();
    QDir(entry).removeRecursively();
    int row = -1;
    for (int i = 0; i < window->Dir1.ListCount(); ++i) {
        if (window->Dir1.List(i) == entry)
            row = i;
    }
    ASSERT_GE(row, 0);
    const QRect rect = window->Dir1.visualRect(window->Dir1.model()->index(row, 0));
    // A real double-click on that entry. It must raise the same box and leave Dir1 in the parent
    // folder.
    QTest::mouseDClick(window->Dir1.viewport(), Qt::LeftButton, {}, rect.center());
    expectOneBox(boxes, forms::fixtures::ExpectedBox().promptStart(QStringLiteral("Nenašla sa cesta")));
    EXPECT_EQ(window->Dir1.Path(), program.path());
}

TEST_F(Panels, OddFileNamesListAndTheirPathsRoundTrip)
{
    const QByteArray raw[]
        = { QByteArray("\x9a\x61lat.jpg"), QByteArray("two\nlines.jpg"), QByteArray(251, 'x') + QByteArray(".jpg") };
    for (const QByteArray& name : raw)
        program.tree().fileWithRawName(QByteArray("Pictures/") + name, "x");
    clickSpot(window->Label3);
    const QStringList listed = entries(window->ObrazkyFiles);
    for (const QByteArray& name : raw) {
        const QString decoded = forms::decodeName(name);
        ASSERT_TRUE(listed.contains(decoded)) << name.toStdString();
        // Encoding the list's folder plus the decoded name must give back the exact bytes on disk.
        EXPECT_EQ(forms::encodeName(window->ObrazkyFiles.Path() + QLatin1Char('/') + decoded),
            forms::encodeName(program.path()) + "/Pictures/" + name);
    }
}

/** Volumes the test chooses, one of them without a medium. */
class Volumes : public Panels {
protected:
    // Root, a ready USB volume and a CD volume whose third field is false. The label field of the
    // root is empty.
    static QList<forms::Volume> fixtureVolumes(const QString& program)
    {
        return { { QStringLiteral("/"), QString(), true },
            { program + QStringLiteral("/usb"), QStringLiteral("USB"), true },
            { program + QStringLiteral("/cdrom"), QStringLiteral("CD"), false } };
    }

    // Replaces Panels::SetUp. The volume source is set before the window is fetched, and
    // Drive1.Refresh reloads the drive list from it. No hot-folder files are written here.
    void SetUp() override
    {
        program.tree().folder(QStringLiteral("usb/Fotky"));
        program.tree().folder(QStringLiteral("cdrom"));
        forms::setVolumeSource([path = program.path()] { return fixtureVolumes(path); });
        window = &app.hlavne.get();
        window->Drive1.Refresh();
        window->Show();
    }
    void TearDown() override
    {
        // Clears the volume source before the base TearDown, so later tests go back to the default
        // source.
        forms::setVolumeSource(nullptr);
        Panels::TearDown();
    }

    void pick(const QString& root)
    {
        // Finds the row by the root stored in Qt::UserRole. Because setCurrentIndex does not emit
        // activated, the signal is emitted by hand, as a user's choice would.
        const int index = window->Drive1.findData(root, Qt::UserRole);
        ASSERT_GE(index, 0) << root.toStdString();
        window->Drive1.setCurrentIndex(index);
        emit window->Drive1.activated(index);
    }
};

TEST_F(Volumes, PickingAReadyVolumeOpensItInTheFolderAndFileLists)
{
    const QString usb = program.path() + QStringLiteral("/usb");
    pick(usb);
    EXPECT_EQ(window->Drive1.Drive(), usb);
    EXPECT_EQ(window->Dir1.Path(), usb);
    EXPECT_EQ(window->File1.Path(), usb);
    EXPECT_EQ(window->Adresar.Caption(), usb);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(Volumes, AVolumeThatIsNotReadyGives68AndOnlyTheDriveListMoves)
{
    const QString usb = program.path() + QStringLiteral("/usb");
    // The ready USB volume is picked first, so the lists have a known folder to keep when the CD
    // fails.
    pick(usb);
    const QString cdrom = program.path() + QStringLiteral("/cdrom");
    pick(cdrom);
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(QStringLiteral("Zariadenie nie je pripravené!"))
            .buttons(forms::vbCritical));
    // Only the drive list shows the CD. Dir1, File1 and the folder caption keep the USB folder.
    EXPECT_EQ(window->Drive1.Drive(), cdrom);
    EXPECT_EQ(window->Dir1.Path(), usb);
    EXPECT_EQ(window->File1.Path(), usb);
    EXPECT_EQ(window->Adresar.Caption(), usb);
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

} // namespace
