// SPDX-License-Identifier: MIT
// The delivered skin "Main": the window, its toolbar and window buttons
// released and pressed, the mode menu, the browse panel and the mode panel.
#include <cmath>

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "artwork.h"

namespace {

// These colours are shared by the window, buttons, menu and panels, so the separate bitmaps match
// when placed side by side.
const QColor kNavyDark(0x0f, 0x26, 0x54);
const QColor kNavy(0x1b, 0x3f, 0x7f);
const QColor kGold(0xff, 0xc8, 0x4a);
const QColor kFrame(0x7f, 0x97, 0xc1);
const QColor kLine(0x9f, 0xb3, 0xd6);
const QColor kField(0xfb, 0xfc, 0xfe);

QImage canvas(int width, int height)
{
    // The white fill gives every pixel a defined value before any painting, since a new RGB32
    // image is not initialised.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void verticalGradient(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom)
{
    // The gradient runs from the rect's own top to its own bottom, so its colours span exactly
    // that rect wherever the rect is placed.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

/** A sunken field behind a status label. */
void field(QPainter& painter, const QRect& rect)
{
    painter.setPen(QPen(QColor(0xa9, 0xbb, 0xd9), 1));
    painter.setBrush(kField);
    // With a 1-pixel pen and no antialiasing, drawRect covers one pixel more to the right and
    // below. Shrinking by one keeps the outline inside the rect, so QRect(4, 454, 273, 22) is
    // outlined over x 4..276 and y 454..475.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

QFont uiFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size, unlike a point size, keeps the text size on the bitmaps independent of screen
    // resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// --- Icons, drawn in a 24 x 24 box ---------------------------------------------------------------

void iconModes(QPainter& p)
{
    const QColor tiles[] = { QColor(0x3b, 0x82, 0xd6), QColor(0x4c, 0xb0, 0x5a), kGold, QColor(0xd9, 0x5a, 0x4a) };
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(kNavyDark, 1.2));
        p.setBrush(tiles[i]);
        // The tiles form a 2 × 2 grid with an 11-pixel step. i = 3 gives column 1 and row 1, a
        // tile at (13.5, 13.5).
        const int column = i % 2;
        const int row = i / 2;
        p.drawRoundedRect(QRectF(2.5 + column * 11, 2.5 + row * 11, 8, 8), 2, 2);
    }
}

void iconFullScreen(QPainter& p)
{
    p.setPen(QPen(kNavy, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPolygonF corner({ QPointF(2, 9), QPointF(2, 2), QPointF(9, 2) });
    // The same L-shaped corner is rotated about the box centre (12, 12) by translating there,
    // rotating and translating back. At turn 1 the point (2, 2) maps to (22, 2), the top-right
    // corner.
    for (int turn = 0; turn < 4; ++turn) {
        p.save();
        p.translate(12, 12);
        p.rotate(90 * turn);
        p.translate(-12, -12);
        p.drawPolyline(corner);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRect(QRectF(8, 8, 8, 8));
}

void iconSettings(QPainter& p)
{
    QPainterPath gear;
    const QPointF c(12, 12);
    for (int tooth = 0; tooth < 8; ++tooth) {
        p.save();
        p.translate(c);
        p.rotate(tooth * 45);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // Each tooth reaches from 5 to 11 pixels out from the centre. The body disc of radius 7.5,
        // drawn after, hides the inner part, so only the outer 3.5 pixels stick out.
        p.drawRect(QRectF(-2.5, -11, 5, 6));
        p.restore();
    }
    p.setBrush(kNavy);
    p.drawEllipse(c, 7.5, 7.5);
    p.setBrush(kGold);
    p.drawEllipse(c, 3, 3);
}

void circleGlyph(QPainter& p, const QString& glyph, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(12, 12), 11, 11);
    p.setPen(Qt::white);
    p.setFont(uiFont(17, true));
    // AlignCenter over the whole 24 × 24 box centres the glyph on the circle's centre.
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, glyph);
}

void iconHelp(QPainter& p)
{
    circleGlyph(p, QStringLiteral("?"), kNavy);
}

void iconAbout(QPainter& p)
{
    circleGlyph(p, QStringLiteral("i"), QColor(0x2e, 0x7d, 0x4f));
}

void iconExit(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xc0, 0x2f, 0x2f), 3, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree. It starts at 120° and sweeps 240° clockwise to 240°,
    // leaving a gap from 60° to 120° at the top, where the vertical line stands.
    p.drawArc(QRectF(3, 4, 18, 18), 120 * 16, -240 * 16);
    p.drawLine(QPointF(12, 2), QPointF(12, 12));
}

using IconPainter = void (*)(QPainter&);

// The button is 40 × 40, and the icon's 24-pixel box is moved to offset 8, which is (40 − 24) / 2.
// When pressed, the face darkens, a shadow line falls along its top and the icon shifts one pixel
// right and down.
QImage toolbarButton(IconPainter icon, bool pressed)
{
    QImage image = canvas(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // This fills the corners outside the rounded face. Its colours are the same as the toolbar
    // band in window().
    verticalGradient(p, image.rect(), QColor(0xf4, 0xf7, 0xfc), QColor(0xdc, 0xe5, 0xf3)); // the toolbar band
    QLinearGradient face(0, 1, 0, 39);
    face.setColorAt(0, pressed ? QColor(0xb9, 0xca, 0xe6) : Qt::white);
    face.setColorAt(1, pressed ? QColor(0xe1, 0xe9, 0xf6) : QColor(0xd6, 0xe1, 0xf2));
    p.setPen(QPen(pressed ? QColor(0x3f, 0x60, 0x9c) : kFrame, 1));
    p.setBrush(face);
    // The half-pixel origin puts the 1-pixel outline on pixel centres, so it stays sharp with
    // antialiasing on.
    p.drawRoundedRect(QRectF(1.5, 1.5, 37, 37), 6, 6);
    if (pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 60), 2));
        p.drawLine(QPointF(5, 3.5), QPointF(35, 3.5));
    }
    p.translate(pressed ? 9 : 8, pressed ? 9 : 8);
    icon(p);
    return image;
}

