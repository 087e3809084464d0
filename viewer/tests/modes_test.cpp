// SPDX-License-Identifier: MIT
// The mode menu and the viewing modes.
#include <gtest/gtest.h>

#include <QTest>

#include "browse/patterns.h"
#include "programfolder.h"
#include "recorders.h"
#include "temptree.h"
#include "viewer.h"

using namespace viewer;

namespace {

// Fixture for the mode tests. Its members are built in declaration order: the program folder, the
// manual clock and the message-box recorder exist before `app` is built, and they are destroyed
// after it. `window` points into `app`, so it is valid only while the fixture lives.
class Modes : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = &app.hlavne.get();
        window->Show();
    }
    // Deletes the objects queued with deleteLater while the fixture's members still exist, so none
    // is left for a later test's event loop.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    /** Clicks a control the way the user does, through the runtime's events. */
    static void click(QWidget& control, Qt::MouseButton button = Qt::LeftButton)
    {
        // Clicks at (4, 4), inside even a small control, so the press lands on the control itself
        // and not on a neighbour.
        QTest::mouseClick(&control, button, {}, QPoint(4, 4));
    }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

// One menu item with what choosing it must leave behind: which of the five panels is shown, the
// file filter (null means the filter is unchanged) and the caption of `Rezim`.
struct ModeRow {
    const char* name;
    forms::Label* (*item)(frmHlavne&);
    bool web, obrazkov, textov, audioCD, multimedii;
    const QString* pattern; ///< nullptr: the filter of the mode before stays
    const char* caption;
};

// Set as File1's filter before each row, so a row with a null pattern can prove that its mode kept
// whatever filter was there.
const QString kEarlierPattern = QStringLiteral("*.earlier");

const ModeRow kModeRows[] = {
    { "pictures", [](frmHlavne& w) { return &w.m1; }, false, true, false, false, false, &kPicturePatterns,
        "Režim obrázkov" },
    { "texts", [](frmHlavne& w) { return &w.m2; }, false, false, true, false, false, &kTextPattern, "Režim textov" },
    { "audio CD", [](frmHlavne& w) { return &w.m3; }, false, false, false, true, false, &kNothingPattern,
        "Režim Audio CD" },
    { "multimedia", [](frmHlavne& w) { return &w.m4; }, false, false, false, false, true, &kMultimediaPatterns,
        "Režim multimédií" },
    { "no mode", [](frmHlavne& w) { return &w.m5; }, true, false, false, false, false, nullptr, "Žiadny režim" },
};

// Each row runs twice. The second pass starts from the row's own mode, so choosing the current
// mode again must give the same result.
TEST_F(Modes, EachItemSwitchesPanelsFilterMenuAndCaption)
{
    for (const ModeRow& row : kModeRows) {
        SCOPED_TRACE(row.name);
        // Set once per row, before both passes. On the second pass the filter is the one the first
        // pass left, which matches this expectation for every row.
        window->File1.setPattern(kEarlierPattern);
        // Once from another mode, then again while it is the current mode.
        for (int time = 0; time < 2; ++time) {
            click(window->B1);
            // A hard assertion: if the menu did not open, clicking the item would check nothing.
            ASSERT_TRUE(window->Menu.Visible());
            click(*row.item(*window));
            EXPECT_EQ(window->Web.Visible(), row.web);
            EXPECT_EQ(window->RezimObrazkov.Visible(), row.obrazkov);
            EXPECT_EQ(window->RezimTextov.Visible(), row.textov);
            EXPECT_EQ(window->RezimAudioCD.Visible(), row.audioCD);
            EXPECT_EQ(window->RezimMultimedii.Visible(), row.multimedii);
            EXPECT_EQ(window->File1.Pattern(), row.pattern ? *row.pattern : kEarlierPattern);
            EXPECT_FALSE(window->Menu.Visible());
            EXPECT_EQ(window->Rezim.Caption(), QString::fromUtf8(row.caption));
        }
    }
    // Ten switches in all (five rows, two passes each) and not one message box.
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Modes, ThePatternsAreTheDesignedOnes)
{
    EXPECT_EQ(kPicturePatterns.split(QLatin1Char(';')).size(), 27);
    EXPECT_EQ(kPicturePatterns.size(), 166);
    EXPECT_EQ(kMultimediaPatterns.split(QLatin1Char(';')).size(), 29);
    EXPECT_EQ(kMultimediaPatterns.size(), 173);
    EXPECT_EQ(kNothingPattern.size(), 37);
    // Without `*` or `?`, this filter matches only names that equal it, so the audio CD mode lists
    // at most such a file.
    EXPECT_FALSE(kNothingPattern.contains(QLatin1Char('*')) || kNothingPattern.contains(QLatin1Char('?')));
}

