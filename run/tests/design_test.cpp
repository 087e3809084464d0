// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "components/mediaplayer.h"
#include "components/richtextbox.h"
#include "components/webbrowser.h"
#include "controls/colors.h"
#include "finisher.h"
#include "recorders.h"

using namespace forms;
using namespace run;

namespace {

const QColor kWhite(0xff, 0xff, 0xff);

class Design : public ::testing::Test {
protected:
    // Flushes posted DeferredDelete events so objects queued with deleteLater are destroyed while
    // clock, boxes and app still exist. Members are destroyed in reverse order, so clock and
    // boxes, declared before app, are built before it and outlive it.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Finisher app;
};

// dynamic_cast picks the Caption of a CommandButton or a Label. Any other widget, such as Picture1
// or Text1, gives an empty QString, which is why their rows below expect QString().
QString captionOf(QWidget& widget)
{
    if (auto* button = dynamic_cast<CommandButton*>(&widget))
        return button->Caption();
    if (auto* label = dynamic_cast<Label*>(&widget))
        return label->Caption();
    return QString();
}

// Runs before start(), so the form has not been shown yet. For that reason visibility is read
// through isHidden() and not isVisible(), because isVisible() is false for every child of a window
// that is not shown.
TEST_F(Design, EveryControlOfTheStartUpWindowHasItsPlaceCaptionAndState)
{
    Form1& form = app.form1.get();
    struct Row {
        const char* name;
        QWidget& control;
        QRect geometry;
        QString caption;
        bool enabled;
        bool visible;
    };
    // Button rectangles are relative to Picture1, their parent, checked below. For example,
    // Command1 at y 11 sits 11 pixels into the 49-pixel strip that starts at form y 312. Label3 is
    // enabled but hidden, with its name as a placeholder caption.
    const Row rows[] = {
        { "Picture1", form.Picture1, { 0, 312, 513, 49 }, QString(), true, true },
        { "Command3", form.Command3, { 216, 11, 89, 25 }, QStringLiteral("<= Späť"), false, true },
        { "Command1", form.Command1, { 304, 11, 89, 25 }, QStringLiteral("Pokračovať =>"), true, true },
        { "Command2", form.Command2, { 400, 11, 89, 25 }, QStringLiteral("Zrušiť"), false, true },
        { "Label1", form.Label1, { 168, 8, 321, 33 },
            QStringLiteral("Pelkar Installer potrebuje pre úspešné dokončenie inštalácie vytvoriť zástupcov do ponuky "
                           "Štart a otestovať Runtime knižnice."),
            true, true },
        { "Label2", form.Label2, { 168, 48, 321, 41 },
            QStringLiteral("Pokiaľ by počas testovania runtime knižníc nastala nejaká chyba, je potrebné downloadnuť "
                           "si nové runtime knižnice z našej domovskej stránky. Bez nich nepobeží inštalovaný "
                           "program."),
            true, true },
        { "Text1", form.Text1, { 168, 96, 321, 105 }, QString(), true, true },
        { "Label3", form.Label3, { 168, 288, 321, 17 }, QStringLiteral("Label3"), true, false },
    };
    for (const Row& row : rows) {
        // Tags every failure inside this iteration with the row's control name.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.control.geometry(), row.geometry);
        EXPECT_EQ(captionOf(row.control), row.caption);
        EXPECT_EQ(row.control.isEnabled(), row.enabled);
        EXPECT_EQ(!row.control.isHidden(), row.visible);
    }
    // Parenting to Picture1 is what makes the small y values of the buttons valid.
    for (QWidget* button : { &form.Command1, &form.Command2, &form.Command3 })
        EXPECT_EQ(button->parentWidget(), &form.Picture1);
    // Only the strip uses the system button-face colour; the labels and the text box are white
    // like the form.
    EXPECT_EQ(form.Picture1.BackColor(), systemColor(vbButtonFace));
    for (Label* label : { &form.Label1, &form.Label2, &form.Label3 })
        EXPECT_EQ(label->BackColor(), kWhite);
    // Text1's colour is read from its inner editor's Base palette role, because that widget paints
    // the text area.
    EXPECT_EQ(form.Text1.editor()->palette().color(QPalette::Base), kWhite);
    // At design time the timer is idle with interval 0. The finisher tests show a click setting it
    // to 10000.
    EXPECT_EQ(form.Timer1.Interval(), 0);
    EXPECT_FALSE(form.Timer1.isRunning());
}

TEST_F(Design, TheInstructionsAreEightLinesWithTheMakersProgramPage)
{
    Form1& form = app.form1.get();
    EXPECT_TRUE(form.Text1.MultiLine());
    // A text ending in a newline splits into one extra empty element. For example, "a\nb\n" splits
    // into "a", "b", "". That gives eight lines plus the final QString() in the expected list.
    const QStringList lines = form.Text1.Text().split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("Návod na inštaláciu runtime knižníc:"),
        QStringLiteral("1. Na adrese https://www.pelkar.sk/Programy.htm kliknite "),
        QStringLiteral("     na \"Všetky runtime knižnice\", čím spustíte download"),
        QStringLiteral("2. Reštartujte počítač"), QStringLiteral("3. Spustite inštalátor"),
        QStringLiteral("4. Do poľa Inštalovať do: vpíšte cestu k Windows adresáru"),
        QStringLiteral("5. Po inštalácii opäť reštartujte počítač"),
        QStringLiteral("6. Spustite inštalovaný program z ponuky Štart"),
        QString(), // the last line ends like every other
    };
    EXPECT_EQ(lines, expected);