QImage windowButton(bool close, bool pressed)
{
    // An 18 × 18 button filled with kNavy, the colour of the title strip. A pressed button has a
    // darker face and border and a glyph shifted by one pixel.
    QImage image = canvas(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), kNavy); // the title strip behind it
    const QColor base = close ? QColor(0xc0, 0x3a, 0x3a) : QColor(0x2f, 0x5c, 0xa8);
    p.setPen(QPen(pressed ? base.darker(160) : base.lighter(150), 1));
    p.setBrush(pressed ? base.darker(130) : base);
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const qreal shift = pressed ? 1 : 0;
    if (close) {
        p.drawLine(QPointF(5 + shift, 5 + shift), QPointF(13 + shift, 13 + shift));
        p.drawLine(QPointF(13 + shift, 5 + shift), QPointF(5 + shift, 13 + shift));
    } else {
        // Without close, the glyph is one horizontal bar near the bottom.
        p.drawLine(QPointF(5 + shift, 12.5 + shift), QPointF(13 + shift, 12.5 + shift));
    }
    return image;
}

QImage window()
{
    // The layout runs from top to bottom: the title strip over rows 0..26, a gold line at 27, the
    // toolbar band over 28..76 with a line at 77, the two framed areas, and the status strip from
    // 452.
    QImage image = canvas(640, 480);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, image.rect(), QColor(0xdf, 0xe7, 0xf4), QColor(0xc9, 0xd6, 0xea));
    // Title strip behind the program name and the home-page line.
    verticalGradient(p, QRectF(0, 0, 640, 27), kNavyDark, kNavy);
    p.fillRect(QRectF(0, 27, 640, 1), kGold);
    // Toolbar band with the wordmark in its free right part.
    verticalGradient(p, QRectF(0, 28, 640, 49), QColor(0xf4, 0xf7, 0xfc), QColor(0xdc, 0xe5, 0xf3));
    p.fillRect(QRectF(0, 77, 640, 1), kLine);
    paintOrb(p, QPointF(300, 52), 13, false);
    p.setPen(kNavy);
    p.setFont(uiFont(22, true));
    p.drawText(QRectF(322, 36, 180, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orbalux"));
    p.setPen(QColor(0x8a, 0x6a, 0x10));
    p.setFont(uiFont(13, true));
    p.drawText(QRectF(425, 36, 60, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("3.0"));
    // Frames around the left column and the right-hand area.
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    // Half-pixel coordinates put the 1-pixel frame lines on whole pixel columns and rows.
    p.drawRect(QRectF(6.5, 78.5, 123, 371));
    p.drawRect(QRectF(134.5, 78.5, 491, 371));
    // Status strip with a sunken field behind each status label.
    verticalGradient(p, QRectF(0, 452, 640, 28), QColor(0xee, 0xf3, 0xfa), QColor(0xdd, 0xe6, 0xf3));
    p.fillRect(QRectF(0, 452, 640, 1), kLine);
    // Antialiasing stays off from here to the end, so the integer rects of the fields and the
    // outer border come out crisp.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The three fields cover x 4..276, 278..539 and 541..635, so one-pixel gaps remain at 277 and
    // 540.
    field(p, QRect(4, 454, 273, 22));
    field(p, QRect(278, 454, 262, 22));
    field(p, QRect(541, 454, 95, 22));
    // A border round the whole window.
    p.setPen(QPen(kNavyDark, 1));
    p.setBrush(Qt::NoBrush);
    // With antialiasing off, QRect(0, 0, 639, 479) outlines pixels 0..639 and 0..479, the
    // outermost ring of the 640 × 480 image.
    p.drawRect(QRect(0, 0, 639, 479));
    return image;
}

/**
 * The small mode icons lie under the items' captions, so they keep to light
 * colours without dark outlines: black text stays readable over every pixel.
 */
void menuIcon(QPainter& p, int row, qreal top)
{
    // An 11 × 11 box at x 10, three pixels below the row's top. Any row above 2 takes the default
    // film-frame drawing.
    const QRectF box(10, top + 3, 11, 11);
    const QColor outline(0x9a, 0xa8, 0xc0);
    p.setPen(QPen(outline, 1));
    switch (row) {
    case 0: // pictures: a small landscape
        p.setBrush(QColor(0xa6, 0xd0, 0xff));
        p.drawRect(box);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7f, 0xd0, 0x8a));
        p.drawPolygon(QPolygonF({ box.bottomLeft(), QPointF(box.left() + 5, box.top() + 5), box.bottomRight() }));
        break;
    case 1: // texts: a page with lines
        p.setBrush(Qt::white);
        p.drawRect(box.adjusted(1, 0, -1, 0));
        for (int line = 0; line < 3; ++line)
            p.drawLine(QPointF(box.left() + 3, box.top() + 3 + 2.5 * line),
                QPointF(box.right() - 3, box.top() + 3 + 2.5 * line));
        break;
    case 2: // audio CD: a disc
        p.setBrush(QColor(0xd6, 0xde, 0xec));
        p.drawEllipse(box);
        p.setBrush(Qt::white);
        p.drawEllipse(box.center(), 1.8, 1.8);
        break;
    default: // multimedia: a film frame
        p.setBrush(QColor(0xb4, 0xbc, 0xcc));
        p.drawRect(box);
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawPolygon(QPolygonF({ QPointF(box.left() + 3.5, box.top() + 2.5),
            QPointF(box.left() + 3.5, box.bottom() - 2.5), QPointF(box.right() - 2.5, box.center().y()) }));
        break;
    }
}

