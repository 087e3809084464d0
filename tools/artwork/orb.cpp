// SPDX-License-Identifier: MIT
// The orb, the icon and the busy indicator.
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "artwork.h"

// The optional halo reaches 1.45 × radius. Qt pads positions below the first stop, so the halo
// stays at alpha 120 up to 0.6 of its radius (0.87 × radius) and the body covers that part. The
// body has no outline because the pen is off.
void paintOrb(QPainter& painter, QPointF centre, qreal radius, bool glow)
{
    painter.setPen(Qt::NoPen);
    if (glow) {
        QRadialGradient halo(centre, radius * 1.45);
        halo.setColorAt(0.6, QColor(0x6f, 0xa4, 0xf0, 120));
        halo.setColorAt(1.0, QColor(0x6f, 0xa4, 0xf0, 0));
        painter.setBrush(halo);
        painter.drawEllipse(centre, radius * 1.45, radius * 1.45);
    }
    // The body's gradient centre is shifted up and to the left to place the highlight there. For
    // example, radius 10 at (50,50) gives a gradient centre of (46.5,46) and a gradient radius of
    // 12.5.
    QRadialGradient body(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.25);
    body.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
    body.setColorAt(0.25, QColor(0x8c, 0xc2, 0xff));
    body.setColorAt(0.7, QColor(0x1d, 0x4e, 0x9e));
    body.setColorAt(1.0, QColor(0x0b, 0x1f, 0x4a));
    painter.setBrush(body);
    painter.drawEllipse(centre, radius, radius);
}

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QPointF centre(s / 2, s / 2);
    paintOrb(painter, centre, s * 0.36, false);
    // One flat orbit with a golden moon, thick enough to survive 16 pixels.
    painter.setBrush(Qt::NoBrush);
    // The pen width is s / 20 but at least 1. At 16 pixels that is 0.8, raised to 1; at 48 it is
    // 2.4.
    painter.setPen(QPen(QColor(0xff, 0xc8, 0x4a), std::max(1.0, s / 20)));
    painter.drawEllipse(centre, s * 0.47, s * 0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xc8, 0x4a));
    // At size 16 the moon sits at (13.1, 9.6) with radius 1.12, on the right side of the orbit.
    painter.drawEllipse(QPointF(s * 0.82, s * 0.6), s * 0.07, s * 0.07);
    return image;
}

namespace {

// The outline runs along the top edge, down to a 3-pixel waist at the centre, along the bottom
// edge and back. The sand triangle rises from just above the bottom edge to 3 pixels below the
// waist.
void paintHourglass(QPainter& painter, QRectF box)
{
    QPainterPath glass;
    glass.moveTo(box.topLeft());
    glass.lineTo(box.topRight());
    glass.lineTo(box.center() + QPointF(1.5, 0));
    glass.lineTo(box.bottomRight());
    glass.lineTo(box.bottomLeft());
    glass.lineTo(box.center() - QPointF(1.5, 0));
    glass.closeSubpath();
    painter.setPen(QPen(QColor(0x3a, 0x24, 0x00), 1.2));
    painter.setBrush(QColor(0xff, 0xe9, 0xb0));
    painter.drawPath(glass);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0x7a, 0x00));
    painter.drawPolygon(QPolygonF({ QPointF(box.left() + 3, box.bottom() - 0.5),
        QPointF(box.right() - 3, box.bottom() - 0.5), QPointF(box.center().x(), box.center().y() + 3) }));
}

} // namespace

QImage drawIndicator(bool busy)
{
    QImage image(42, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor(0x10, 0x24, 0x4c));
    const QColor light = busy ? QColor(0xff, 0xa0, 0x1a) : QColor(0x35, 0xd0, 0x5a);
    // The gradient centre (12,13) is offset up and to the left of the lamp's centre (14,15), so
    // the white highlight sits near its top-left. The rim darkens through light.darker(220).
    QRadialGradient lamp(QPointF(12, 13), 10);
    lamp.setColorAt(0.0, Qt::white);
    lamp.setColorAt(0.35, light);
    lamp.setColorAt(1.0, light.darker(220));
    painter.setPen(QPen(QColor(0x05, 0x10, 0x24), 1));
    painter.setBrush(lamp);
    painter.drawEllipse(QPointF(14, 15), 9, 9);
    if (busy) {
        // The box spans x 28–37 and y 6–24, to the right of the lamp, which ends at x 23.
        paintHourglass(painter, QRectF(28, 6, 9, 18));
    } else {
        // A tick: ready for the next command.
        painter.setPen(QPen(light, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In the idle state, the tick is drawn in the lamp's own colour in the same space the
        // hourglass uses when busy.
        painter.drawPolyline(QPolygonF({ QPointF(27, 15), QPointF(31, 20), QPointF(37, 9) }));
    }
    painter.end();
    // Returned as RGB888, like the banner, for the BMP files main writes.
    return image.convertToFormat(QImage::Format_RGB888);
}
