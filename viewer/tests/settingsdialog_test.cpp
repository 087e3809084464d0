// SPDX-License-Identifier: MIT
// The settings dialog.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "programfolder.h"
#include "recorders.h"
#include "settings/settings.h"
#include "store/storedvalues.h"
#include "viewer.h"

using namespace viewer;

namespace {

// Each test gets its own program folder, clock, message-box recorder and Viewer, in that order, so
// the folder has already set the program path and XDG_CONFIG_HOME when the Viewer is built.
// Members are destroyed in reverse order, so the Viewer goes first and the environment is restored
// last.
class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window is loaded and shown before any test, because the dialog is reached
        // through its B3 button.
        window = &app.hlavne.get();
        window->Show();
    }
    // Flushes pending deferred deletions while the fixture's members still exist, so unloaded
    // forms are destroyed before the Viewer and the folders.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Opens the dialog the way a user would, through the main window's button, then returns the
    // form held by the Viewer; a second call returns the same object while it stays loaded.
    frmNastavenia& open()
    {
        window->B3_Click();
        return app.nastavenia.get();
    }

    static QString stored(const char* section, const char* key)
    {
        // The default "<missing>" lets a test tell an absent key from one stored as an empty
        // string, as the cancel and emptied-box rows below require.
        return forms::GetSetting(
            kSettingsApp, QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
    }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

TEST_F(SettingsDialog, AnEmptyStoreFillsTheBoxesWithTheDefaults)
{
    frmNastavenia& dialog = open();
    EXPECT_TRUE(dialog.isVisible());
    // With an empty store, each box shows the matching hot folder that ProgramFolder created under
    // the program path.
    EXPECT_EQ(dialog.Obrazky.Text(), program.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(dialog.Audio.Text(), program.path() + QStringLiteral("/Audio"));
    EXPECT_EQ(dialog.Video.Text(), program.path() + QStringLiteral("/Video"));
    EXPECT_EQ(dialog.SkinName.Text(), QStringLiteral("Main"));
    EXPECT_EQ(dialog.SkinInfo.Text().trimmed(), QStringLiteral("Informácie o vybranom skine"));
    EXPECT_EQ(dialog.size(), QSize(398, 441));
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Pelkar Orbalux 3.0 - nastavenia"));
    EXPECT_EQ(dialog.Label4.Caption(),
        QStringLiteral("Vybratý skin: (pred tým, než stlačíte OK, zmažte z tohto riadku \".SKIN\")"));
    // Opening the dialog leaves the main window's Kontrolka enabled.
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(SettingsDialog, TheSkinListShowsOnlySkinDescriptionsAndAChoiceFillsTheName)
{
    {
        frmNastavenia& dialog = open();
        EXPECT_EQ(dialog.SkinFiles.ListCount(), 0);
        dialog.Command2_Click();
    }
    // Cancel unloads the dialog; flushing its deletion makes the next open build a new dialog that
    // lists the files written below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the two files ending in .skin, in either case, should be listed; readme.txt must be
    // skipped, which gives the count of 2.
    program.tree().file(QStringLiteral("Main.skin"), "Hlavny skin\nModry a zlaty.\n");
    // This description is RTF, so the check below expects its rendered text rather than the raw
    // markup.
    program.tree().file(QStringLiteral("Zeleny.SKIN"), "{\\rtf1\\ansi Zelen\\'fd skin\\par}");
    program.tree().file(QStringLiteral("readme.txt"), "not a skin");
    frmNastavenia& dialog = open();
    ASSERT_EQ(dialog.SkinFiles.ListCount(), 2);
    dialog.SkinFiles.setListIndex(0);
    dialog.SkinFiles_Click();
    EXPECT_EQ(dialog.SkinName.Text(), QStringLiteral("Main.skin"));
    EXPECT_TRUE(dialog.SkinInfo.Text().contains(QStringLiteral("Modry a zlaty.")));
    // Selection by keyboard must load the description just as the click handler does.
    QTest::keyClick(&dialog.SkinFiles, Qt::Key_Down); // the arrow key loads the next one
    EXPECT_EQ(dialog.SkinName.Text(), QStringLiteral("Zeleny.SKIN"));
    EXPECT_TRUE(dialog.SkinInfo.Text().contains(QStringLiteral("Zelený skin")));
}

// One scripted run of the dialog and the value the pictures key must hold afterwards.
struct SequenceRow {
    const char* name;
    std::vector<const char*> steps; ///< "edit:TEXT" puts TEXT in the pictures box; "ok", "apply", "cancel"
    const char* stored;
};

// Each row starts from an empty store, so "<missing>" means nothing was written at all. Example:
// "/a" is applied, "/b" is typed, then cancel, so the store still holds "/a".
const SequenceRow kSequences[] = {
    { "OK writes what the box holds", { "edit:/data/Fotky", "ok" }, "/data/Fotky" },
    { "cancel writes nothing", { "edit:/data/Fotky", "cancel" }, "<missing>" },
    { "apply then more edits then cancel keeps the applied state", { "edit:/a", "apply", "edit:/b", "cancel" }, "/a" },
    { "an emptied box is stored as empty", { "edit:", "ok" }, "" },
    { "spaces and non-ASCII round-trip", { "edit:  /home/ján/Moje obrázky ", "ok" }, "  /home/ján/Moje obrázky " },
};

TEST_F(SettingsDialog, OkApplyAndCancelStoreExactlyWhatTheyShould)
{
    for (const SequenceRow& row : kSequences) {
        SCOPED_TRACE(row.name);
        // Deleting the settings file resets the store between rows; otherwise the first row's
        // "/data/Fotky" would still be there for the cancel row.
        QFile::remove(forms::settingsFile(kSettingsApp));
        frmNastavenia& dialog = open();
        for (const char* step : row.steps) {
            const QString action = QString::fromUtf8(step);
            // mid(5) drops the five characters of "edit:", so the bare "edit:" step puts an empty
            // string in the box.
            if (action.startsWith(QStringLiteral("edit:")))
                dialog.Obrazky.setText(action.mid(5));
            else if (action == QStringLiteral("ok"))
                QTest::mouseClick(&dialog.Command1, Qt::LeftButton);
            else if (action == QStringLiteral("apply"))
                QTest::mouseClick(&dialog.Command3, Qt::LeftButton);
            else
                QTest::mouseClick(&dialog.Command2, Qt::LeftButton);
        }
        // Every sequence ends with OK or Cancel, both of which must unload the dialog.
        EXPECT_FALSE(app.nastavenia.isLoaded());
        EXPECT_EQ(stored("Zlozky", "Obrazky"), QString::fromUtf8(row.stored));
        // Flushes the dialog's deletion so the next row's open() builds a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SettingsDialog, OkStoresEachFieldUnderTheSectionAndKeyOfTheStoredFiles)
{
    frmNastavenia& dialog = open();
    // Pairs each box with the section and key its value is stored under.
    const struct {
        forms::TextBox* field;
        const char* section;
        const char* key;
    } fields[] = { { &dialog.Obrazky, "Zlozky", "Obrazky" }, { &dialog.Audio, "Zlozky", "Audio" },
        { &dialog.Video, "Zlozky", "Video" }, { &dialog.SkinName, "Skin", "Vybraty" } };
    // Each box gets a distinct value, "/typed/" plus its key, for example "/typed/Vybraty" for the
    // skin name, so a value saved under the wrong key would show.
    for (const auto& field : fields)
        field.field->setText(QStringLiteral("/typed/") + QString::fromLatin1(field.key));
    QTest::mouseClick(&dialog.Command1, Qt::LeftButton);
    for (const auto& field : fields)
        EXPECT_EQ(stored(field.section, field.key), QStringLiteral("/typed/") + QString::fromLatin1(field.key));
}

TEST_F(SettingsDialog, ASecondOpeningKeepsTheUnsavedEdits)
{
    frmNastavenia& dialog = open();
    dialog.Audio.setText(QStringLiteral("/edited"));
    // Reopening while the dialog is loaded returns the same form instead of rebuilding it, so the
    // typed text survives.
    EXPECT_EQ(&open(), &dialog);
    EXPECT_EQ(dialog.Audio.Text(), QStringLiteral("/edited"));
}

TEST_F(SettingsDialog, AStoreThatCannotBeWrittenIsReportedAndTheDialogKeepsTheEdits)
{
    frmNastavenia& dialog = open();
    dialog.Video.setText(QStringLiteral("/my/videos"));
    // A file where the store's folder must be: nothing can be written, not even by root.
    program.tree().file(QStringLiteral("blocked"), "x");
    // ProgramFolder's destructor restores the saved XDG_CONFIG_HOME, so this redirection lasts
    // only for this test.
    qputenv("XDG_CONFIG_HOME", (program.path() + QStringLiteral("/blocked")).toUtf8());
    QTest::mouseClick(&dialog.Command1, Qt::LeftButton);
    expectOneBox(boxes, forms::fixtures::ExpectedBox().prompt(QStringLiteral("Neznáma chyba!")));
    // The failed save must not unload the dialog, so the user can retry.
    ASSERT_TRUE(app.nastavenia.isLoaded());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Video.Text(), QStringLiteral("/my/videos"));
    EXPECT_TRUE(window->Kontrolka.isEnabled());
}

TEST_F(SettingsDialog, AnErrorWithoutTheMainWindowIsShownAndLoadsNoNewMainWindow)
{
    frmNastavenia& dialog = open();
    // The main window is unloaded and its deletion flushed first, so the error path runs with no
    // main window present.
    window->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    program.tree().file(QStringLiteral("blocked"), "x");
    qputenv("XDG_CONFIG_HOME", (program.path() + QStringLiteral("/blocked")).toUtf8());
    QTest::mouseClick(&dialog.Command1, Qt::LeftButton);
    expectOneBox(boxes, forms::fixtures::ExpectedBox().prompt(QStringLiteral("Neznáma chyba!")));
    // Reporting the error must not load the main window again as a side effect.
    EXPECT_FALSE(app.hlavne.isLoaded());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SettingsDialog, ASavedFolderShowsInItsListAtTheNextHotSpotClick)
{
    // This folder holds exactly one file, so a list refreshed from it has a count of 1.
    const QString other = program.tree().folder(QStringLiteral("Moje fotky"));
    program.tree().file(QStringLiteral("Moje fotky/a.png"), "x");
    frmNastavenia& dialog = open();
    dialog.Obrazky.setText(other);
    dialog.Command1_Click();
    // A click on Label3 is the hot spot that refreshes the pictures list from the stored folder.
    QTest::mouseClick(&window->Label3, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(window->ObrazkyFiles.Path(), other);
    EXPECT_EQ(window->ObrazkyFiles.ListCount(), 1);
}

} // namespace
