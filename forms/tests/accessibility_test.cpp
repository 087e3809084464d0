// SPDX-License-Identifier: MIT
// What assistive technology reads of the runtime's controls, asked as Qt's
// bridge to the accessibility bus asks: role, name, actions, and that an
// action runs what a mouse click runs.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "accessibility/accessibility.h"
#include "components/mediaplayer.h"
#include "components/richtextbox.h"
#include "controls/checkbox.h"
#include "controls/commandbutton.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "controls/textbox.h"
#include "lists/filelistbox.h"
#include "pictures/loadpicture.h"
#include "rowname.h"
#include "runtime/app.h"
#include "temptree.h"
#include "text/plaintextview.h"
#include "text/richtextview.h"
#include "windows/form.h"

using namespace forms;

namespace {

// Qt keeps the interface it returns in its own cache, one per object, so the tests never delete it
// and may compare these pointers with each other.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A control without an action interface yields an empty list rather than a null dereference, so
// rows that must not be pressable are checked with isEmpty().
QStringList actionsOf(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

/** Runs the queued click of an action, as the event loop would. */
void pressThroughAccessibility(QAccessibleInterface* iface)
{
    // A failed ASSERT in a helper ends only this function; the calling test keeps running and
    // reports the failure.
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press only queues the click, so the pending events are run here; without this, `ran`
    // would still be empty when the caller reads it.
    QCoreApplication::processEvents();
}

/** A shown window holding the control a row makes, and what its handlers ran. */
struct Host {
    // Every control a row makes is a child of this form, so it is destroyed with the Host.
    Form form;
    // The steps the recorded handlers ran, in the order they fired.
    std::vector<std::string> ran;
    Host()
    {
        // 200 by 120 leaves room for every control the rows place; the widest, at 8 plus 180,
        // still fits.
        form.setClientSize(200, 120);
        form.setStartUpPosition(vbStartUpManual);
    }
    // The handler captures `this` and the literal's pointer, so it must not run after the Host is
    // gone.
    Handler record(const char* step)
    {
        return [this, step] { ran.emplace_back(step); };
    }
    // All three mouse handlers are wired so that a press can be compared with a real click both in
    // which steps run and in their order.
    void recordMouse(ControlEvents& control)
    {
        control.onMouseDown = record("MouseDown");
        control.onMouseUp = record("MouseUp");
        control.onClick = record("Click");
    }
};

// One case for the parameterized test: make builds the control on the host's form; role and spoken
// are the expected role and Name; pressable chooses between exactly one press action and none.
struct KindRow {
    const char* name;
    std::function<QWidget*(Host&)> make;
    QAccessible::Role role;
    const char* spoken;
    bool pressable;
    const char* ran; ///< what a press runs, in order (as a mouse click does)
};

// A one-colour picture; only its size matters, since it sizes the image control that shows it.
Picture solid(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::darkCyan);
    return Picture(pixmap);
}

const KindRow kKinds[] = {
    { "ToolbarImage",
        [](Host& host) {
            // An image with a tooltip and mouse handlers is expected to read as a button named by
            // its tooltip.
            auto* image = new Image(&host.form);
            image->setPicture(solid(40, 40));
            image->setToolTipText(QStringLiteral("Vybrať režim prezerania"));
            host.recordMouse(*image);
            return image;
        },
        QAccessible::Button, "Vybrať režim prezerania", true, "MouseDown,MouseUp,Click" },
    { "HotSpotLabel",
        [](Host& host) {
            // A transparent label with no caption takes its name from the tooltip, and its click
            // handler makes it a button.
            auto* spot = new Label(&host.form);
            spot->Move(8, 8, 17, 25);
            spot->setBackStyle(vbTransparent);
            spot->setToolTipText(QStringLiteral("Prehľadávať disky"));
            spot->onClick = host.record("Click");
            return spot;
        },
        QAccessible::Button, "Prehľadávať disky", true, "Click" },
    { "CaptionedLabelThatTakesClicks",
        [](Host& host) {
            // The same label kind as StatusLabel below; the click handler alone turns StaticText
            // into Button.
            auto* label = new Label(&host.form, QStringLiteral("Žiadny režim"));
            label->Move(8, 8, 89, 17);
            label->onClick = host.record("Click");
            return label;
        },
        QAccessible::Button, "Žiadny režim", true, "Click" },
    { "MenuItem",
        [](Host& host) {
            auto* menu = new PictureBox(&host.form);
            menu->Move(0, 0, 97, 129);
            presentAsMenu(*menu);
            // The caption's leading spaces are absent from the expected name "Obrázky".
            auto* item = new Label(menu, QStringLiteral("     Obrázky"));
            item->Move(8, 8, 81, 17);
            host.recordMouse(*item);
            // MouseMove is recorded, yet the expected steps leave it out, so neither a press nor
            // the click may fire it.
            item->onMouseMove = host.record("MouseMove");
            return item;
        },
        QAccessible::MenuItem, "Obrázky", true, "MouseDown,MouseUp,Click" },
    { "Menu",
        [](Host& host) {
            // The menu box itself is a popup menu named by setAccessibleName, and it offers no
            // action.
            auto* menu = new PictureBox(&host.form);
            menu->Move(0, 0, 97, 129);
            presentAsMenu(*menu);
            menu->setAccessibleName(QStringLiteral("Režim prezerania"));
            return menu;
        },
        QAccessible::PopupMenu, "Režim prezerania", false, "" },
    { "StatusLabel",
        [](Host& host) {
            auto* label = new Label(&host.form, QStringLiteral("Neznámy súbor"));
            label->Move(8, 8, 180, 17);
            return label;
        },
        QAccessible::StaticText, "Neznámy súbor", false, "" },
    { "NamedPanel",
        [](Host& host) {
            // A named panel with no handlers reads as a grouping with no action.
            auto* panel = new PictureBox(&host.form);
            panel->setAccessibleName(QStringLiteral("Režim obrázkov"));
            return panel;
        },
        QAccessible::Grouping, "Režim obrázkov", false, "" },
    { "CommandButton",
        [](Host& host) {
            auto* button = new CommandButton(&host.form, QStringLiteral("Zrušiť"));
            button->Move(8, 8, 89, 25);
            host.recordMouse(*button);
            return button;
        },
        // A button clicks from its own signal, in its release before MouseUp.
        QAccessible::Button, "Zrušiť", true, "MouseDown,Click,MouseUp" },
    { "GraphicalButtonNamedByTheProgram",
        [](Host& host) {
            // A graphical button (style 1) with no caption reads the name the program gives it.
            auto* button = new CommandButton(&host.form);
            button->Move(8, 8, 49, 33);
            button->setStyle(1);
            button->setAccessibleName(QStringLiteral("Kontrolka"));
            button->onClick = host.record("Click");
            return button;
        },
        QAccessible::Button, "Kontrolka", true, "Click" },
    { "CheckBox",
        [](Host& host) {
            // Only Click is recorded here, so any mouse steps the box also fires stay invisible to
            // the comparison.
            auto* box = new CheckBox(&host.form, QStringLiteral("Check1"));
            box->Move(8, 8, 80, 25);
            box->onClick = host.record("Click");
            return box;
        },
        QAccessible::CheckBox, "Check1", true, "Click" },
    { "SilentPictureThatTakesClicks",
        [](Host& host) {
            // The picture has no tooltip and no name, so the expected name comes from the form's
            // caption, with its run of three spaces read as one.
            host.form.setCaption(QStringLiteral("Toto je tajné okno.   Kliknutím ho zatvoríte"));
            auto* image = new Image(&host.form);
            image->setPicture(solid(30, 30));
            image->onClick = host.record("Click");
            return image;
        },
        QAccessible::Button, "Toto je tajné okno. Kliknutím ho zatvoríte", true, "Click" },
};

// Each row of kKinds becomes one instance of this test.
class ControlKinds : public ::testing::TestWithParam<KindRow> { };

TEST_P(ControlKinds, ReadAndPressAsTheMouseClicks)
{
    const KindRow& row = GetParam();
    Host host;
    QWidget* control = row.make(host);
    host.form.Show();
    // The window must be exposed before querying, since the test checks the control is not
    // invisible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.form));

    QAccessibleInterface* iface = accessible(control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), row.role);
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(row.spoken));
    EXPECT_FALSE(iface->state().invisible);
    // Rows that are not pressable stop after confirming they offer no action.
    if (!row.pressable) {
        EXPECT_TRUE(actionsOf(iface).isEmpty());
        return;
    }
    EXPECT_EQ(actionsOf(iface), QStringList { QAccessibleActionInterface::pressAction() });

    // The press runs first; its steps are moved out and the click's are collected afresh for
    // comparison.
    pressThroughAccessibility(iface);
    const std::vector<std::string> pressed = std::move(host.ran);
    // A moved-from vector is valid but unspecified, so it is cleared before the click appends to
    // it.
    host.ran.clear();
    // QTest::mouseClick sends press and release at the control's centre, as a user's click does.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    EXPECT_EQ(pressed, host.ran) << "a press runs what a mouse click runs, in the same order";
    // Joining, e.g. {"MouseDown","MouseUp","Click"} into "MouseDown,MouseUp,Click", also checks
    // the row's expected order; comparing press with click alone would pass if both ran nothing.
    EXPECT_EQ(QString::fromStdString([&] {
        std::string joined;
        for (const std::string& step : pressed)
            joined += (joined.empty() ? "" : ",") + step;
        return joined;
    }()),
        QString::fromUtf8(row.ran));
}

