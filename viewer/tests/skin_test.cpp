// SPDX-License-Identifier: MIT
// The skin engine and the main window's load.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "files/volumes.h"
#include "programfolder.h"
#include "recorders.h"
#include "settings/settings.h"
#include "store/storedvalues.h"
#include "viewer.h"

using namespace viewer;

namespace {

/** The colour a picture shows at its centre, to tell which skin file it came from. */
QColor centreOf(const forms::Picture& picture)
{
    const QImage image = picture.pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class Skin : public ::testing::Test {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Loads the main window on first call only, which runs the skin load, so a test can change the
    // store or the folders before that load happens.
    frmHlavne& window()
    {
        if (!m_window)
            m_window = &app.hlavne.get();
        return *m_window;
    }

    /** The pictures of the eighteen load targets, in the order of the skin load. */
    std::vector<const forms::Picture*> targets()
    {
        frmHlavne& w = window();
        // This order matches kLoadOrder entry for entry: targets 10 to 13 all take Bok.bmp and 14
        // to 17 take Hlavne.bmp.
        return { &w.Picture(), &w.Min.Picture(), &w.ClsBtn.Picture(), &w.B1.Picture(), &w.B2.Picture(), &w.B3.Picture(),
            &w.B4.Picture(), &w.B5.Picture(), &w.B6.Picture(), &w.Menu.Picture(), &w.Adresare.Picture(),
            &w.Obrazky.Picture(), &w.Zvuky.Picture(), &w.Videoklipy.Picture(), &w.RezimObrazkov.Picture(),
            &w.RezimTextov.Picture(), &w.RezimAudioCD.Picture(), &w.RezimMultimedii.Picture() };
    }

    static void storeSkin(const QString& name) { saveStored(Stored::Skin, name); }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;

private:
    frmHlavne* m_window = nullptr;
};

// The skin file each target should show, indexed like targets(); eighteen entries, with two files
// used four times each.
const char* const kLoadOrder[] = { "Window.bmp", "MinUp.bmp", "ClsUp.bmp", "B1Up.bmp", "B2Up.bmp", "B3Up.bmp",
    "B4Up.bmp", "B5Up.bmp", "B6Up.bmp", "Menu.bmp", "Bok.bmp", "Bok.bmp", "Bok.bmp", "Bok.bmp", "Hlavne.bmp",
    "Hlavne.bmp", "Hlavne.bmp", "Hlavne.bmp" };

// Each centre colour is checked against skinColour(0, index). For example, Bok.bmp is entry 18 in
// kSkinFiles, so it should be (200, 100, 180), and Hlavne.bmp should be (200, 100, 190).
TEST_F(Skin, ACompleteSkinSetsAllEighteenPicturesAndWritesNothing)
{
    window();
    const std::vector<const forms::Picture*> pictures = targets();
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(kLoadOrder[i]);
        ASSERT_FALSE(pictures[i]->isNull());
        EXPECT_EQ(centreOf(*pictures[i]),
            fixtures::ProgramFolder::skinColour(0, fixtures::ProgramFolder::skinIndex(kLoadOrder[i])));
    }
    EXPECT_EQ(window().B1.size(), QSize(40, 40));
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_FALSE(QFile::exists(forms::settingsFile(kSettingsApp))); // nothing written
    EXPECT_TRUE(window().Kontrolka.isEnabled());
}

TEST_F(Skin, AMissingSkinFolderShowsTheMessageStoresMainAndSetsNothing)
{
    // No folder of this name exists, so the load must fail before any picture is set.
    storeSkin(QStringLiteral("Zmiznuty"));
    window();
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(QStringLiteral("Počas načítavania skinu nastala chyba! Skontrolujte, či je skin úplný a správne "
                                   "nakonfigurovaný a nastavte ho znovu. Teraz sa nastaví východzí skin."))
            .buttons(forms::vbExclamation)
            .title(QStringLiteral("Chyba skinu!")));
    // After the failure the store is reset to "Main", the default skin.
    EXPECT_EQ(storedSkin(), QStringLiteral("Main"));
    for (const forms::Picture* picture : targets())
        EXPECT_TRUE(picture->isNull());
    EXPECT_TRUE(window().Kontrolka.isEnabled()); // the load ends idle
}

TEST_F(Skin, AProgramFolderOnAVolumeThatIsNotReadyShowsTheMessageAndKeepsTheStoredSkin)
{
    program.addSkin(QStringLiteral("Iny"), 1);
    storeSkin(QStringLiteral("Iny"));
    // Reports the program folder's volume as not ready while the root volume is ready. The source
    // is cleared right after the load so later code sees the real volumes.
    forms::setVolumeSource([this] {
        return QList<forms::Volume> { { QStringLiteral("/"), {}, true }, { program.path(), {}, false } };
    });
    window();
    forms::setVolumeSource({});
    // The hot folder in the program folder is reported first, then the skin.
    ASSERT_EQ(boxes.calls.size(), 2U);
    EXPECT_EQ(boxes.calls.back().title, QStringLiteral("Chyba skinu!"));
    // Unlike a missing skin folder, a volume that is not ready keeps the stored skin name.
    EXPECT_EQ(storedSkin(), QStringLiteral("Iny"));
    EXPECT_TRUE(window().Kontrolka.isEnabled());
}

