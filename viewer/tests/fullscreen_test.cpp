// SPDX-License-Identifier: MIT
// The full-screen command in every viewing mode.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "media/videoview.h"
#include "pictures/loadpicture.h"
#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace viewer;

namespace {

// Like the command tests, the main window is shown before each test.
class FullScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = &app.hlavne.get();
        window->Show();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Writes a one-colour 30×20 PNG into the program tree and loads it as a picture. The file is
    // named after the colour in hex, so 0xff00ff00 becomes pff00ff00.png and each colour gets its
    // own file.
    forms::Picture picture(QRgb colour)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return forms::LoadPicture(program.tree().file(QStringLiteral("p%1.png").arg(colour, 0, 16), png));
    }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

// A handler of the window as a plain function, for the tables below.
#define HANDLER(name) [](frmHlavne& w) { w.name(); }

// fullScreenWindow says whether the full-screen form should be loaded after the command.
// playerSwitch says whether the command should instead toggle the player's full-screen strip. The
// button and title fields matter only when prompt is set.
struct ModeRow {
    const char* name;
    void (*mode)(frmHlavne&);
    bool fullScreenWindow;
    const char* prompt; ///< nullptr: no message
    int buttons;
    const char* title;
    bool playerSwitch;
};

const ModeRow kModeRows[] = {
    { "no mode", HANDLER(m5_Click), false, nullptr, 0, nullptr, false },
    { "pictures", HANDLER(m1_Click), true, nullptr, 0, nullptr, false },
    { "texts", HANDLER(m2_Click), false, "Prepáčte, ale text nejde zobraziť na celej obrazovke", 64, "Celá obrazovka",
        false },
    { "audio CD", HANDLER(m3_Click), false, "Neznáma chyba", 48, "Neznáma chyba!", false },
    { "multimedia", HANDLER(m4_Click), false, nullptr, 0, nullptr, true },
};

TEST_F(FullScreen, EachModeDoesItsOwnThing)
{
    for (const ModeRow& row : kModeRows) {
        SCOPED_TRACE(row.name);
        // Unloading first and clearing the recorder make the loaded check and the box check
        // reflect only this row.
        app.fullScreen.Unload();
        boxes.calls.clear();
        // The strip's state before the command is kept, because a toggling row expects the
        // opposite and any other row expects it unchanged.
        const bool stripBefore = window->FullScreenInfo.Visible();
        row.mode(*window);
        window->B2_Click();
        EXPECT_EQ(app.fullScreen.isLoaded(), row.fullScreenWindow);
        if (row.prompt) {
            expectOneBox(boxes,
                forms::fixtures::ExpectedBox()
                    .prompt(QString::fromUtf8(row.prompt))
                    .buttons(row.buttons)
                    .title(QString::fromUtf8(row.title)));
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(window->FullScreenInfo.Visible(), row.playerSwitch ? !stripBefore : stripBefore);
        // The player's full-screen mode must always match the strip, whatever the row.
        EXPECT_EQ(window->Multimedia.FullScreenMode(), window->FullScreenInfo.Visible());
        EXPECT_TRUE(window->Kontrolka.isEnabled());
        // A toggling row is switched back off, so the next row starts with the strip hidden.
        if (row.playerSwitch)
            window->B2_Click(); // and back off
    }
}

TEST_F(FullScreen, ThePictureIsHandedOverAsItIsAtTheTopLeftOfABlackScreen)
{
    window->Obrazok.setPicture(picture(0xff00ff00));
    window->m1_Click();
    window->B2_Click();
    ASSERT_TRUE(app.fullScreen.isLoaded());
    frmFullScreen& full = app.fullScreen.get();
    EXPECT_TRUE(full.isVisible());
    EXPECT_EQ(full.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(full.BorderStyle(), forms::vbBSNone);
    // Equal cache keys mean the full-screen form shows the same pixmap data as the main window,
    // not a re-read copy.
    EXPECT_EQ(full.Obrazok.Picture().pixmap().cacheKey(), window->Obrazok.Picture().pixmap().cacheKey());
    EXPECT_EQ(full.Obrazok.geometry(), QRect(0, 0, 30, 20));
    const QImage shot = full.grab().toImage();
    // The 30×20 picture sits unscaled at the top left: pixel (29,19) is still green, and (30,19)
    // next to it is already the black background, as is the far corner.
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(29, 19)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(30, 19)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(full.width() - 1, full.height() - 1)), QColor(Qt::black));
}