QImage menu()
{
    // The menu is 97 × 129. The icon rows are 24 pixels apart at 8, 32, 56 and 80, and the
    // separator falls below them at 102.5.
    QImage image = canvas(97, 129);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, image.rect(), QColor(0xfb, 0xfc, 0xfe), QColor(0xee, 0xf3, 0xfa));
    const qreal tops[] = { 8, 32, 56, 80 };
    for (int row = 0; row < 4; ++row)
        menuIcon(p, row, tops[row]);
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(6, 102.5), QPointF(91, 102.5));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(Qt::NoBrush);
    // As in window(), the 96 × 128 rect drawn without antialiasing outlines the image's outer
    // edge.
    p.drawRect(QRect(0, 0, 96, 128));
    return image;
}

void tab(QPainter& p, const QRectF& rect, int kind)
{
    QLinearGradient face(rect.topLeft(), rect.bottomLeft());
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(0xd2, 0xde, 0xf0));
    p.setPen(QPen(kFrame, 1));
    p.setBrush(face);
    // The half-pixel inset keeps the 1-pixel outline inside the tab rect. Every symbol below is
    // placed relative to the rect's centre, and any kind above 2 takes the default film strip.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QPointF c = rect.center();
    p.setPen(QPen(kNavyDark, 1));
    switch (kind) {
    case 0: // disks: a drive
        p.setBrush(QColor(0xa8, 0xb4, 0xc8));
        p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 3.5, 11, 7), 1.5, 1.5);
        p.setBrush(QColor(0x2e, 0xd0, 0x5a));
        p.drawEllipse(QPointF(c.x() + 2.5, c.y() + 1), 1.2, 1.2);
        break;
    case 1: // pictures
        p.setBrush(QColor(0x8c, 0xc2, 0xff));
        p.drawRect(QRectF(c.x() - 5, c.y() - 4, 10, 8));
        p.setBrush(QColor(0x4c, 0xb0, 0x5a));
        p.drawPolygon(
            QPolygonF({ QPointF(c.x() - 5, c.y() + 4), QPointF(c.x() - 1, c.y() - 1), QPointF(c.x() + 5, c.y() + 4) }));
        break;
    case 2: // sounds: a note
        p.setBrush(kNavy);
        p.drawEllipse(QPointF(c.x() - 2, c.y() + 4), 2.5, 2);
        p.setPen(QPen(kNavy, 1.5));
        p.drawLine(QPointF(c.x() + 0.5, c.y() + 4), QPointF(c.x() + 0.5, c.y() - 6));
        p.drawLine(QPointF(c.x() + 0.5, c.y() - 6), QPointF(c.x() + 4, c.y() - 3.5));
        break;
    default: // video clips: a film strip
        p.setBrush(QColor(0x33, 0x33, 0x40));
        p.drawRect(QRectF(c.x() - 7, c.y() - 5, 14, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int hole = 0; hole < 4; ++hole) {
            p.drawRect(QRectF(c.x() - 6 + hole * 3.5, c.y() - 4, 1.6, 1.6));
            p.drawRect(QRectF(c.x() - 6 + hole * 3.5, c.y() + 2.4, 1.6, 1.6));
        }
        break;
    }
}

