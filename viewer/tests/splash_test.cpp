// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace forms;
using namespace viewer;

namespace {

// Each test builds its own splash or Viewer on a manual clock, so timer-driven steps happen only
// when the test advances the clock.
class Splash : public ::testing::Test {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    forms::fixtures::ScopedManualClock clock; // outlives the forms, whose timers it holds
    forms::fixtures::RecordingMsgBox boxes;
};

TEST_F(Splash, NothingChangesBeforeOneAndAHalfSecondsThenLoadingShowsUnderTheHourglass)
{
    int shown = 0;
    // The callback passed to the splash counts how often it runs, and it must not run before the
    // hand-over.
    FormRef<frmUvod> uvod([&] { return new frmUvod([&] { ++shown; }); });
    uvod.Show();
    EXPECT_FALSE(uvod->Label1.Visible());
    EXPECT_EQ(uvod->MousePointer(), vbDefault);

    // Advancing 1499 ms leaves the splash unchanged; the single further millisecond crosses the
    // 1500 ms mark.
    clock.advance(1499);
    EXPECT_FALSE(uvod->Label1.Visible());
    EXPECT_EQ(uvod->MousePointer(), vbDefault);

    clock.advance(1);
    EXPECT_TRUE(uvod->Label1.Visible());
    EXPECT_EQ(uvod->MousePointer(), vbHourglass);
    EXPECT_EQ(uvod->Label1.Caption(), QStringLiteral("Loading..."));
    EXPECT_EQ(uvod->Label1.geometry(), QRect(208, 104, 81, 17));
    // At 1500 ms Timer1 has stopped and Timer2 takes over with a 1000 ms interval.
    EXPECT_FALSE(uvod->Timer1.isRunning());
    EXPECT_EQ(uvod->Timer2.Interval(), 1000);
    EXPECT_EQ(shown, 0);
}

TEST_F(Splash, TheDesignIsABorderless300SquareWithItsArtworkAndNoTaskbarEntry)
{
    FormRef<frmUvod> uvod([] { return new frmUvod([] {}); });
    uvod.Show();
    EXPECT_EQ(uvod->size(), QSize(300, 300));
    EXPECT_EQ(uvod->BorderStyle(), vbBSNone);
    EXPECT_FALSE(uvod->ShowInTaskbar());
    ASSERT_FALSE(uvod->Picture().isNull());
    EXPECT_EQ(uvod->Picture().size(), QSize(300, 300));
    EXPECT_FALSE(uvod->Picture().pixmap().hasAlpha());
}

TEST_F(Splash, TheMainWindowShowsAtTwoAndAHalfSecondsAndTheSplashGoes)
{
    viewer::fixtures::ProgramFolder program;
    Viewer app;
    app.start();
    // Hand-over is due at 1500 + 1000 = 2500 ms, so at 2499 the main window is still not loaded.
    clock.advance(2499);
    EXPECT_FALSE(app.hlavne.isLoaded());
    EXPECT_TRUE(app.uvod.isLoaded());

    clock.advance(1);
    ASSERT_TRUE(app.hlavne.isLoaded());
    EXPECT_TRUE(app.hlavne->isVisible());
    EXPECT_EQ(app.hlavne->size(), QSize(640, 480));
    EXPECT_EQ(app.hlavne->Caption(), QStringLiteral("Pelkar Orbalux 3.0"));
    EXPECT_EQ(app.hlavne->MousePointer(), vbDefault);
    EXPECT_FALSE(app.uvod.isLoaded());
}

TEST_F(Splash, TheWindowManagersCloseOfTheSplashEndsTheProgram)
{
    viewer::fixtures::ProgramFolder program;
    Viewer app;
    app.start();
    clock.advance(1000);
    // Created after the clock advance, so it counts only the end caused by the close below.
    forms::fixtures::RecordingEnd end;

    // close() returns false because the close is refused, yet the program end is still requested
    // once.
    EXPECT_FALSE(app.uvod->close());

    EXPECT_EQ(end.count, 1);
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Splash, TheHandOverHappensOnceWhileAMessageBoxHoldsTheMainWindowsLoad)
{
    int shown = 0;
    bool splashVisibleDuringBox = false;
    // The hand-over callback shows a message box, which stands for a main-window load that reports
    // an error.
    FormRef<frmUvod> uvod([&] {
        return new frmUvod([&] {
            ++shown;
            MsgBox(QStringLiteral("load failed"));
        });
    });
    // The box stays open for five seconds, through five more intervals of Timer2.
    boxes.onShow = [&](const MsgBoxCall&) {
        // The splash must still be up while the box is open; the clock advance inside the box
        // fires Timer2 five more times during that box.
        splashVisibleDuringBox = uvod.isLoaded() && uvod->isVisible();
        clock.advance(5000);
    };
    uvod.Show();
    clock.advance(2500);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_TRUE(splashVisibleDuringBox);
    EXPECT_FALSE(uvod.isLoaded());
    // Ten more seconds of timer ticks after the splash has unloaded must not repeat the hand-over.
    clock.advance(10000);
    EXPECT_EQ(shown, 1);
}

} // namespace