// fixtures::RowName gives each generated instance its name.
INSTANTIATE_TEST_SUITE_P(Accessibility, ControlKinds, ::testing::ValuesIn(kKinds), fixtures::RowName());

TEST(Accessibility, AMenuHoldsItsItemsAndAHiddenControlIsNotShowing)
{
    Host host;
    PictureBox menu(&host.form);
    presentAsMenu(menu);
    Label item(&menu, QStringLiteral("     Texty"));
    item.onClick = [] {};
    // Hidden before the form is shown, so both menu and item must report invisible.
    menu.setVisible(false);
    host.form.Show();
    QAccessibleInterface* menuFace = accessible(&menu);
    QAccessibleInterface* itemFace = accessible(&item);
    // Pointer equality holds because each object has a single cached interface.
    EXPECT_EQ(itemFace->parent(), menuFace);
    EXPECT_EQ(menuFace->childCount(), 1);
    EXPECT_TRUE(menuFace->state().invisible);
    EXPECT_TRUE(itemFace->state().invisible);
    // The same interface pointers are asked again, so their state must follow visibility at each
    // call.
    menu.setVisible(true);
    EXPECT_FALSE(itemFace->state().invisible);
}

TEST(Accessibility, ALabelReadsItsCaptionAsText)
{
    Host host;
    Label rezim(&host.form, QStringLiteral("Žiadny režim"));
    host.form.Show();
    QAccessibleInterface* iface = accessible(&rezim);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    // Reading from 0 to characterCount() gets the whole text.
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Žiadny režim"));

    // After a caption change, both the name and the text interface must give the new caption
    // through the same interface.
    rezim.setCaption(QStringLiteral("Režim obrázkov"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Režim obrázkov"));
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Režim obrázkov"));
    EXPECT_TRUE(iface->state().readOnly);
}

TEST(Accessibility, TheShownPictureIsAnImageNamedByItsFile)
{
    fixtures::TempTree tree;
    QImage red(12, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The file name holds a space and a non-ASCII letter, which the accessible name must keep as
    // written.
    const QString path = tree.path() + QStringLiteral("/červený obraz.png");
    ASSERT_TRUE(red.save(path));
    Host host;
    Image obrazok(&host.form);
    obrazok.setPicture(LoadPicture(path));
    host.form.Show();
    QAccessibleInterface* iface = accessible(&obrazok);
    EXPECT_EQ(iface->role(), QAccessible::Graphic);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("červený obraz.png"));
    EXPECT_EQ(iface->text(QAccessible::Description), path);
    // The image has no click handler, so it offers no action.
    EXPECT_TRUE(actionsOf(iface).isEmpty());
}

TEST(Accessibility, FormsAreFramesOrDialogsNamedByTheirCaption)
{
    Form window;
    window.setCaption(QStringLiteral("Pelkar Orbalux 3.0"));
    EXPECT_EQ(accessible(&window)->role(), QAccessible::Window);
    EXPECT_EQ(accessible(&window)->text(QAccessible::Name), QStringLiteral("Pelkar Orbalux 3.0"));
    EXPECT_TRUE(actionsOf(accessible(&window)).isEmpty());

    Form dialog;
    dialog.setBorderStyle(vbFixedDialog);
    // With no caption, the dialog's name falls back to App::Title().
    dialog.setCaption(QString());
    EXPECT_EQ(accessible(&dialog)->role(), QAccessible::Dialog);
    EXPECT_EQ(accessible(&dialog)->text(QAccessible::Name), App::Title()) << "a window without caption";

    // A form that closes on a click (the full screen) has that click as its action.
    std::vector<std::string> ran;
    Form fullScreen;
    fullScreen.onMouseDown = [&] { ran.emplace_back("MouseDown"); };
    fullScreen.onClick = [&] { ran.emplace_back("Click"); };
    fullScreen.Show();
    pressThroughAccessibility(accessible(&fullScreen));
    // No MouseUp handler is set, so only MouseDown and Click can be recorded; their order must
    // follow a real click.
    EXPECT_EQ(ran, (std::vector<std::string> { "MouseDown", "Click" }));
}

TEST(Accessibility, AMessageBoxIsAnAlertReadingTitleAndPrompt)
{
    // A plain QMessageBox: its title is the Name and its prompt the Description.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pelkar Orbalux 3.1"), QStringLiteral("Súbor sa nenašiel"));
    QAccessibleInterface* iface = accessible(&box);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Pelkar Orbalux 3.1"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Súbor sa nenašiel"));
}

