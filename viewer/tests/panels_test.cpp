// SPDX-License-Identifier: MIT
// The browse panels: hot spots, the hot-folder lists, the drive and folder changes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include "files/names.h"
#include "files/volumes.h"
#include "programfolder.h"
#include "recorders.h"
#include "settings/settings.h"
#include "store/storedvalues.h"
#include "viewer.h"

using namespace viewer;

namespace {

QStringList entries(const forms::FileListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names << list.List(i);
    return names;
}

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

    static void store(const char* key, const QString& folder)
    {
        forms::SaveSetting(kSettingsApp, QStringLiteral("Zlozky"), QString::fromLatin1(key), folder);
    }

    void clickSpot(forms::Label& spot)
    {
        // A hot spot can be clicked only while its panel is shown.
        static_cast<QWidget*>(spot.parentWidget())->setVisible(true);
        QTest::mouseClick(&spot, Qt::LeftButton, {}, QPoint(4, 4));
    }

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
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("kvet.JPG") });
    EXPECT_EQ(entries(window->ZvukyFiles), QStringList { QStringLiteral("pieseň.mp3") });
    EXPECT_EQ(entries(window->VideoklipyFiles), QStringList { QStringLiteral("klip.avi") });
}

struct UnusableFolderRow {
    const char* name;
    QString (*stored)(const fixtures::ProgramFolder& program);
};

const UnusableFolderRow kUnusableFolders[] = {
    { "a missing folder", [](const fixtures::ProgramFolder& p) { return p.path() + QStringLiteral("/Stratene"); } },
    { "an empty value", [](const fixtures::ProgramFolder&) { return QString(); } },
};

TEST_F(Panels, AnUnusablePicturesFolderIsReportedOnceAndStopsTheRefresh)
{
    for (const UnusableFolderRow& row : kUnusableFolders) {
        SCOPED_TRACE(row.name);
        boxes.calls.clear();
        const QString picturesBefore = window->ObrazkyFiles.Path();
        const QString audioBefore = window->ZvukyFiles.Path();
        const QString videoBefore = window->VideoklipyFiles.Path();
        store("Obrazky", row.stored(program));
        clickSpot(window->Label2);
        EXPECT_EQ(shownPanel(), QStringLiteral("Adresare"));
        ASSERT_EQ(boxes.calls.size(), 1U);
        EXPECT_TRUE(boxes.calls[0].prompt.startsWith(QStringLiteral("Nenašla sa cesta")));
        EXPECT_EQ(boxes.calls[0].buttons, forms::vbCritical);
        EXPECT_EQ(window->ObrazkyFiles.Path(), picturesBefore);
        EXPECT_EQ(window->ZvukyFiles.Path(), audioBefore);
        EXPECT_EQ(window->VideoklipyFiles.Path(), videoBefore);
        EXPECT_TRUE(window->Kontrolka.isEnabled());
    }
}

TEST_F(Panels, AHotFolderThatWentAwayIsReportedUntilTheStoreNamesOneThatExists)
{
    const QString stick = program.tree().folder(QStringLiteral("usb/Fotky"));
    program.tree().file(QStringLiteral("usb/Fotky/dovolenka.jpg"));
    store("Obrazky", stick);
    clickSpot(window->Label3);
    ASSERT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("dovolenka.jpg") });

    QDir(program.path() + QStringLiteral("/usb")).removeRecursively(); // the stick is pulled out
    for (int time = 0; time < 2; ++time) {
        clickSpot(window->Label7);
        ASSERT_EQ(boxes.calls.size(), size_t(time + 1));
        EXPECT_TRUE(boxes.calls[time].prompt.startsWith(QStringLiteral("Nenašla sa cesta")));
    }

    store("Obrazky", program.path() + QStringLiteral("/Pictures"));
    clickSpot(window->Label7);
    EXPECT_EQ(boxes.calls.size(), 2U);
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("kvet.JPG") });
    EXPECT_EQ(entries(window->VideoklipyFiles), QStringList { QStringLiteral("klip.avi") });
}

TEST_F(Panels, OnlyTheVideoFolderMissingRefreshesTheFirstTwo)
{
    store("Video", program.path() + QStringLiteral("/Stratene"));
    clickSpot(window->Label8);
    EXPECT_EQ(shownPanel(), QStringLiteral("Zvuky"));
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(window->ZvukyFiles.Path(), program.path() + QStringLiteral("/Audio"));
    EXPECT_NE(window->VideoklipyFiles.Path(), program.path() + QStringLiteral("/Stratene"));
}

TEST_F(Panels, AStoredFolderReachesItsListAtTheNextHotSpotClick)
{
    clickSpot(window->Label3);
    const QString other = program.tree().folder(QStringLiteral("Ine obrazky"));
    program.tree().file(QStringLiteral("Ine obrazky/more.png"));
    store("Obrazky", other);
    EXPECT_EQ(window->ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    clickSpot(window->Label7);
    EXPECT_EQ(window->ObrazkyFiles.Path(), other);
    EXPECT_EQ(entries(window->ObrazkyFiles), QStringList { QStringLiteral("more.png") });
}

TEST_F(Panels, DefaultsAtTheRootKeepTheirDoubledSeparator)
{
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
    window->Dir1.setPath(gone);
    // The folder change runs for a folder that has gone away in the meantime.
    QDir(gone).removeRecursively();
    window->File1.setPath(kept);
    window->Adresar.setCaption(kept);
    boxes.calls.clear();
    window->Dir1_Change();
    ASSERT_EQ(boxes.calls.size(), 1U);
    EXPECT_TRUE(boxes.calls[0].prompt.startsWith(QStringLiteral("Nenašla sa cesta")));
    EXPECT_EQ(window->File1.Path(), kept);
    EXPECT_EQ(window->Adresar.Caption(), kept);
    EXPECT_TRUE(window->Kontrolka.isEnabled());

    // Opening a vanished folder's entry in the folder list is refused the same way.
    boxes.calls.clear();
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
    QTest::mouseDClick(window->Dir1.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(boxes.calls.size(), 1U);
    EXPECT_TRUE(boxes.calls[0].prompt.startsWith(QStringLiteral("Nenašla sa cesta")));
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
        EXPECT_EQ(forms::encodeName(window->ObrazkyFiles.Path() + QLatin1Char('/') + decoded),
            forms::encodeName(program.path()) + "/Pictures/" + name);
    }
}

/** Volumes the test chooses, one of them without a medium. */
class Volumes : public Panels {
protected:
    static QList<forms::Volume> fixtureVolumes(const QString& program)
    {
        return { { QStringLiteral("/"), QString(), true },
            { program + QStringLiteral("/usb"), QStringLiteral("USB"), true },
            { program + QStringLiteral("/cdrom"), QStringLiteral("CD"), false } };
    }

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
        forms::setVolumeSource(nullptr);
        Panels::TearDown();
    }

    void pick(const QString& root)
    {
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
    pick(usb);
    const QString cdrom = program.path() + QStringLiteral("/cdrom");
    pick(cdrom);
    ASSERT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(boxes.calls[0].prompt, QStringLiteral("Zariadenie nie je pripravené!"));
    EXPECT_EQ(boxes.calls[0].buttons, forms::vbCritical);
    EXPECT_EQ(window->Drive1.Drive(), cdrom);
    EXPECT_EQ(window->Dir1.Path(), usb);
    EXPECT_EQ(window->File1.Path(), usb);
    EXPECT_EQ(window->Adresar.Caption(), usb);
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

} // namespace
