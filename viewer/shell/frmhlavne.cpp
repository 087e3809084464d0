// SPDX-License-Identifier: MIT
// The main window's design: every control at its place in its start state.
#include "shell/frmhlavne.h"

#include <array>
#include <tuple>

#include <QIcon>
#include <QTimer>
#include <QWebEngineView>

#include "accessibility/accessibility.h"
#include "browse/modenames.h"
#include "controls/colors.h"
#include "errors/runtimeerror.h"
#include "media/backend.h"
#include "runtime/app.h"
#include "runtime/fonts.h"

namespace viewer {

namespace {

/** When the media backend starts at the latest after the window's load, should the start page never finish. */
constexpr int kMediaBackendAtLatestMs = 3000;

// Shown after the "Homepage: " prefix in InfoPruh's caption.
const QString kHomePage = QStringLiteral("https://www.pelkar.sk/");

// Coordinates are pixels relative to the control's parent, given in the design tables' order:
// left, top, width, height.
void place(QWidget& control, int left, int top, int width, int height)
{
    control.setGeometry(left, top, width, height);
}

// With a transparent background the label shows whatever its parent paints behind the text.
void transparentLabel(forms::Label& label, const QString& caption)
{
    label.setCaption(caption);
    label.setBackStyle(forms::vbTransparent);
}

QIcon programIcon()
{
    QIcon icon;
    // Adds one bitmap per size so the platform can choose among them; for example, 32 adds
    // :/design/icon-32.png as 32 x 32.
    for (int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/design/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

// One hot spot's horizontal place and tooltip. designHotSpots fixes the top at 8 and the height at
// 25.
struct HotSpotRow {
    int left;
    int width;
    const char* tooltip;
};

// Every browse panel carries the same row of four hot spots at top 8.
const HotSpotRow kHotSpots[] = {
    { 8, 17, "Prehľadávať disky" },
    { 32, 17, "Prehľadávať priečinok s obrázkami" },
    { 56, 17, "Prehľadávať priečinok so zvukmi" },
    { 80, 25, "Prehľadávať priečinok s videoklipmi" },
};

/** The panels read by assistive technology under the names of the hot spots that show them. */
void namePanels(std::initializer_list<QWidget*> panels)
{
    // Steps through kHotSpots together with the panels, so the first panel gets the first tooltip.
    // At most four panels can be passed, one per row; the one caller passes exactly four.
    const HotSpotRow* spot = kHotSpots;
    for (QWidget* panel : panels)
        panel->setAccessibleName(QString::fromUtf8((spot++)->tooltip));
}

void designHotSpots(std::initializer_list<forms::Label*> row)
{
    // The same walk as namePanels: the labels take the kHotSpots rows in order, so the fourth
    // label lands at left 80 with width 25. At most four labels can be passed.
    const HotSpotRow* spot = kHotSpots;
    for (forms::Label* label : row) {
        place(*label, spot->left, 8, spot->width, 25);
        label->setBackStyle(forms::vbTransparent);
        label->setToolTipText(QString::fromUtf8(spot->tooltip));
        ++spot;
    }
}

} // namespace

// The design steps only place the controls and set their start state. wireEvents comes last, so
// each handler is attached to a control that has already been designed.
frmHlavne::frmHlavne(Viewer& app)
    : m_app(app)
{
    designWindow();
    designToolbarAndStatus();
    designBrowsePanels();
    designMenu();
    designModePanels();
    wireEvents();
}

void frmHlavne::Form_Load()
{
    // The indicator stays busy from the start page's navigation through the skin load.
    Praca();
    Web.Navigate(forms::App::Path() + QStringLiteral("/Hlavne.htm"));
    prepareMediaOnceStarted();
    // Only refreshFolderLists is guarded here; an error thrown by Navigate, the media hookup or
    // DefaultAll is not caught in this method.
    try {
        refreshFolderLists();
    } catch (const forms::RuntimeError& error) {
        // Reported once; the remaining lists wait for the next hot-spot click, but the window still gets its skin.
        ChyboveHlasenia(error);
    }
    DefaultAll();
    Pokoj();
}

void frmHlavne::prepareMediaOnceStarted()
{
    // The media backend starts on a second thread once the start page is in (or has had its time), so that
    // it delays neither the page nor the first video.
    const auto prepare = [] { forms::prepareMediaBackend(); };
    // Qt::SingleShotConnection disconnects after the first loadFinished, so a later navigation
    // (help, about) does not call prepare again. The timer also fires only once, so prepare runs
    // at most twice in all.
    connect(Web.view(), &QWebEngineView::loadFinished, this, prepare, Qt::SingleShotConnection);
    // With this as the context object, the timer's call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(kMediaBackendAtLatestMs, this, prepare);
}

void frmHlavne::designWindow()
{
    setCaption(QStringLiteral("Pelkar Orbalux 3.0"));
    // With no border there is no system title bar; the skinned Min and ClsBtn images carry
    // minimise and close.
    setBorderStyle(forms::vbBSNone);
    setClientSize(640, 480);
    setStartUpPosition(forms::vbStartUpScreen);
    setShowInTaskbar(true);
    setIcon(programIcon());

    // Command1 and Check1 start hidden. Command1 appears only after a click on Kontrolka has
    // checked Check1 and Rezim is then clicked.
    place(Command1, 256, 32, 313, 33);
    Command1.setCaption(QStringLiteral("Práve ste objavili tajné tlačidlo!"));
    Command1.setVisible(false);
    place(Check1, 496, 40, 41, 25);
    Check1.setCaption(QStringLiteral("Check1"));
    Check1.setVisible(false);

    place(Kontrolka, 576, 32, 49, 33);
    Kontrolka.setStyle(1);
    // Praca and Pokoj only toggle the enabled state; that toggle switches between these two
    // pictures.
    Kontrolka.setPicture(forms::Picture::fromResource(QStringLiteral(":/design/indicator-idle.bmp")));
    Kontrolka.setDisabledPicture(forms::Picture::fromResource(QStringLiteral(":/design/indicator-busy.bmp")));
    // It has neither caption nor tooltip; assistive technology reads its own name, and its state as busy or not.
    Kontrolka.setAccessibleName(QStringLiteral("Kontrolka"));
    // Web fills the right-hand area, the same rectangle the four mode panels cover when one of
    // them is shown.
    place(Web, 136, 80, 489, 369);
}

void frmHlavne::designToolbarAndStatus()
{
    // The three status labels sit along the bottom row at top 456, left to right Adresar (8 to
    // 273), Subor (280 to 537) and Rezim (544 to 633).
    place(Rezim, 544, 456, 89, 17);
    transparentLabel(Rezim, QStringLiteral("Žiadny režim"));
    place(Subor, 280, 456, 257, 17);
    transparentLabel(Subor, QStringLiteral("Neznámy súbor"));
    place(Adresar, 8, 456, 265, 17);
    transparentLabel(Adresar, QStringLiteral("Neznámy adresár"));
    // Both show paths: a name with a line break or a direction override must still read as it is.
    Subor.setShowsName(true);
    Adresar.setShowsName(true);

    const std::pair<forms::Image*, const char*> toolbar[] = {
        { &B1, "Vybrať režim prezerania" },
        { &B2, "Celá obrazovka" },
        { &B3, "Nastavenia" },
        { &B4, "Pomocník" },
        { &B5, "O programe" },
        { &B6, "Odchod" },
    };
    // Six 40-pixel buttons sit side by side from left 8: B1 at 8, B2 at 48, and so on to B6 at
    // 208, ending at 248.
    int left = 8;
    for (const auto& [image, tooltip] : toolbar) {
        place(*image, left, 32, 40, 40);
        image->setToolTipText(QString::fromUtf8(tooltip));
        left += 40;
    }

    // InfoPruh spans 184 to 569 and is right-aligned, so its text ends just left of Min at 581.
    place(InfoPruh, 184, 8, 385, 17);
    transparentLabel(InfoPruh, QStringLiteral("Homepage: ") + kHomePage);
    InfoPruh.setAlignment(forms::vbRightJustify);
    InfoPruh.setForeColor(forms::systemColor(forms::vbTitleBarText));
    place(Label1, 8, 8, 177, 17);
    transparentLabel(Label1, QStringLiteral("Pelkar Orbalux 3.1"));
    Label1.setFont(forms::mapFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    Label1.setForeColor(forms::systemColor(forms::vbTitleBarText));

    // 581 1/3 pixels in the design, rounded to the nearest pixel.
    place(Min, 581, 4, 18, 18);
    Min.setToolTipText(QStringLiteral("Minimalizovať"));
    place(ClsBtn, 616, 4, 18, 18);
    ClsBtn.setToolTipText(QStringLiteral("Zavrieť"));
}

void frmHlavne::designBrowsePanels()
{
    // The four panels share one rectangle in the left column. Only Adresare starts visible, and
    // the hot spots switch which panel is shown.
    for (forms::PictureBox* panel : { &Adresare, &Obrazky, &Zvuky, &Videoklipy }) {
        place(*panel, 8, 80, 121, 369);
        panel->setVisible(panel == &Adresare);
    }
    // Adresare stacks the drive list (40 to 61), the folder list (64 to 220) and the file list
    // (224 to 360) under the hot-spot row (8 to 33).
    place(Drive1, 8, 40, 105, 21);
    place(Dir1, 8, 64, 105, 156);
    place(File1, 8, 224, 105, 136);
    // Each hot-folder list fills its own panel from 40 to 358, below the hot spots.
    place(ObrazkyFiles, 8, 40, 105, 318);
    place(ZvukyFiles, 8, 40, 105, 318);
    place(VideoklipyFiles, 8, 40, 105, 318);
    // Each panel carries its own copy of the four hot spots, so the row can be reached whichever
    // panel is shown. wireEvents ties each position to one target.
    designHotSpots({ &Label2, &Label3, &Label4, &Label5 });
    designHotSpots({ &Label6, &Label7, &Label8, &Label9 });
    designHotSpots({ &Label10, &Label11, &Label12, &Label13 });
    designHotSpots({ &Label14, &Label15, &Label16, &Label17 });
    // The panel order must match kHotSpots: Adresare gets the first tooltip, Videoklipy the
    // fourth.
    namePanels({ &Adresare, &Obrazky, &Zvuky, &Videoklipy });
    Drive1.setAccessibleName(QStringLiteral("Jednotky"));
    Dir1.setAccessibleName(QStringLiteral("Priečinky"));
    File1.setAccessibleName(QStringLiteral("Súbory"));
    ObrazkyFiles.setAccessibleName(QStringLiteral("Priečinok s obrázkami"));
    ZvukyFiles.setAccessibleName(QStringLiteral("Priečinok so zvukmi"));
    VideoklipyFiles.setAccessibleName(QStringLiteral("Priečinok s videoklipmi"));
}

void frmHlavne::designMenu()
{
    // The menu starts eight pixels above the browse panels' top at the same left, so when shown it
    // covers their upper part.
    place(Menu, 8, 72, 97, 129);
    Menu.setVisible(false);
    forms::presentAsMenu(Menu);
    Menu.setAccessibleName(QStringLiteral("Režim prezerania"));
    const std::pair<forms::Label*, const char*> items[] = {
        { &m1, "     Obrázky" },
        { &m2, "     Texty" },
        { &m3, "     Audio CD" },
        { &m4, "     Multimédia" },
        { &m5, "<= Zavrieť menu" },
    };
    // The last item sits at 108 2/3 pixels, rounded to 109.
    const int tops[] = { 8, 32, 56, 80, 109 };
    // index walks tops in step with items; both arrays have five entries.
    int index = 0;
    for (const auto& [item, caption] : items) {
        place(*item, 8, tops[index++], 81, 17);
        transparentLabel(*item, QString::fromUtf8(caption));
        item->setBackColor(forms::systemColor(forms::vbHighlight));
    }
}

void frmHlavne::designModePanels()
{
    // The mode panels share Web's rectangle and all start hidden, so the start page stays visible
    // until a mode panel is shown.
    for (forms::PictureBox* panel : { &RezimObrazkov, &RezimTextov, &RezimAudioCD, &RezimMultimedii }) {
        place(*panel, 136, 80, 489, 369);
        panel->setVisible(false);
    }
    RezimObrazkov.setAccessibleName(kPicturesMode);
    RezimTextov.setAccessibleName(kTextsMode);
    RezimAudioCD.setAccessibleName(kAudioCDMode);
    RezimMultimedii.setAccessibleName(kMultimediaMode);
    place(Obrazok, 8, 8, 177, 113);
    place(Text, 8, 8, 473, 353);
    Text.setFont(forms::mapFont(QStringLiteral("Fixedsys"), 9));
    place(Label19, 8, 8, 473, 65);
    transparentLabel(Label19,
        QStringLiteral("Prepáčte, ale prehrávač Audio CD v tejto verzii nie je. Prehrávač CD je veľmi veľký problém, "
                       "nakoľko používa externú knižnicu, ktorú nemá každý počítač a vďaka tomu nemusí ísť Orbalux "
                       "vôbec spustiť. V ďalšej verzii však prehrávač určite bude, dovtedy sa nám problém podarí "
                       "vyriešiť."));
    place(Multimedia, 8, 8, 473, 353);
    // FullScreenInfo starts hidden inside RezimMultimedii; Label18 inside it carries the
    // full-screen notice.
    place(FullScreenInfo, 8, 8, 473, 17);
    FullScreenInfo.setVisible(false);
    // Placed at the origin of FullScreenInfo, its parent.
    place(Label18, 0, 0, 465, 17);
    Label18.setCaption(
        QStringLiteral("Celoobrazovkový mód aktívny! Vypnúť sa dá opätovným stlačením tlačidla Celá obrazovka."));
}

} // namespace viewer

namespace viewer {

void frmHlavne::wireEvents()
{
    // Every lambda captures this. The controls are members of the window, so no callback outlives
    // it.
    B1.onClick = [this] { B1_Click(); };
    B2.onClick = [this] { B2_Click(); };
    B3.onClick = [this] { B3_Click(); };
    B4.onClick = [this] { B4_Click(); };
    B5.onClick = [this] { B5_Click(); };
    B6.onClick = [this] { B6_Click(); };
    ClsBtn.onClick = [this] { ClsBtn_Click(); };
    Min.onClick = [this] { Min_Click(); };
    Kontrolka.onClick = [this] { Kontrolka_Click(); };
    Rezim.onClick = [this] { Rezim_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Multimedia.onFullScreenLeft = [this] { Multimedia_FullScreenLeft(); };
    Text.onReadError = [this](const forms::RuntimeError& error) { Text_ReadError(error); };
    m1.onClick = [this] { m1_Click(); };
    m2.onClick = [this] { m2_Click(); };
    m3.onClick = [this] { m3_Click(); };
    m4.onClick = [this] { m4_Click(); };
    m5.onClick = [this] { m5_Click(); };
    // n is read and incremented once per item when each lambda is created, so m1 captures 1 and m5
    // captures 5. Each lambda keeps its own copy.
    int n = 1;
    for (forms::Label* item : { &m1, &m2, &m3, &m4, &m5 })
        item->onMouseMove = [this, item = n++] { mN_MouseMove(item); };
    Menu.onMouseMove = [this] { Menu_MouseMove(); };

    // Each row ties one hot-spot position, the same across all four panels, to the panel it shows.
    // For example, Label3, Label7, Label11 and Label15, each second in its row, all show Obrazky.
    const std::pair<std::array<forms::Label*, 4>, BrowsePanel> hotSpots[] = {
        { { &Label2, &Label6, &Label10, &Label14 }, BrowsePanel::Adresare },
        { { &Label3, &Label7, &Label11, &Label15 }, BrowsePanel::Obrazky },
        { { &Label4, &Label8, &Label12, &Label16 }, BrowsePanel::Zvuky },
        { { &Label5, &Label9, &Label13, &Label17 }, BrowsePanel::Videoklipy },
    };
    // Sixteen hot spots get a handler: four positions times four panels.
    for (const auto& [column, target] : hotSpots) {
        for (forms::Label* spot : column)
            spot->onClick = [this, panel = target] { HotSpot_Click(panel); };
    }
    // Each pressable image shows its Down skin bitmap while pressed and its Up bitmap on release,
    // for the six toolbar buttons and the two window buttons.
    const std::tuple<forms::Image*, const char*, const char*> pressable[] = {
        { &B1, "B1Down.bmp", "B1Up.bmp" },
        { &B2, "B2Down.bmp", "B2Up.bmp" },
        { &B3, "B3Down.bmp", "B3Up.bmp" },
        { &B4, "B4Down.bmp", "B4Up.bmp" },
        { &B5, "B5Down.bmp", "B5Up.bmp" },
        { &B6, "B6Down.bmp", "B6Up.bmp" },
        { &Min, "MinDown.bmp", "MinUp.bmp" },
        { &ClsBtn, "ClsDown.bmp", "ClsUp.bmp" },
    };
    for (const auto& [image, down, up] : pressable) {
        // The bindings are copied into init-captures, so each lambda keeps its own image and file
        // name after the loop ends.
        image->onMouseDown = [this, image = image, down = down] { showSkinBitmap(*image, down); };
        image->onMouseUp = [this, image = image, up = up] { showSkinBitmap(*image, up); };
    }
    // Drive and folder changes go to Drive1_Change and Dir1_Change; File1 and the three hot-folder
    // lists open the clicked file.
    Drive1.onChange = [this] { Drive1_Change(); };
    File1.onClick = [this] { File1_Click(); };
    ObrazkyFiles.onClick = [this] { ObrazkyFiles_Click(); };
    ZvukyFiles.onClick = [this] { ZvukyFiles_Click(); };
    VideoklipyFiles.onClick = [this] { VideoklipyFiles_Click(); };
    Dir1.onChange = [this] { Dir1_Change(); };
}

} // namespace viewer
