// SPDX-License-Identifier: MIT
// The busy indication and the Slovak error messages.
#include <gtest/gtest.h>

#include <new>

#include <QCoreApplication>

#include "errors/runtimeerror.h"
#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace viewer;

namespace {

// Members are built in declaration order and destroyed in reverse, so the program folder, the
// clock and the box recorder exist before the Viewer is built and outlive it.
class Busy : public ::testing::Test {
protected:
    void SetUp() override { window = &app.hlavne.get(); }
    // No event loop runs in these tests, so objects queued with deleteLater would stay alive;
    // delivering the deferred deletes destroys them while the fixture's members still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

struct MessageRow {
    int number;
    const char* text;
    int buttons;
    const char* title;
};

// The first four rows expect the load-error title. Every other number falls back to the generic
// prompt under the application title that the test sets first.
const MessageRow kMessages[] = {
    { 53, "Vybratý súbor neexistuje! Skontrolujte, či ste ho neodstránili, nepresunuli, alebo nepremenovali!", 48,
        "Chyba načítania!" },
    { 68, "Zariadenie nie je pripravené!", 16, "Chyba načítania!" },
    { 76,
        "Nenašla sa cesta k zvolenému adresáru! Skontrolujte priečinky audio/video súborov a obrázkov v nastaveniach!",
        16, "Chyba načítania!" },
    { 481, "Súbor má nesprávny formát!", 48, "Chyba načítania!" },
    { 70, "Neznáma chyba!", 16, "Pelkar Orbalux 3.1" },
    { 7, "Neznáma chyba!", 16, "Pelkar Orbalux 3.1" },
    { 321, "Neznáma chyba!", 16, "Pelkar Orbalux 3.1" },
};

TEST_F(Busy, EachErrorNumberGetsItsMessageWhileTheWindowIsBusyAndIdleAfterwards)
{
    // The fallback rows expect the application title as the box title, so it is set before any row
    // runs.
    forms::App::setTitle(QStringLiteral("Pelkar Orbalux 3.1"));
    for (const MessageRow& row : kMessages) {
        SCOPED_TRACE(row.number);
        // Cleared for each row, so the check below sees only the box that this row's error
        // produced.
        boxes.calls.clear();
        bool busyDuringBox = false;
        // The indicator is disabled while the window is busy, so its state at the moment the box
        // shows tells whether the report runs inside the busy state.
        boxes.onShow = [&](const forms::MsgBoxCall&) { busyDuringBox = !window->Kontrolka.isEnabled(); };
        window->ChyboveHlasenia(forms::RuntimeError(row.number));
        expectOneBox(boxes,
            forms::fixtures::ExpectedBox()
                .prompt(QString::fromUtf8(row.text))
                .buttons(row.buttons)
                .title(QString::fromUtf8(row.title)));
        EXPECT_TRUE(busyDuringBox);
        EXPECT_TRUE(window->Kontrolka.isEnabled());
    }
}

TEST_F(Busy, TheBusyStateIsAFlagNotACounter)
{
    EXPECT_TRUE(window->Kontrolka.isEnabled());
    // A second Praca does not stack: one Pokoj below is enough to return to idle, and an extra
    // Pokoj stays idle.
    window->Praca();
    window->Praca();
    EXPECT_FALSE(window->Kontrolka.isEnabled());
    window->Pokoj();
    EXPECT_TRUE(window->Kontrolka.isEnabled());
    window->Pokoj();
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(Busy, AnErrorNoHandlerTrappedIsReportedInSlovakAndTheViewerGoesOn)
{
    forms::fixtures::RecordingEnd end;
    // The dispatched callable throws with no handler of its own, so the viewer's general report
    // must show the load-error title. An end count of zero shows the program was not ended.
    forms::dispatch([] { throw forms::RuntimeError(forms::PathNotFound); });
    expectOneBox(boxes, forms::fixtures::ExpectedBox().title(QStringLiteral("Chyba načítania!")));
    EXPECT_EQ(end.count, 0);
}

TEST_F(Busy, AHandlerRunningOutOfMemoryIsReportedAndTheViewerGoesOn)
{
    forms::fixtures::RecordingEnd end;
    // The window is made busy first, so the idle check below shows that the report for an error
    // other than RuntimeError also resets the indicator.
    window->Praca();
    forms::dispatch([] { throw std::bad_alloc(); });
    expectOneBox(boxes, forms::fixtures::ExpectedBox().prompt(QStringLiteral("Neznáma chyba!")));
    EXPECT_TRUE(window->Kontrolka.isEnabled());
    int ran = 0;
    // A second dispatch that runs once shows that dispatching still works after the failure.
    forms::dispatch([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(end.count, 0);
}

} // namespace
