// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "finisher.h"
#include "recorders.h"
#include "recordingshell.h"
#include "runtime/app.h"
#include "runtime/shell.h"

using namespace forms;
using namespace run;

namespace {

// kCreating and kTesting are Label3's captions during the two phases; kSuccess is the prompt of
// the final message box.
const QString kCreating = QStringLiteral("Prosím čakajte, vytvárajú sa odkazy do ponuky Štart...");
const QString kTesting = QStringLiteral("Prosím čakajte, testujú sa runtime knižnice...");
const QString kSuccess
    = QStringLiteral("Testovanie prebehlo úspešne, teraz môžete bez obáv spustiť inštalovanú aplikáciu z ponuky Štart");

// Sends a synthesised left-button press and release to the widget, so the click goes through event
// delivery instead of calling a slot.
void click(QWidget& button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

// start() runs in SetUp, so every test begins with Form1 shown. The shell recorder is declared
// before app, so programs started during the test are recorded rather than run.
class Finishing : public ::testing::Test {
protected:
    void SetUp() override { app.start(); }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // peek() is dereferenced without a check, relying on SetUp's start().
    Form1& form1() { return *app.form1.peek(); }

    forms::fixtures::ScopedManualClock clock; // outlives the forms, whose timers it holds
    forms::fixtures::RecordingMsgBox boxes;
    forms::fixtures::RecordingEnd end;
    run::fixtures::RecordingShell shell;
    Finisher app;
};

TEST_F(Finishing, AClickShowsTheStatusInsteadOfTheInstructionsAndStartsTheMenuInstallerOnce)
{
    click(form1().Command1);

    EXPECT_FALSE(form1().Label1.Visible());
    EXPECT_FALSE(form1().Label2.Visible());
    EXPECT_FALSE(form1().Text1.Visible());
    EXPECT_TRUE(form1().Label3.Visible());
    EXPECT_EQ(form1().Label3.Caption(), kCreating);
    // Exactly one program start is expected per click.
    ASSERT_EQ(shell.calls.size(), 1U);
    EXPECT_EQ(shell.calls[0].program, QStringLiteral(ORBALUX_MENU_INSTALLER));
    EXPECT_EQ(shell.calls[0].arguments,
        QStringList({ QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"),
            QStringLiteral(ORBALUX_INSTALLED_DESKTOP_ENTRY) }));
    EXPECT_EQ(shell.calls[0].windowStyle, vbNormalFocus);
    // The next test shows the tick arriving exactly 10000 ms after the click.
    EXPECT_EQ(form1().Timer1.Interval(), 10000);
    EXPECT_FALSE(app.form2.isLoaded());
    EXPECT_TRUE(boxes.calls.empty());
}

// Timeline: click at 0 ms. Form2 loads at 9999 + 1 = 10000, Label3 switches to kTesting and Timer1
// stops. Form2's 20-second timer then fires at 10000 + 19999 + 1 = 30000, which shows the box and
// ends the program.
TEST_F(Finishing, TheTestWindowLoadsAtTenSecondsAndTheSuccessBoxComesOnceAtThirtyThenTheProgramEnds)
{
    click(form1().Command1);
    clock.advance(9999);
    EXPECT_FALSE(app.form2.isLoaded());
    EXPECT_EQ(form1().Label3.Caption(), kCreating);

    clock.advance(1);
    ASSERT_TRUE(app.form2.isLoaded());
    EXPECT_TRUE(app.form2->isVisible());
    EXPECT_EQ(form1().Label3.Caption(), kTesting);
    EXPECT_FALSE(form1().Timer1.isRunning());

    clock.advance(19999);
    EXPECT_TRUE(app.form1.isLoaded());
    EXPECT_TRUE(boxes.calls.empty());

    // These values are captured at the moment the box is shown, proving Form1 is already unloaded,
    // Form2's timer stopped, and End not yet called. endsWhileOpen starts at -1, so a box that
    // never appears fails the check against 0.
    bool form1LoadedWhileOpen = true;
    bool timerRunningWhileOpen = true;
    int endsWhileOpen = -1;
    boxes.onShow = [&](const MsgBoxCall&) {
        form1LoadedWhileOpen = app.form1.isLoaded();
        timerRunningWhileOpen = app.form2->Timer1.isRunning();
        endsWhileOpen = end.count;
    };
    clock.advance(1);
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(kSuccess)
            .buttons(vbInformation)
            .title(QStringLiteral("Testovanie runtime knižníc")));
    EXPECT_FALSE(form1LoadedWhileOpen);
    EXPECT_FALSE(timerRunningWhileOpen);
    EXPECT_EQ(endsWhileOpen, 0);
    EXPECT_EQ(end.count, 1);

    // A further minute shows no second box and no second program start.
    clock.advance(60000);
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(shell.calls.size(), 1U);
}

// The second click at 5000 starts the shell again and restarts the 10-second timer. Form2
// therefore loads at 5000 + 10000 = 15000, still absent at 14999, and the box comes at 15000 +
// 20000 = 35000.
TEST_F(Finishing, ASecondClickBeforeTheTestWindowStartsTheConverterAgainAndPostponesTheTest)
{
    click(form1().Command1);
    clock.advance(5000);
    click(form1().Command1);
    EXPECT_EQ(shell.calls.size(), 2U);
    EXPECT_EQ(form1().Label3.Caption(), kCreating);

    clock.advance(9999);
    EXPECT_FALSE(app.form2.isLoaded());
    clock.advance(1);
    EXPECT_TRUE(app.form2.isLoaded());
    clock.advance(19999);
    EXPECT_TRUE(boxes.calls.empty());
    clock.advance(1);
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(end.count, 1);
}

// Click at 0, Form2 loads at 10000 and Timer1 stops. At 12000 a second click runs the shell again,
// restores kCreating and restarts Timer1. That timer ticks at 22000 and reuses the same Form2,
// whose own timer, counting from 10000, brings the box at 30000.
TEST_F(Finishing, ASecondClickAfterTheTestWindowLoadedTicksOnceMoreButLeavesTheTestWindowAlone)
{
    click(form1().Command1);
    clock.advance(10000);
    Form2* const loaded = app.form2.peek();
    ASSERT_NE(loaded, nullptr);

    clock.advance(2000);
    click(form1().Command1);
    EXPECT_EQ(shell.calls.size(), 2U);
    EXPECT_EQ(form1().Label3.Caption(), kCreating);
    EXPECT_FALSE(form1().Label1.Visible());
    EXPECT_FALSE(form1().Text1.Visible());

    clock.advance(10000); // 22 s: the second tick
    EXPECT_EQ(form1().Label3.Caption(), kTesting);
    EXPECT_FALSE(form1().Timer1.isRunning());
    EXPECT_EQ(app.form2.peek(), loaded);
    EXPECT_TRUE(boxes.calls.empty());

    clock.advance(8000); // 30 s: the test window's timer counted from its only load
    EXPECT_EQ(boxes.calls.size(), 1U);
    EXPECT_EQ(end.count, 1);
}

TEST_F(Finishing, TheGreyedButtonsStayDisabledAndDoNothing)
{
    // Each greyed button gets both a synthesised mouse click and a direct click() call. Neither
    // changes its state, shows the status, starts the timer or calls the shell.
    for (CommandButton* button : { &form1().Command2, &form1().Command3 }) {
        SCOPED_TRACE(button->Caption().toStdString());
        click(*button);
        button->click();
        EXPECT_FALSE(button->Enabled());
    }
    EXPECT_TRUE(form1().Label1.Visible());
    EXPECT_FALSE(form1().Label3.Visible());
    EXPECT_FALSE(form1().Timer1.isRunning());
    EXPECT_TRUE(shell.calls.empty());

    click(form1().Command1);
    // Even after the flow reaches Form2, the greyed buttons stay disabled and Command1 stays
    // enabled.
    clock.advance(10000);
    EXPECT_FALSE(form1().Command2.Enabled());
    EXPECT_FALSE(form1().Command3.Enabled());
    EXPECT_TRUE(form1().Command1.Enabled());
}

// No RecordingShell is installed here, and each test builds its own Finisher. The command it is
// given therefore goes through the shell without the recording seam.
class MissingConverter : public ::testing::Test {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    forms::fixtures::RecordingEnd end;
};

TEST_F(MissingConverter, IsReportedAsFileNotFoundAndTheProgramEndsBeforeTheTimerIsSet)
{
    // The folder itself does not exist, so the program cannot be found.
    const QString missing = QStringLiteral("/nonexistent-folder/xdg-desktop-menu");
    Finisher app(CommandLine { missing, { QStringLiteral("install") } });
    // Sets the title the error box is expected to carry.
    App::setTitle(QStringLiteral("Pelkar Installer"));
    app.start();
    click(app.form1->Command1);

    // The prompt is the fixed error-53 text followed by the missing path, with a critical icon.
    // End runs once, the timer is never started, and a minute later there is still no Form2 and no
    // second box.
    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .prompt(QStringLiteral("Run-time error '53':\n\nFile not found\n") + missing)
            .buttons(vbCritical)
            .title(QStringLiteral("Pelkar Installer")));
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(app.form1->Timer1.isRunning());

    clock.advance(60000);
    EXPECT_FALSE(app.form2.isLoaded());
    EXPECT_EQ(boxes.calls.size(), 1U);
}

} // namespace