TEST_F(FullScreen, AClickOnThePictureOrTheBlackClosesItAndTheNextCommandLoadsItAfresh)
{
    window->Obrazok.setPicture(picture(0xffff0000));
    window->m1_Click();
    for (const bool onPicture : { true, false }) {
        SCOPED_TRACE(onPicture ? "picture" : "black area");
        window->B2_Click();
        ASSERT_TRUE(app.fullScreen.isLoaded());
        // The pointer is kept so the form can still be checked as hidden after it has been
        // unloaded.
        frmFullScreen* full = app.fullScreen.peek();
        if (onPicture)
            QTest::mouseClick(&full->Obrazok, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(full, Qt::LeftButton, {}, QPoint(400, 300));
        EXPECT_FALSE(app.fullScreen.isLoaded());
        EXPECT_FALSE(full->isVisible());
        // Deletes the unloaded form before the next pass, so the next command must load a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A second command while the form is open keeps the same form and passes it the picture now in the
// main window.
TEST_F(FullScreen, WhenAlreadyOpenItComesToTheFrontWithTheCurrentPicture)
{
    window->m1_Click();
    window->Obrazok.setPicture(picture(0xff0000ff));
    window->B2_Click();
    frmFullScreen* first = app.fullScreen.peek();
    window->Obrazok.setPicture(picture(0xffffff00));
    window->B2_Click();
    EXPECT_EQ(app.fullScreen.peek(), first);
    EXPECT_EQ(first->Obrazok.Picture().pixmap().cacheKey(), window->Obrazok.Picture().pixmap().cacheKey());
}

// The switch is turned on in one mode, the mode is changed, and it is still on on return. The
// strip sits over the player's top, at the same rectangle the design gives it.
TEST_F(FullScreen, TheMultimediaSwitchSurvivesModeChanges)
{
    window->m4_Click();
    window->B2_Click();
    EXPECT_TRUE(window->FullScreenInfo.Visible());
    window->m1_Click();
    window->m4_Click();
    EXPECT_TRUE(window->FullScreenInfo.Visible());
    EXPECT_TRUE(window->Multimedia.FullScreenMode());
    EXPECT_EQ(window->FullScreenInfo.geometry(), QRect(8, 8, 473, 17)); // over the player's top
    window->B2_Click();
    EXPECT_FALSE(window->FullScreenInfo.Visible());
    EXPECT_FALSE(window->Multimedia.FullScreenMode());
}

// Each row leaves the player's full screen through the display widget itself, without the main
// window's command.
struct WayOutRow {
    const char* name;
    void (*leave)(QWidget* display);
};

const WayOutRow kWaysOut[] = {
    { "Esc", [](QWidget* display) { QTest::keyClick(display, Qt::Key_Escape); } },
    { "a double-click", [](QWidget* display) { QTest::mouseDClick(display, Qt::LeftButton); } },
    { "closing its window", [](QWidget* display) { display->close(); } },
};

// After each way out, the switch must read off, so a single command turns full screen on again.
// The last command turns it back off so the next row starts from off.
TEST_F(FullScreen, LeavingThePlayersFullScreenByItselfTurnsTheSwitchOffSoOneClickTurnsItOnAgain)
{
    window->m4_Click();
    for (const WayOutRow& row : kWaysOut) {
        SCOPED_TRACE(row.name);
        window->B2_Click();
        ASSERT_TRUE(window->Multimedia.FullScreenMode());
        row.leave(window->Multimedia.display());
        EXPECT_FALSE(window->Multimedia.FullScreenMode());
        EXPECT_FALSE(window->FullScreenInfo.Visible());

        window->B2_Click();
        EXPECT_TRUE(window->Multimedia.FullScreenMode());
        EXPECT_TRUE(window->FullScreenInfo.Visible());
        window->B2_Click();
    }
    EXPECT_TRUE(boxes.calls.empty());
}

} // namespace