TEST_F(Skin, ASkinWithoutItsModePanelBitmapSetsTheFirstFourteen)
{
    // Skin number 1 sets the red channel to 201, so these pictures differ from Main's.
    program.addSkin(QStringLiteral("Neuplny"), 1);
    QFile::remove(program.path() + QStringLiteral("/Neuplny/Hlavne.bmp"));
    storeSkin(QStringLiteral("Neuplny"));
    window();
    const std::vector<const forms::Picture*> pictures = targets();
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(kLoadOrder[i]);
        // Removing Hlavne.bmp stops the load at the first target that needs it, index 14, so
        // targets 0 to 13 are set and 14 to 17 stay null.
        EXPECT_EQ(pictures[i]->isNull(), i >= 14);
    }
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(storedSkin(), QStringLiteral("Main"));
}

TEST_F(Skin, EveryLoadTakesTheSkinTheStoreNamesNowNothingIsKept)
{
    program.addSkin(QStringLiteral("Druhy"), 2);
    // The window first loads with Main; changing the store afterwards and calling DefaultAll must
    // reload from the new name.
    frmHlavne& w = window();
    storeSkin(QStringLiteral("Druhy"));
    w.DefaultAll();
    for (size_t i = 0; i < targets().size(); ++i) {
        SCOPED_TRACE(kLoadOrder[i]);
        // Skin number 2 gives red 202; for example, B1Up.bmp, entry 5, should read (202, 100, 50).
        EXPECT_EQ(centreOf(*targets()[i]),
            fixtures::ProgramFolder::skinColour(2, fixtures::ProgramFolder::skinIndex(kLoadOrder[i])));
    }
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Skin, PressAndReleaseShowTheirBitmapsForAnyButtonFromTheSkinStoredNow)
{
    frmHlavne& w = window();
    program.addSkin(QStringLiteral("Druhy"), 2);
    // A pressed bitmap of another size: the image takes it while held.
    QImage tall(40, 44, QImage::Format_RGB888);
    tall.fill(Qt::yellow);
    tall.save(program.path() + QStringLiteral("/Main/B1Down.bmp"), "BMP");
    for (Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton }) {
        QTest::mousePress(&w.B1, button, {}, QPoint(5, 5));
        EXPECT_EQ(w.B1.size(), QSize(40, 44));
        EXPECT_EQ(centreOf(w.B1.Picture()), QColor(Qt::yellow));
        QTest::mouseRelease(&w.B1, button, {}, QPoint(5, 5));
        EXPECT_EQ(w.B1.size(), QSize(40, 40));
        EXPECT_EQ(centreOf(w.B1.Picture()),
            fixtures::ProgramFolder::skinColour(0, fixtures::ProgramFolder::skinIndex("B1Up.bmp")));
    }
    // The store changes without a reload, so ClsDown.bmp should come from Druhy: entry 4, giving
    // (202, 100, 40).
    storeSkin(QStringLiteral("Druhy"));
    QTest::mousePress(&w.ClsBtn, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(centreOf(w.ClsBtn.Picture()),
        fixtures::ProgramFolder::skinColour(2, fixtures::ProgramFolder::skinIndex("ClsDown.bmp")));
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Skin, ABitmapThatCannotBeLoadedChangesNothingAndReportsNothing)
{
    // Counts calls to the program's end, to show that a failed bitmap load does not end the
    // program.
    forms::fixtures::RecordingEnd end;
    frmHlavne& w = window();
    const QImage before = w.B3.Picture().pixmap().toImage();
    // No folder of this name exists, so the press and release bitmaps cannot be read.
    storeSkin(QStringLiteral("Nikde"));
    QTest::mousePress(&w.B3, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&w.B3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.B3.Picture().pixmap().toImage(), before);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(end.count, 0);
}

TEST_F(Skin, AMissingPicturesFolderAtStartIsReportedOnceAndTheSkinStillApplies)
{
    // Only the pictures hot folder is removed; the audio and video folders remain.
    QDir(program.path() + QStringLiteral("/Pictures")).removeRecursively();
    frmHlavne& w = window();
    expectOneBox(boxes, forms::fixtures::ExpectedBox().promptStart(QStringLiteral("Nenašla sa cesta")));
    EXPECT_NE(w.ZvukyFiles.Path(), program.path() + QStringLiteral("/Audio")); // not refreshed
    EXPECT_NE(w.VideoklipyFiles.Path(), program.path() + QStringLiteral("/Video"));
    for (const forms::Picture* picture : targets())
        EXPECT_FALSE(picture->isNull());
    EXPECT_TRUE(w.Kontrolka.isEnabled());
}

TEST_F(Skin, AnEmptyStoreWithTheThreeFoldersLoadsWithoutAMessage)
{
    frmHlavne& w = window();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(w.ObrazkyFiles.Path(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(w.ZvukyFiles.Path(), program.path() + QStringLiteral("/Audio"));
    EXPECT_EQ(w.VideoklipyFiles.Path(), program.path() + QStringLiteral("/Video"));
    // With an empty store, the browser opens Hlavne.htm from the program folder.
    EXPECT_EQ(w.Web.LocationURL(), QUrl::fromLocalFile(program.path() + QStringLiteral("/Hlavne.htm")));
    EXPECT_EQ(w.Rezim.Caption(), QStringLiteral("Žiadny režim"));
    EXPECT_TRUE(w.Kontrolka.isEnabled());
}

} // namespace