TEST(Accessibility, ATextBoxIsLabelledByTheLabelAboveOrBeforeIt)
{
    Host host;
    Label above(&host.form, QStringLiteral("Obrázky:"));
    above.Move(8, 16, 180, 17);
    TextBox under(&host.form);
    under.Move(8, 32, 180, 19);
    // Made after the box, as the settings dialog's skin line is, yet above it on screen.
    TextBox skin(&host.form);
    skin.Move(8, 90, 180, 19);
    Label skinLabel(&host.form, QStringLiteral("Vybratý skin:"));
    skinLabel.Move(8, 72, 180, 17);
    host.form.Show();
    // The name is read from the inner editor, the widget that takes focus.
    EXPECT_EQ(accessible(under.editor())->text(QAccessible::Name), QStringLiteral("Obrázky:"));
    EXPECT_EQ(accessible(skin.editor())->text(QAccessible::Name), QStringLiteral("Vybratý skin:"));
    EXPECT_EQ(accessible(skin.editor())->role(), QAccessible::EditableText);
}

TEST(Accessibility, AFileListsRowsArePressedAsTheMouseClicksThem)
{
    fixtures::TempTree tree;
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        tree.file(QString::fromUtf8(name), "x");
    Host host;
    FileListBox files(&host.form);
    files.Move(0, 0, 105, 60);
    files.setAccessibleName(QStringLiteral("Súbory"));
    files.setPath(tree.path());
    std::vector<QString> clicked;
    // FileName() is read when the handler runs, so it records the entry the press has just
    // selected.
    files.onClick = [&] { clicked.push_back(files.FileName()); };
    host.form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.form));

    QAccessibleInterface* list = accessible(&files);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Súbory"));
    ASSERT_EQ(list->childCount(), 3);
    // Rows come in name order a, b, c, so index 1 is "b.txt".
    QAccessibleInterface* second = list->child(1);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("b.txt"));
    EXPECT_EQ(second->parent(), list);
    EXPECT_EQ(list->indexOfChild(second), 1);
    EXPECT_EQ(actionsOf(second), QStringList { QAccessibleActionInterface::pressAction() });

    pressThroughAccessibility(second);
    EXPECT_EQ(clicked, std::vector<QString> { QStringLiteral("b.txt") });
    EXPECT_TRUE(second->state().selected);
    pressThroughAccessibility(second);
    EXPECT_EQ(clicked.size(), 2U) << "a selected entry clicked again opens again";

    // Filled anew, the list hands out rows for the new entries.
    tree.file(QStringLiteral("0.txt"), "x");
    files.Refresh();
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("a.txt"));
}

