// SPDX-License-Identifier: MIT
// The window commands and the hidden extras.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace viewer;

namespace {

// The main window is shown in SetUp, so the mouse-click tests reach real, visible widgets.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = &app.hlavne.get();
        window->Show();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

// The window is put into a mode first, and the box hook records the mode caption and page while
// the box is open. This checks the order: the mode is already ended when the box appears, and the
// browser still shows the local start page, and only after the box closes does it move to the
// https help page.
TEST_F(Commands, HelpEndsTheModeShowsTheBoxThenNavigates)
{
    window->m1_Click();
    window->B1_Click();
    QString modeDuringBox;
    QUrl pageDuringBox;
    boxes.onShow = [&](const forms::MsgBoxCall&) {
        modeDuringBox = window->Rezim.Caption();
        pageDuringBox = window->Web.LocationURL();
    };
    window->B4_Click();
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(QStringLiteral("Ak chcete prezerať pomocníka, musíte sa pripojiť na Internet"))
            .buttons(forms::vbInformation)
            .title(QStringLiteral("Pelkar On-line Help")));
    EXPECT_EQ(modeDuringBox, QStringLiteral("Žiadny režim"));
    EXPECT_TRUE(pageDuringBox.isLocalFile()); // still the start page while the box is open
    EXPECT_EQ(window->Web.LocationURL().scheme(), QStringLiteral("https"));
    EXPECT_EQ(window->Web.LocationURL().path(), QStringLiteral("/Data/Programy/Help/Viewer/Uvod.htm"));
    EXPECT_TRUE(window->Web.Visible());
    EXPECT_FALSE(window->Menu.Visible());
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

// Same setup as the help test, but no box is expected, and the page is About.htm read straight
// from the program folder.
TEST_F(Commands, AboutShowsThePageFromTheProgramFolder)
{
    window->m2_Click();
    window->B5_Click();
    EXPECT_EQ(window->Web.LocationURL(), QUrl::fromLocalFile(program.path() + QStringLiteral("/About.htm")));
    EXPECT_EQ(window->Rezim.Caption(), QStringLiteral("Žiadny režim"));
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Commands, ExitAndCloseEndTheProgramAtOnce)
{
    // Both images get a real mouse click at (4,4), which is inside the 40×40 and 18×18 images. A
    // new end recorder for each image makes the count of 1 belong to that image alone.
    for (forms::Image* image : { &window->B6, &window->ClsBtn }) {
        forms::fixtures::RecordingEnd end;
        QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(end.count, 1);
        EXPECT_TRUE(boxes.calls.empty());
    }
}

TEST_F(Commands, TheWindowManagersCloseOfTheMainWindowEndsTheProgramAsCloseDoes)
{
    // Another window is opened first, so the test shows that closing the main window ends the
    // program even while other windows are up.
    app.tajne.Show();
    forms::fixtures::RecordingEnd end;
    // close() returning false means the close was refused. The single end request and the
    // unchanged loaded pointer show that the window was not unloaded.
    EXPECT_FALSE(window->close()); // refused: the window stays loaded while the program runs
    EXPECT_EQ(end.count, 1);
    EXPECT_TRUE(app.hlavne.isLoaded());
    EXPECT_EQ(app.hlavne.peek(), window);
    EXPECT_TRUE(boxes.calls.empty());
}

// Captureless lambdas convert to these plain function pointers, so each row can open its own
// window and later ask whether it is still loaded.
struct OtherWindowRow {
    const char* name;
    QWidget* (*show)(Viewer& app);
    bool (*loaded)(const Viewer& app);
};

const OtherWindowRow kOtherWindows[] = {
    { "secret window", [](Viewer& a) -> QWidget* { return &a.tajne.get(); },
        [](const Viewer& a) { return a.tajne.isLoaded(); } },
    { "settings dialog", [](Viewer& a) -> QWidget* { return &a.nastavenia.get(); },
        [](const Viewer& a) { return a.nastavenia.isLoaded(); } },
    { "full screen", [](Viewer& a) -> QWidget* { return &a.fullScreen.get(); },
        [](const Viewer& a) { return a.fullScreen.isLoaded(); } },
};

// Each other window closes normally: close() returns true, the window is unloaded, no end is
// requested and the main window stays loaded.
TEST_F(Commands, TheWindowManagersCloseOfAnotherWindowUnloadsOnlyThatWindow)
{
    for (const OtherWindowRow& row : kOtherWindows) {
        SCOPED_TRACE(row.name);
        forms::fixtures::RecordingEnd end;
        QWidget* other = row.show(app);
        other->show();
        EXPECT_TRUE(other->close());
        EXPECT_FALSE(row.loaded(app));
        EXPECT_EQ(end.count, 0);
        EXPECT_TRUE(app.hlavne.isLoaded());
        // Finishes deleting the window unloaded in this row before the next row opens another
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The order matters. A status-label click before arming does nothing. The first indicator click
// sets the check value to 1 and makes the window busy. A second click leaves it at 1, and a
// status-label click then reveals the button and returns the window to idle.
TEST_F(Commands, TheHiddenSequenceRevealsTheButtonThatOpensTheSecretWindow)
{
    QTest::mouseClick(&window->Rezim, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(window->Command1.Visible()); // not armed yet

    QTest::mouseClick(&window->Kontrolka, Qt::LeftButton);
    EXPECT_FALSE(window->Kontrolka.isEnabled()); // busy until the reveal
    EXPECT_EQ(window->Check1.Value(), 1);
    QTest::mouseClick(&window->Kontrolka, Qt::LeftButton);
    EXPECT_EQ(window->Check1.Value(), 1);

    QTest::mouseClick(&window->Rezim, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(window->Command1.Visible());
    EXPECT_TRUE(window->Kontrolka.isEnabled());

    QTest::mouseClick(&window->Command1, Qt::LeftButton);
    ASSERT_TRUE(app.tajne.isLoaded());
    frmTajne& secret = app.tajne.get();
    EXPECT_TRUE(secret.isVisible());
    EXPECT_EQ(secret.Caption(),
        QStringLiteral("Toto je tajné okno. Kliknutím ho zatvoríte...") + QString(13, u' ') + QStringLiteral("Pelkar"));
    EXPECT_EQ(secret.size(), QSize(341, 274));
    EXPECT_FALSE(secret.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(secret.Zena1.Picture().size(), QSize(341, 274));
    EXPECT_FALSE(window->Command1.Visible());

    // Still armed: the next click on the status label brings the button back.
    QTest::mouseClick(&window->Rezim, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(window->Command1.Visible());

    // A click anywhere on the picture unloads the secret window. (100,100) lies well inside the
    // 341×274 picture.
    QTest::mouseClick(&secret.Zena1, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(app.tajne.isLoaded());
}

TEST_F(Commands, MinimiseLeavesTheWindowIdle)
{
    // Checks both the minimised state and that the indicator is back to idle afterwards.
    window->Min_Click();
    EXPECT_EQ(window->WindowState(), forms::vbMinimized);
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

} // namespace