    // The pattern is anchored at both ends, including the trailing space before "$".
    // lines.value(1) returns an empty string if the list is too short, so a missing line makes the
    // match fail instead of indexing out of range.
    const QRegularExpressionMatch address
        = QRegularExpression(QStringLiteral("^1\\. Na adrese (\\S+) kliknite $")).match(lines.value(1));
    ASSERT_TRUE(address.hasMatch());
    // The captured word is parsed as a URL so that scheme, host and path are checked separately,
    // rather than only its text.
    const QUrl url(address.captured(1));
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(url.path(), QStringLiteral("/Programy.htm"));
}

TEST_F(Design, TheStartUpWindowIsAWhiteFixedDialogWithTheBannerAndIconCentredOnTheScreen)
{
    app.start();
    // After start() the form already exists, so peek() is dereferenced without a check.
    Form1& form = *app.form1.peek();
    EXPECT_EQ(form.Caption(), QStringLiteral("Pelkar Installer 2.0 - [Záverečné nastavenia]"));
    EXPECT_EQ(form.BorderStyle(), vbFixedDialog);
    EXPECT_FALSE(form.ControlBox());
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.size(), QSize(498, 356));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.BackColor(), kWhite);
    // Centred up to the window frame, which the runtime's placement does not count.
    const QRect screen = form.screen()->availableGeometry();
    const QRect client = form.geometry();
    const QSize frame = form.frameGeometry().size() - client.size();
    // The gaps on the two sides may differ by at most the frame size plus one pixel. For example,
    // on a screen with left 0 and right 1919, a 498-wide client at left 711 has right 1208, giving
    // gaps of 711 and 711, a difference of 0.
    EXPECT_LE(std::abs((client.left() - screen.left()) - (screen.right() - client.right())), frame.width() + 1);
    EXPECT_LE(std::abs((client.top() - screen.top()) - (screen.bottom() - client.bottom())), frame.height() + 1);

    const QList<QSize> iconSizes = form.windowIcon().availableSizes();
    // These are the three sizes the artwork tool's drawIcon produces.
    for (int size : { 16, 32, 48 })
        EXPECT_TRUE(iconSizes.contains(QSize(size, size))) << size;

    // 163 x 312 is the size drawBanner paints.
    ASSERT_EQ(form.Picture().size(), QSize(163, 312));
    // Painted at the top-left corner over the white form: banner pixels there, white beside and below it.
    const QImage banner = form.Picture().pixmap().toImage();
    const QImage shown = form.grab().toImage();
    // (0,0) and (162,311) are the banner's first and last pixels, so a shifted or scaled picture
    // would fail here.
    for (const QPoint point : { QPoint(0, 0), QPoint(5, 300), QPoint(80, 150), QPoint(162, 311) })
        EXPECT_EQ(shown.pixelColor(point), banner.pixelColor(point)) << point.x() << "," << point.y();
    // x 165 is two pixels right of the banner's last column at x 162, so these two points must
    // show the white form.
    EXPECT_EQ(shown.pixelColor(165, 4), kWhite);
    EXPECT_EQ(shown.pixelColor(165, 305), kWhite);
    // Dark blue: the corners are darker than mid-grey and bluer than they are red or green.
    for (const QPoint point : { QPoint(2, 2), QPoint(150, 300) }) {
        const QColor colour = banner.pixelColor(point);
        // The banner's gradient starts near red 29, green 63, blue 134. Its lightness is (134 +
        // 29) / 2 ≈ 81, under 110, and its blue exceeds red and green by more than 20.
        EXPECT_LT(colour.lightness(), 110);
        EXPECT_GT(colour.blue(), colour.red() + 20);
        EXPECT_GT(colour.blue(), colour.green() + 20);
    }
}