TEST(Accessibility, ATextViewIsADocumentWhoseRowsInSightAreItsText)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("list.txt"), "Prvý riadok\nDruhý riadok\nTretí\n");
    Host host;
    RichTextBox text(&host.form);
    text.Move(0, 0, 200, 120);
    text.setFileName(path);
    host.form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.form));

    QAccessibleInterface* iface = accessible(text.plainTextView());
    EXPECT_EQ(iface->role(), QAccessible::Document);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("list.txt"));
    EXPECT_TRUE(iface->state().readOnly);
    QAccessibleTextInterface* shown = iface->textInterface();
    ASSERT_NE(shown, nullptr);
    const QString all = shown->text(0, shown->characterCount());
    // startsWith, so any text after the third line does not matter.
    EXPECT_TRUE(all.startsWith(QStringLiteral("Prvý riadok\nDruhý riadok\nTretí"))) << all.toStdString();
    EXPECT_EQ(shown->selectionCount(), 0);

    text.plainTextView()->selectAll();
    ASSERT_EQ(shown->selectionCount(), 1);
    // Starting at -1, an out-parameter left unset fails both checks.
    int from = -1;
    int to = -1;
    shown->selection(0, &from, &to);
    EXPECT_EQ(from, 0);
    // "Prvý riadok\n" is 12 characters and "Druhý riadok\n" 13, so "Tretí" starts at 25 and the
    // selection must reach at least 30.
    EXPECT_GE(to, all.indexOf(QStringLiteral("Tretí")) + 5);
}