TEST_F(Modes, TheFileListFollowsTheModeFilter)
{
    // Five one-byte files. Their upper-case extensions show that the filters match regardless of
    // case.
    forms::fixtures::TempTree tree;
    for (const char* name :
        { "Photo.JPG", "song.mp3", "notes.txt", "clip.AVI", "abcdefghijklmnopqrstuvwxyz.1234567890" })
        tree.file(QString::fromLatin1(name), "x");
    window->File1.setPath(tree.path());
    auto listed = [&] {
        QStringList names;
        for (int i = 0; i < window->File1.ListCount(); ++i)
            names << window->File1.List(i);
        return names;
    };
    // The handlers are called directly, without the menu, because only the file filter is under
    // test here.
    window->m1_Click();
    EXPECT_EQ(listed(), QStringList { QStringLiteral("Photo.JPG") });
    window->m4_Click();
    // The list is sorted by name, so clip.AVI comes before song.mp3. notes.txt and the long name
    // are left out.
    EXPECT_EQ(listed(), (QStringList { QStringLiteral("clip.AVI"), QStringLiteral("song.mp3") }));
    window->m3_Click();
    EXPECT_EQ(listed(), QStringList { QStringLiteral("abcdefghijklmnopqrstuvwxyz.1234567890") });
    window->m2_Click();
    // The text filter lets all five names through.
    EXPECT_EQ(listed().size(), 5);
    window->m5_Click();
    EXPECT_EQ(listed().size(), 5); // no mode keeps the last filter
}

TEST_F(Modes, TheHighlightFollowsTheMouseAndOnlyTheMouse)
{
    click(window->B1);
    forms::Label* items[] = { &window->m1, &window->m2, &window->m3, &window->m4, &window->m5 };
    // One digit per item from m1 to m5, giving each item's BackStyle. For example, "00100" means
    // only m3 is highlighted.
    auto highlighted = [&] {
        QString styles;
        for (forms::Label* item : items)
            styles += QString::number(item->BackStyle());
        return styles;
    };
    QTest::mouseMove(&window->m3, QPoint(10, 5));
    EXPECT_EQ(highlighted(), QStringLiteral("00100"));
    QTest::mouseMove(&window->m5, QPoint(10, 5));
    EXPECT_EQ(highlighted(), QStringLiteral("00001"));

    // Choosing an item and opening the menu again leave the highlight alone.
    click(window->m5);
    click(window->B1);
    EXPECT_EQ(highlighted(), QStringLiteral("00001"));

    // The menu's own background, where no item lies, clears it.
    QTest::mouseMove(&window->Menu, QPoint(92, 4));
    EXPECT_EQ(highlighted(), QStringLiteral("00000"));
}

TEST_F(Modes, OnlyTheLeftButtonOpensTheMenu)
{
    // Right and middle clicks are ignored. A second left click on an open menu leaves it open.
    click(window->B1, Qt::RightButton);
    EXPECT_FALSE(window->Menu.Visible());
    click(window->B1, Qt::MiddleButton);
    EXPECT_FALSE(window->Menu.Visible());
    click(window->B1);
    EXPECT_TRUE(window->Menu.Visible());
    click(window->B1); // already open: nothing changes
    EXPECT_TRUE(window->Menu.Visible());
}

TEST_F(Modes, ASwitchOverAFolderThatWentAwayFinishesAllItsSteps)
{
    {
        // The tree is deleted at the closing brace, so File1 is left pointing at a folder that no
        // longer exists when the mode changes.
        forms::fixtures::TempTree gone;
        gone.file(QStringLiteral("photo.jpg"));
        window->File1.setPath(gone.path());
    }
    click(window->B1);
    click(window->m1);
    // None of the switch's steps may stop early or report: no box, the panel shown, the filter
    // set, an empty list, the menu closed, the caption set and Kontrolka enabled.
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_TRUE(window->RezimObrazkov.Visible());
    EXPECT_EQ(window->File1.Pattern(), kPicturePatterns);
    EXPECT_EQ(window->File1.ListCount(), 0);
    EXPECT_FALSE(window->Menu.Visible());
    EXPECT_EQ(window->Rezim.Caption(), QStringLiteral("Režim obrázkov"));
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(Modes, SwitchingModesLeavesContentStatusAndBrowsePanelsAlone)
{
    // Content, status and browse-panel state is set by hand so the test can see that none of the
    // four mode handlers touches it.
    window->Subor.setCaption(QStringLiteral("/a/b.bmp"));
    window->Adresar.setCaption(QStringLiteral("/a"));
    window->Obrazky.setVisible(true);
    window->Adresare.setVisible(false);
    window->m1_Click();
    window->m4_Click();
    window->m2_Click();
    window->m5_Click();
    EXPECT_EQ(window->Subor.Caption(), QStringLiteral("/a/b.bmp"));
    EXPECT_EQ(window->Adresar.Caption(), QStringLiteral("/a"));
    EXPECT_TRUE(window->Obrazky.Visible());
    EXPECT_FALSE(window->Adresare.Visible());
}

} // namespace