// The check runs for each of the two status texts Label3 will carry. Each label's caption is laid
// out with the label's own text flags in a rect of its real width and 1000 pixels high. Wrapping
// therefore happens at the true width, and the needed height can grow past the box and be caught.
TEST_F(Design, EveryCaptionFitsItsBox)
{
    Form1& form = app.form1.get();
    const QString statuses[] = { QStringLiteral("Prosím čakajte, vytvárajú sa odkazy do ponuky Štart..."),
        QStringLiteral("Prosím čakajte, testujú sa runtime knižnice...") };
    for (const QString& status : statuses) {
        form.Label3.setCaption(status);
        for (Label* label : { &form.Label1, &form.Label2, &form.Label3 }) {
            SCOPED_TRACE(label->Caption().toStdString());
            const QRect needed
                = QFontMetrics(label->font())
                      .boundingRect(QRect(0, 0, label->width(), 1000), label->textFlags(), label->Caption());
            EXPECT_LE(needed.height(), label->height());
            EXPECT_LE(needed.width(), label->width());
        }
    }
    for (CommandButton* button : { &form.Command1, &form.Command2, &form.Command3 })
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 8, button->width());
}

TEST_F(Design, TheTabOrderFollowsTheDesign)
{
    Form1& form = app.form1.get();
    const std::vector<QWidget*> expected = { &form.Picture1, &form.Command1, &form.Command2, &form.Command3,
        &form.Label1, &form.Label2, &form.Text1, &form.Label3 };
    std::vector<QWidget*> chain;
    QWidget* widget = &form;
    // The do-while visits the form first and stops when the focus chain wraps back to it. The
    // chain keeps only the expected widgets, so inner children such as Text1's editor are skipped.
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != &form);
    EXPECT_EQ(chain, expected);

    app.start();
    // Keyboard focus can only be set and read reliably once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Command1.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &form.Command1);
    // The greyed buttons are passed over: Tab goes from "Pokračovať =>" to the instructions.
    QTest::keyClick(&form.Command1, Qt::Key_Tab);
    // Focus lands on Text1's inner editor, not on the Text1 wrapper itself.
    EXPECT_EQ(QApplication::focusWidget(), form.Text1.editor());
}

TEST_F(Design, TheTestWindowIsASpeckHoldingOneOfEachComponentOutOfSight)
{
    int unloads = 0;
    // The factory gives Form2 a callback that counts unloads. The test expects it to stay at 0
    // after Show.
    FormRef<Form2> form2([&] { return new Form2([&] { ++unloads; }); });
    form2.Show();
    Form2& form = *form2.peek();
    EXPECT_TRUE(form.Caption().isEmpty());
    EXPECT_EQ(form.size(), QSize(2, 2));
    EXPECT_EQ(form.BorderStyle(), vbFixedDialog);
    EXPECT_FALSE(form.ControlBox());
    // Form2 starts its own 20-second timer on load. The finisher tests rely on this for the
    // success box coming 20 s after Form2 appears.
    EXPECT_EQ(form.Timer1.Interval(), 20000);
    EXPECT_TRUE(form.Timer1.isRunning());

    ASSERT_NE(form.cSysTray1, nullptr);
    EXPECT_FALSE(form.cSysTray1->isVisible());
    EXPECT_EQ(form.cSysTray1->toolTip(), QStringLiteral("Pelkar SystemTray ikona"));
    EXPECT_FALSE(form.cSysTray1->icon().isNull());
    ASSERT_NE(form.RichTextBox1, nullptr);
    EXPECT_TRUE(form.RichTextBox1->Text().isEmpty());
    ASSERT_NE(form.SSTab1, nullptr);
    ASSERT_EQ(form.SSTab1->count(), 3);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(form.SSTab1->tabText(tab), QStringLiteral("Tab %1").arg(tab));
    ASSERT_NE(form.WebBrowser1, nullptr);
    EXPECT_TRUE(form.WebBrowser1->LocationURL().isEmpty());
    ASSERT_NE(form.ActiveMovie1, nullptr);
    EXPECT_TRUE(form.ActiveMovie1->FileName().isEmpty());
    ASSERT_NE(form.CommonDialog1, nullptr);
    EXPECT_FALSE(form.CommonDialog1->isVisible());

    // This equals the form's 2 x 2 size. No intersection means each component lies entirely
    // outside what the window can show.
    const QRect clientArea(0, 0, 2, 2);
    // Each pointer is cast to QWidget* so the initializer list has a single element type.
    for (QWidget* component : { static_cast<QWidget*>(form.RichTextBox1), static_cast<QWidget*>(form.SSTab1),
             static_cast<QWidget*>(form.WebBrowser1), static_cast<QWidget*>(form.ActiveMovie1) })
        EXPECT_FALSE(component->geometry().intersects(clientArea)) << component->metaObject()->className();
    EXPECT_EQ(unloads, 0);
}

} // namespace
