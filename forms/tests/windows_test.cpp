// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "recorders.h"
#include "timers/timer.h"
#include "windows/form.h"
#include "windows/formref.h"

using namespace forms;

namespace {

// A borderless 300 × 200 form that starts centred on the screen, counts each load through the
// caller's int and owns a 100 ms timer.
class CountingForm : public Form {
public:
    explicit CountingForm(int* loads)
        : m_loads(loads)
    {
        setBorderStyle(vbBSNone);
        setClientSize(300, 200);
        setStartUpPosition(vbStartUpScreen);
    }
    // The form is passed as the timer's owner, so unloading the form also stops this timer, as the
    // unload test checks.
    Timer Timer1 { this, 100 };

protected:
    // Runs once per instance: the first test shows that two Show calls still leave loads at 1.
    void Form_Load() override { ++*m_loads; }

private:
    int* m_loads;
};

class Forms : public ::testing::Test {
protected:
    // Deletes the forms that Unload left for deferred deletion, before the fixture's members, and
    // so the clock, are destroyed.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    fixtures::ScopedManualClock clock; // outlives the forms, whose timers it holds
    int loads = 0;
    // Each fresh instance comes from this factory and reports to the same loads counter.
    FormRef<CountingForm> form { [this] { return new CountingForm(&loads); } };
};

TEST_F(Forms, FirstUseLoadsOnceAndShowPlacesTheClientAreaCentred)
{
    EXPECT_FALSE(form.isLoaded());
    form.Show();
    form.Show();
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(form.isLoaded());
    // The client area is centred in the available geometry. For example, a 1920 × 1040 area at (0,
    // 0) gives x = (1920 − 300) / 2 = 810 and y = (1040 − 200) / 2 = 420.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->geometry(),
        QRect(screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2, 300, 200));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Forms, UnloadHidesAtOnceStopsTimersAndTheNextUseMakesANewInstance)
{
    form.Show();
    // The raw pointer lets the test check the same instance after Unload has detached it from the
    // reference.
    CountingForm* first = form.peek();
    int ticks = 0;
    first->Timer1.onTimer = [&] { ++ticks; };
    form.Unload();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(first->isVisible());
    // Ten intervals pass with no tick, so the unloaded form's timer has stopped.
    clock.advance(1000);
    EXPECT_EQ(ticks, 0);

    // The pending deletion is flushed first. The next Show then builds a second instance, and
    // loads becomes 2.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.Show();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Forms, AnUnloadedFormIsNotOnScreenBehindTheNextMessageBox)
{
    fixtures::RecordingMsgBox boxes;
    QStringList visibleWhileBoxOpen;
    // The handler runs while the box is open and collects the titles of visible top-level windows.
    // This shows whether the unloaded form is still on screen.
    boxes.onShow = [&](const MsgBoxCall&) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                visibleWhileBoxOpen << window->windowTitle();
        }
    };
    form.Show();
    form->setCaption(QStringLiteral("unloaded one"));
    form.Unload();
    MsgBox(QStringLiteral("after the unload"));
    ASSERT_EQ(boxes.calls.size(), 1U);
    EXPECT_FALSE(visibleWhileBoxOpen.contains(QStringLiteral("unloaded one")));
}

// One case: the three settings applied to a fresh Form and the window flags they should produce.
struct FlagsRow {
    const char* name;
    int borderStyle;
    bool showInTaskbar;
    bool controlBox;
    bool frameless;
    bool tool;
    bool closeButton;
};

const FlagsRow kFlagRows[] = {
    { "borderless splash without taskbar entry", vbBSNone, false, true, true, true, false },
    { "borderless main window in the taskbar", vbBSNone, true, true, true, false, false },
    { "fixed dialog without control box", vbFixedDialog, true, false, false, false, false },
    { "sizable with control box", vbSizable, true, true, false, false, true },
};

TEST(FormFlags, BorderStyleTaskbarAndControlBoxChooseTheWindowFlags)
{
    for (const FlagsRow& row : kFlagRows) {
        SCOPED_TRACE(row.name);
        Form form;
        form.setBorderStyle(row.borderStyle);
        form.setShowInTaskbar(row.showInTaskbar);
        form.setControlBox(row.controlBox);
        const Qt::WindowFlags flags = form.windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), row.frameless);
        // Qt::Tool is a window type rather than a single bit, so it is compared after masking with
        // Qt::WindowType_Mask.
        EXPECT_EQ((flags & Qt::WindowType_Mask) == Qt::Tool, row.tool);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), row.closeButton);
        EXPECT_FALSE(form.inherits("QDialog"));
    }
}

TEST(FormPlacement, AMaximisedBorderlessFormCoversTheWholeScreen)
{
    Form form;
    form.setBorderStyle(vbBSNone);
    form.setClientSize(800, 600);
    form.setStartUpPosition(vbStartUpScreen);
    form.setWindowState(vbMaximized);
    form.Show();
    // Maximised and borderless, the form fills the screen's full geometry, not its available
    // geometry, whatever its client size.
    EXPECT_EQ(form.geometry(), QGuiApplication::primaryScreen()->geometry());
}

TEST(FormLook, PictureIsDrawnUnscaledFromTheTopLeftOverTheBackColour)
{
    Form form;
    form.setBorderStyle(vbBSNone);
    form.setClientSize(40, 30);
    form.setBackColor(Qt::blue);
    QPixmap red(10, 5);
    red.fill(Qt::red);
    form.setPicture(Picture(red));
    const QImage shot = form.grab().toImage();
    // (9, 4) is the last pixel of the 10 × 5 picture. (10, 4) and (9, 5) lie just outside it and
    // show the back colour, so the picture is not scaled.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(9, 4), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(10, 4), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(9, 5), QColor(Qt::blue));
}

TEST(FormLook, TheHourglassPointerBelongsToItsFormOnly)
{
    Form splash;
    Form other;
    // The cursor is set on this widget alone, so the other form keeps the arrow.
    splash.setMousePointer(vbHourglass);
    EXPECT_EQ(splash.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(other.cursor().shape(), Qt::ArrowCursor);
    splash.setMousePointer(vbDefault);
    EXPECT_EQ(splash.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