TEST(Accessibility, ARichTextViewReadsItsParagraphsInSight)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("a.rtf"), "{\\rtf1\\ansi Prvy odsek\\par {\\b Druhy} odsek\\par}");
    Host host;
    RichTextBox text(&host.form);
    text.Move(0, 0, 200, 120);
    text.setFileName(path);
    host.form.Show();
    // Checked first so that the rich view, not the plain one, is the one read.
    ASSERT_TRUE(text.showsRichText());
    QAccessibleInterface* iface = accessible(text.richTextView());
    EXPECT_EQ(iface->role(), QAccessible::Document);
    QAccessibleTextInterface* shown = iface->textInterface();
    ASSERT_NE(shown, nullptr);
    // Paragraphs read as lines joined by newlines; the bold run reads as plain text.
    EXPECT_TRUE(shown->text(0, shown->characterCount()).startsWith(QStringLiteral("Prvy odsek\nDruhy odsek")));
}

TEST(Accessibility, TheMediaPlayersTransportReadsInSlovak)
{
    Host host;
    MediaPlayer player(&host.form);
    host.form.Show();
    const auto named = [&](const char* object) {
        auto* widget = player.findChild<QWidget*>(QString::fromUtf8(object));
        // A missing child yields an empty name, failing the comparison instead of dereferencing a
        // null pointer.
        return widget ? accessible(widget)->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(named("play"), QStringLiteral("Prehrať"));
    EXPECT_EQ(named("stop"), QStringLiteral("Zastaviť"));
    EXPECT_EQ(named("position"), QStringLiteral("Pozícia"));
    EXPECT_EQ(named("volume"), QStringLiteral("Hlasitosť"));
    auto* volume = player.findChild<QSlider*>(QStringLiteral("volume"));
    QAccessibleInterface* slider = accessible(volume);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    ASSERT_NE(slider->valueInterface(), nullptr);
    // The value the slider reports to assistive technology must equal the QSlider's own value.
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), volume->value());
}

TEST(Accessibility, TheApplicationSpeaksSlovak)
{
    // The test process's default locale must be sk_SK.
    EXPECT_EQ(QLocale().name(), QStringLiteral("sk_SK"));
}

} // namespace
