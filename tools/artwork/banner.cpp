// SPDX-License-Identifier: MIT
// The install finisher's banner: a dark-blue band with a computer and an
// arrow pointing into it, and no text, so that one picture serves every language.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "artwork.h"

namespace {

// 163 x 312 is the picture size the design test expects for Form1's Picture.
constexpr int kWidth = 163;
constexpr int kHeight = 312;
const QColor kGold(0xff, 0xc8, 0x4a);

void drawBackground(QPainter& painter)
{
    // The gradient runs from (0,0) to (65.2, 312), since 163 × 0.4 = 65.2. The colour therefore
    // darkens mostly downward with a slight slant to the right.
    QLinearGradient band(0, 0, kWidth * 0.4, kHeight);
    band.setColorAt(0.0, QColor(0x1d, 0x3f, 0x86));
    band.setColorAt(0.55, QColor(0x10, 0x26, 0x5a));
    band.setColorAt(1.0, QColor(0x06, 0x12, 0x33));
    painter.fillRect(0, 0, kWidth, kHeight, band);
    // Faint rings behind the emblem, echoing the product's orbits.
    painter.setBrush(Qt::NoBrush);
    // Four rings around (82,150) with radii 48, 68, 88 and 108 and alpha 46, 37, 28 and 19, so
    // they fade as they grow.
    for (int ring = 0; ring < 4; ++ring) {
        painter.setPen(QPen(QColor(0x6f, 0xa4, 0xf0, 46 - ring * 9), 1.2));
        painter.drawEllipse(QPointF(82, 150), 48.0 + ring * 20, 48.0 + ring * 20);
    }
    // A 2-pixel dark edge over columns 161 and 162.
    painter.fillRect(kWidth - 2, 0, 2, kHeight, QColor(0x04, 0x0b, 0x20));
}

void drawComputer(QPainter& painter)
{
    // An 88 x 64 screen at (38,118). Its bezel is drawn 7 pixels larger on each side, from x 31 to
    // 133.
    const QRectF screen(38, 118, 88, 64);
    painter.setPen(QPen(QColor(0x04, 0x0b, 0x20), 1.5));
    painter.setBrush(QColor(0xd9, 0xe3, 0xf2));
    painter.drawRoundedRect(screen.adjusted(-7, -7, 7, 7), 5, 5);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0.0, QColor(0x8c, 0xc2, 0xff));
    glass.setColorAt(1.0, QColor(0x1d, 0x4e, 0x9e));
    painter.setBrush(glass);
    painter.drawRect(screen);
    // Stand and keyboard.
    painter.setBrush(QColor(0xb8, 0xc6, 0xdc));
    painter.drawPolygon(QPolygonF({ QPointF(72, 189), QPointF(92, 189), QPointF(98, 204), QPointF(66, 204) }));
    painter.drawRoundedRect(QRectF(30, 210, 104, 14), 3, 3);
    painter.setPen(QPen(QColor(0x7a, 0x8b, 0xa6), 1));
    // Nine 6-pixel key strokes spaced 11 pixels apart, from x 38–44 to x 126–132.
    for (int key = 0; key < 9; ++key)
        painter.drawLine(QPointF(38 + key * 11, 214), QPointF(44 + key * 11, 214));
}

void drawArrow(QPainter& painter)
{
    // A golden arrow coming down from above into the screen: something is being installed.
    QPainterPath arrow;
    // A 16-wide shaft from y 52 to 124 and a 48-wide head. The tip at (82,158) lies inside the
    // screen and on the glow's centre column.
    arrow.moveTo(74, 52);
    arrow.lineTo(90, 52);
    arrow.lineTo(90, 124);
    arrow.lineTo(106, 124);
    arrow.lineTo(82, 158);
    arrow.lineTo(58, 124);
    arrow.lineTo(74, 124);
    arrow.closeSubpath();
    QLinearGradient fill(0, 52, 0, 158);
    fill.setColorAt(0.0, QColor(0xff, 0xe9, 0xb0));
    fill.setColorAt(1.0, kGold);
    painter.setPen(QPen(QColor(0x5a, 0x38, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(arrow);
}

void drawGlow(QPainter& painter)
{
    // The glow is centred where the rings are and fades from alpha 140 to transparent over 30
    // pixels.
    QRadialGradient glow(QPointF(82, 150), 30);
    glow.setColorAt(0.0, QColor(0xff, 0xff, 0xff, 140));
    glow.setColorAt(1.0, QColor(0xff, 0xff, 0xff, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(82, 150), 30, 30);
}

} // namespace

// Each step paints over the previous one, so the arrow ends on top of the glow and the computer.
QImage drawBanner()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    drawComputer(painter);
    drawGlow(painter);
    drawArrow(painter);
    // The painter must be ended before the image is converted, so that all painting has reached
    // it.
    painter.end();
    // The picture is painted as 32-bit and returned as 24-bit RGB888.
    return image.convertToFormat(QImage::Format_RGB888);
}