QImage browsePanel()
{
    QImage image = canvas(121, 369);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, image.rect(), QColor(0xe9, 0xef, 0xf8), QColor(0xd6, 0xe1, 0xf0));
    // The four tabs lie exactly under the four hot spots.
    const QRectF tabs[] = { { 8, 8, 17, 25 }, { 32, 8, 17, 25 }, { 56, 8, 17, 25 }, { 80, 8, 25, 25 } };
    for (int kind = 0; kind < 4; ++kind)
        tab(p, tabs[kind], kind);
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(4, 36.5), QPointF(117, 36.5));
    return image;
}

QImage modePanel()
{
    QImage image = canvas(489, 369);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, image.rect(), QColor(0xf6, 0xf8, 0xfc), QColor(0xe8, 0xee, 0xf7));
    // A faint orb in the far corner, away from any text.
    p.setOpacity(0.10);
    paintOrb(p, QPointF(430, 310), 70, false);
    return image;
}

bool saveBitmap(const QImage& image, const QDir& folder, const QString& name)
{
    // Every skin bitmap is converted to Format_RGB888, 24 bits per pixel, before BMP encoding.
    return saveImage(image.convertToFormat(QImage::Format_RGB888), folder.filePath(name), "BMP");
}

} // namespace

bool writeSkin(const QDir& folder)
{
    // Each toolbar entry yields two files, such as B1Up.bmp and B1Down.bmp.
    const std::pair<const char*, IconPainter> toolbar[] = {
        { "B1", iconModes },
        { "B2", iconFullScreen },
        { "B3", iconSettings },
        { "B4", iconHelp },
        { "B5", iconAbout },
        { "B6", iconExit },
    };
    // This writes 20 bitmaps: the window, 12 toolbar states, 4 window-button states, the menu and
    // the two panels. The `&& ok` order lets every write run after a failure.
    bool ok = saveBitmap(window(), folder, QStringLiteral("Window.bmp"));
    for (const auto& [name, icon] : toolbar) {
        ok = saveBitmap(toolbarButton(icon, false), folder, QStringLiteral("%1Up.bmp").arg(QLatin1String(name))) && ok;
        ok = saveBitmap(toolbarButton(icon, true), folder, QStringLiteral("%1Down.bmp").arg(QLatin1String(name))) && ok;
    }
    ok = saveBitmap(windowButton(false, false), folder, QStringLiteral("MinUp.bmp")) && ok;
    ok = saveBitmap(windowButton(false, true), folder, QStringLiteral("MinDown.bmp")) && ok;
    ok = saveBitmap(windowButton(true, false), folder, QStringLiteral("ClsUp.bmp")) && ok;
    ok = saveBitmap(windowButton(true, true), folder, QStringLiteral("ClsDown.bmp")) && ok;
    ok = saveBitmap(menu(), folder, QStringLiteral("Menu.bmp")) && ok;
    ok = saveBitmap(browsePanel(), folder, QStringLiteral("Bok.bmp")) && ok;
    ok = saveBitmap(modePanel(), folder, QStringLiteral("Hlavne.bmp")) && ok;
    return ok;
}
