// SPDX-License-Identifier: MIT
// The main window as designed: every control at its place, in its start state.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace viewer;

namespace {

// Chooses what a design row's text is compared with: nothing, the caption (label caption or button
// text), or the tooltip.
enum class Text { None, Caption, Tooltip };

// The geometry is in the container's coordinates, and visible is the control's own shown or hidden
// flag as designed.
struct DesignRow {
    const char* name;
    QWidget* (*control)(frmHlavne&);
    QWidget* (*container)(frmHlavne&); ///< nullptr: the window itself
    QRect geometry;
    bool visible;
    Text kind;
    const char* text;
};

// A captureless lambda, so it converts to the row's plain function pointer.
#define CONTROL(member) ([](frmHlavne& w) -> QWidget* { return &w.member; })
#define ON_WINDOW nullptr

// Transcribed from the window's design tables, not from the code that builds it.
const DesignRow kDesign[] = {
    { "Command1", CONTROL(Command1), ON_WINDOW, { 256, 32, 313, 33 }, false, Text::Caption,
        "Práve ste objavili tajné tlačidlo!" },
    { "Check1", CONTROL(Check1), ON_WINDOW, { 496, 40, 41, 25 }, false, Text::Caption, "Check1" },
    { "RezimMultimedii", CONTROL(RezimMultimedii), ON_WINDOW, { 136, 80, 489, 369 }, false, Text::None, "" },
    { "RezimAudioCD", CONTROL(RezimAudioCD), ON_WINDOW, { 136, 80, 489, 369 }, false, Text::None, "" },
    { "RezimTextov", CONTROL(RezimTextov), ON_WINDOW, { 136, 80, 489, 369 }, false, Text::None, "" },
    { "RezimObrazkov", CONTROL(RezimObrazkov), ON_WINDOW, { 136, 80, 489, 369 }, false, Text::None, "" },
    { "Menu", CONTROL(Menu), ON_WINDOW, { 8, 72, 97, 129 }, false, Text::None, "" },
    { "Videoklipy", CONTROL(Videoklipy), ON_WINDOW, { 8, 80, 121, 369 }, false, Text::None, "" },
    { "Zvuky", CONTROL(Zvuky), ON_WINDOW, { 8, 80, 121, 369 }, false, Text::None, "" },
    { "Obrazky", CONTROL(Obrazky), ON_WINDOW, { 8, 80, 121, 369 }, false, Text::None, "" },
    { "Adresare", CONTROL(Adresare), ON_WINDOW, { 8, 80, 121, 369 }, true, Text::None, "" },
    { "Kontrolka", CONTROL(Kontrolka), ON_WINDOW, { 576, 32, 49, 33 }, true, Text::Caption, "" },
    { "Web", CONTROL(Web), ON_WINDOW, { 136, 80, 489, 369 }, true, Text::None, "" },
    { "Rezim", CONTROL(Rezim), ON_WINDOW, { 544, 456, 89, 17 }, true, Text::Caption, "Žiadny režim" },
    { "Subor", CONTROL(Subor), ON_WINDOW, { 280, 456, 257, 17 }, true, Text::Caption, "Neznámy súbor" },
    { "Adresar", CONTROL(Adresar), ON_WINDOW, { 8, 456, 265, 17 }, true, Text::Caption, "Neznámy adresár" },
    { "B6", CONTROL(B6), ON_WINDOW, { 208, 32, 40, 40 }, true, Text::Tooltip, "Odchod" },
    { "B5", CONTROL(B5), ON_WINDOW, { 168, 32, 40, 40 }, true, Text::Tooltip, "O programe" },
    { "B4", CONTROL(B4), ON_WINDOW, { 128, 32, 40, 40 }, true, Text::Tooltip, "Pomocník" },
    { "B3", CONTROL(B3), ON_WINDOW, { 88, 32, 40, 40 }, true, Text::Tooltip, "Nastavenia" },
    { "B2", CONTROL(B2), ON_WINDOW, { 48, 32, 40, 40 }, true, Text::Tooltip, "Celá obrazovka" },
    { "B1", CONTROL(B1), ON_WINDOW, { 8, 32, 40, 40 }, true, Text::Tooltip, "Vybrať režim prezerania" },
    { "InfoPruh", CONTROL(InfoPruh), ON_WINDOW, { 184, 8, 385, 17 }, true, Text::Caption, "Homepage: https://" },
    { "Label1", CONTROL(Label1), ON_WINDOW, { 8, 8, 177, 17 }, true, Text::Caption, "Pelkar Orbalux 3.1" },
    { "Min", CONTROL(Min), ON_WINDOW, { 581, 4, 18, 18 }, true, Text::Tooltip, "Minimalizovať" },
    { "ClsBtn", CONTROL(ClsBtn), ON_WINDOW, { 616, 4, 18, 18 }, true, Text::Tooltip, "Zavrieť" },

    { "FullScreenInfo", CONTROL(FullScreenInfo), CONTROL(RezimMultimedii), { 8, 8, 473, 17 }, false, Text::None, "" },
    { "Label18", CONTROL(Label18), CONTROL(FullScreenInfo), { 0, 0, 465, 17 }, true, Text::Caption,
        "Celoobrazovkový mód aktívny! Vypnúť sa dá opätovným stlačením tlačidla Celá obrazovka." },
    { "Multimedia", CONTROL(Multimedia), CONTROL(RezimMultimedii), { 8, 8, 473, 353 }, true, Text::None, "" },
    { "Label19", CONTROL(Label19), CONTROL(RezimAudioCD), { 8, 8, 473, 65 }, true, Text::Caption,
        "Prepáčte, ale prehrávač Audio CD v tejto verzii nie je. Prehrávač CD je veľmi veľký problém, nakoľko "
        "používa externú knižnicu, ktorú nemá každý počítač a vďaka tomu nemusí ísť Orbalux vôbec spustiť. V "
        "ďalšej verzii však prehrávač určite bude, dovtedy sa nám problém podarí vyriešiť." },
    { "Text", CONTROL(Text), CONTROL(RezimTextov), { 8, 8, 473, 353 }, true, Text::None, "" },
    { "Obrazok", CONTROL(Obrazok), CONTROL(RezimObrazkov), { 8, 8, 177, 113 }, true, Text::None, "" },

    { "m5", CONTROL(m5), CONTROL(Menu), { 8, 109, 81, 17 }, true, Text::Caption, "<= Zavrieť menu" },
    { "m4", CONTROL(m4), CONTROL(Menu), { 8, 80, 81, 17 }, true, Text::Caption, "     Multimédia" },
    { "m3", CONTROL(m3), CONTROL(Menu), { 8, 56, 81, 17 }, true, Text::Caption, "     Audio CD" },
    { "m2", CONTROL(m2), CONTROL(Menu), { 8, 32, 81, 17 }, true, Text::Caption, "     Texty" },
    { "m1", CONTROL(m1), CONTROL(Menu), { 8, 8, 81, 17 }, true, Text::Caption, "     Obrázky" },

    { "VideoklipyFiles", CONTROL(VideoklipyFiles), CONTROL(Videoklipy), { 8, 40, 105, 318 }, true, Text::None, "" },
    { "ZvukyFiles", CONTROL(ZvukyFiles), CONTROL(Zvuky), { 8, 40, 105, 318 }, true, Text::None, "" },
    { "ObrazkyFiles", CONTROL(ObrazkyFiles), CONTROL(Obrazky), { 8, 40, 105, 318 }, true, Text::None, "" },
    { "Dir1", CONTROL(Dir1), CONTROL(Adresare), { 8, 64, 105, 156 }, true, Text::None, "" },
    { "File1", CONTROL(File1), CONTROL(Adresare), { 8, 224, 105, 136 }, true, Text::None, "" },
    { "Drive1", CONTROL(Drive1), CONTROL(Adresare), { 8, 40, 105, 21 }, true, Text::None, "" },

    { "Label2", CONTROL(Label2), CONTROL(Adresare), { 8, 8, 17, 25 }, true, Text::Tooltip, "Prehľadávať disky" },
    { "Label3", CONTROL(Label3), CONTROL(Adresare), { 32, 8, 17, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok s obrázkami" },
    { "Label4", CONTROL(Label4), CONTROL(Adresare), { 56, 8, 17, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok so zvukmi" },
    { "Label5", CONTROL(Label5), CONTROL(Adresare), { 80, 8, 25, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok s videoklipmi" },
    { "Label6", CONTROL(Label6), CONTROL(Obrazky), { 8, 8, 17, 25 }, true, Text::Tooltip, "Prehľadávať disky" },
    { "Label9", CONTROL(Label9), CONTROL(Obrazky), { 80, 8, 25, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok s videoklipmi" },
    { "Label12", CONTROL(Label12), CONTROL(Zvuky), { 56, 8, 17, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok so zvukmi" },
    { "Label15", CONTROL(Label15), CONTROL(Videoklipy), { 32, 8, 17, 25 }, true, Text::Tooltip,
        "Prehľadávať priečinok s obrázkami" },
};

// A tooltip is read from any widget. A caption comes from a label or a button. Any other control
// gives an empty string, so a caption row for it must expect "".
QString textOf(QWidget* control, Text kind)
{
    if (kind == Text::Tooltip)
        return control->toolTip();
    if (auto* label = dynamic_cast<forms::Label*>(control))
        return label->Caption();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    return QString();
}

// The window is not shown here, so the design test compares each control's own hidden flag instead
// of isVisible, which would be false everywhere.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { window = &app.hlavne.get(); }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    fixtures::ProgramFolder program;
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    Viewer app;
    frmHlavne* window = nullptr;
};

TEST_F(MainWindow, EveryControlIsAtItsPlaceInItsDesignState)
{
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_EQ(window->Caption(), QStringLiteral("Pelkar Orbalux 3.0"));
    EXPECT_EQ(window->BorderStyle(), forms::vbBSNone);
    EXPECT_TRUE(window->ShowInTaskbar());
    // actualSize never returns more than the requested size, so getting back exactly 16, 32 and 48
    // means the icon offers at least each of those sizes.
    for (int size : { 16, 32, 48 })
        EXPECT_EQ(window->windowIcon().actualSize(QSize(size, size)), QSize(size, size));
    for (const DesignRow& row : kDesign) {
        SCOPED_TRACE(row.name);
        QWidget* control = row.control(*window);
        QWidget* container = row.container ? row.container(*window) : window;
        EXPECT_EQ(control->parentWidget(), container);
        EXPECT_EQ(control->geometry(), row.geometry);
        EXPECT_EQ(!control->isHidden(), row.visible);
        const QString text = textOf(control, row.kind);
        if (row.kind != Text::None) {
            const QString expected = QString::fromUtf8(row.text);
            // A prefix match lets a longer caption, such as the homepage line followed by its
            // link, pass on its fixed opening words. An empty expected text needs an empty
            // caption.
            EXPECT_TRUE(expected.isEmpty() ? text.isEmpty() : text.startsWith(expected)) << text.toStdString();
        }
    }
}

TEST_F(MainWindow, ColoursFontsAndAlignmentFollowTheDesign)
{
    EXPECT_EQ(window->InfoPruh.Alignment(), forms::vbRightJustify);
    // mid(10) skips the 10 characters of "Homepage: ", leaving the link, whose scheme must be
    // https.
    EXPECT_TRUE(QUrl(window->InfoPruh.Caption().mid(10)).scheme() == QStringLiteral("https"));
    for (forms::Label* title : { &window->InfoPruh, &window->Label1 }) {
        EXPECT_EQ(title->ForeColor(), QColor(Qt::white));
        EXPECT_EQ(title->BackStyle(), forms::vbTransparent);
    }
    EXPECT_TRUE(window->Label1.font().bold());
    EXPECT_FALSE(window->InfoPruh.font().bold());
    // QFontInfo reports the family actually resolved, so this passes only where that font is
    // installed and chosen.
    EXPECT_EQ(QFontInfo(window->Text.font()).family(), QStringLiteral("DejaVu Sans Mono"));
    for (forms::Label* item : { &window->m1, &window->m2, &window->m3, &window->m4, &window->m5 }) {
        EXPECT_EQ(item->BackStyle(), forms::vbTransparent);
        EXPECT_EQ(item->BackColor(), QApplication::palette().color(QPalette::Highlight));
    }
}

TEST_F(MainWindow, EveryCaptionFitsItsBox)
{
    const std::vector<forms::Label*> labels
        = { &window->Rezim, &window->Subor, &window->Adresar, &window->InfoPruh, &window->Label1, &window->Label18,
              &window->Label19, &window->m1, &window->m2, &window->m3, &window->m4, &window->m5 };
    for (forms::Label* label : labels) {
        SCOPED_TRACE(label->Caption().toStdString());
        // Measured with the label's own text flags, so a label that wraps is checked with its
        // wrapped height.
        const QRect needed
            = QFontMetrics(label->font()).boundingRect(label->rect(), label->textFlags(), label->Caption());
        EXPECT_LE(needed.height(), label->height());
        EXPECT_LE(needed.width(), label->width());
        // Labels under 30 pixels high hold a single line, so their caption must fit in one line
        // without wrapping. Label19, at 65 high, may wrap.
        if (label->height() < 30) {
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->Caption()), label->width()) << "wraps";
        }
    }
    const QFontMetrics button(window->Command1.font());
    // The button's caption must leave more than 8 pixels to spare inside its width.
    EXPECT_LT(button.horizontalAdvance(window->Command1.Caption()) + 8, window->Command1.width());
}

TEST_F(MainWindow, TheIndicatorsTwoPicturesTellIdleFromBusy)
{
    const QImage idle = window->Kontrolka.grab().toImage();
    // Disabling the indicator, which is how busy is shown, must change what it draws.
    window->Kontrolka.setEnabled(false);
    const QImage busy = window->Kontrolka.grab().toImage();
    EXPECT_NE(idle, busy);
    EXPECT_EQ(window->Kontrolka.iconSize(), QSize(42, 30));
}

TEST_F(MainWindow, PanelsInFrontHideWhatLiesBehindThem)
{
    window->Show();
    // Walks up from the deepest widget under the point, so a hit on any child of the expected
    // panel counts as inside it.
    auto inside = [&](QPoint at, const QWidget& expected) {
        for (QWidget* hit = window->childAt(at); hit; hit = hit->parentWidget()) {
            if (hit == &expected)
                return true;
        }
        return false;
    };
    // (380,260) lies inside the right-hand area (136..624, 80..448) shared by Web and the four
    // mode panels. (60,150) lies inside both Adresare (8..128, 80..448) and Menu (8..104,
    // 72..200).
    const QPoint rightArea(380, 260);
    const QPoint leftColumn(60, 150);
    EXPECT_TRUE(inside(rightArea, window->Web));
    window->RezimObrazkov.setVisible(true);
    window->RezimTextov.setVisible(true);
    // Both mode panels cover the point, and the text panel, which lies nearer the front, is the
    // one hit.
    EXPECT_TRUE(inside(rightArea, window->RezimTextov)); // the nearer the front, the more it hides
    EXPECT_TRUE(inside(leftColumn, window->Adresare));
    window->Menu.setVisible(true);
    EXPECT_TRUE(inside(leftColumn, window->Menu));
}

} // namespace
