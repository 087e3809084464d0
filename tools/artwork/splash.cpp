// SPDX-License-Identifier: MIT
// The splash artwork: a 300 x 300 picture with the product's orb and name.
#include "artwork.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// The sky fills rows 0..207 and the band fills rows 208..299. Together they cover the whole
// 300-pixel square.
constexpr int kSize = 300;
constexpr int kBandTop = 208;

void drawSky(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, kBandTop);
    sky.setColorAt(0.0, QColor(0xf7, 0xfa, 0xff));
    sky.setColorAt(1.0, QColor(0xd6, 0xe4, 0xf7));
    painter.fillRect(0, 0, kSize, kBandTop, sky);
}

void drawOrbits(QPainter& painter, QPointF centre)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x8f, 0xb3, 0xe8), 1.5));
    // The flat orbit has radii 96 and 30. The second orbit is drawn in a frame turned by −28°
    // about the centre, and save and restore undo that turn.
    painter.drawEllipse(centre, 96, 30);
    painter.setPen(QPen(QColor(0xb5, 0xcd, 0xf0), 1.0));
    painter.save();
    painter.translate(centre);
    painter.rotate(-28);
    painter.drawEllipse(QPointF(0, 0), 100, 24);
    painter.restore();
}

void drawFrontOrbit(QPainter& painter, QPointF centre)
{
    // The lower half of the flat orbit passes in front of the orb.
    QPainterPath front;
    // QPainterPath arcs take whole degrees, counter-clockwise from the right. Starting at 180° and
    // sweeping 180° passes through 270°, the lower half on screen.
    front.arcMoveTo(QRectF(centre.x() - 96, centre.y() - 30, 192, 60), 180);
    front.arcTo(QRectF(centre.x() - 96, centre.y() - 30, 192, 60), 180, 180);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xe8, 0xf1, 0xff), 2.0));
    painter.drawPath(front);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xc8, 0x4a));
    // The dot lies on that lower half: at x offset 62, the ellipse's y is 30 × √(1 − (62/96)²) ≈
    // 23.
    painter.drawEllipse(QPointF(centre.x() + 62, centre.y() + 23), 5, 5);
}

void drawBand(QPainter& painter)
{
    QLinearGradient band(0, kBandTop, 0, kSize);
    band.setColorAt(0.0, QColor(0x16, 0x36, 0x72));
    band.setColorAt(1.0, QColor(0x0a, 0x1a, 0x3d));
    painter.fillRect(0, kBandTop, kSize, kSize - kBandTop, band);
    // A two-pixel gold line runs along the top of the band.
    painter.fillRect(0, kBandTop, kSize, 2, QColor(0xff, 0xc8, 0x4a));

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(13);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    painter.setFont(small);
    painter.setPen(QColor(0x9d, 0xbf, 0xf2));
    painter.drawText(QRect(20, kBandTop + 12, 260, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PELKAR"));

    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(40);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRect(18, kBandTop + 30, 220, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orbalux"));

    QFont version(QStringLiteral("DejaVu Sans"));
    version.setPixelSize(22);
    version.setBold(true);
    painter.setFont(version);
    painter.setPen(QColor(0xff, 0xc8, 0x4a));
    painter.drawText(QRect(200, kBandTop + 30, 82, 48), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("3.0"));
}

} // namespace

QImage drawSplash()
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(112, 104);
    drawSky(painter);
    drawOrbits(painter, centre);
    // The order matters. The back orbits go first, then the orb covers their middle, then the
    // front arc and its dot cover the orb, and the band comes last.
    paintOrb(painter, centre, 58, true);
    drawFrontOrbit(painter, centre);
    drawBand(painter);
    painter.end();
    // The result is returned as 24-bit RGB888.
    return image.convertToFormat(QImage::Format_RGB888);
}
