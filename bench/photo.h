// SPDX-License-Identifier: MIT
// Photo-like sample pictures for the benchmarks.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace bench {

/** Sensor-like noise, -4 to 4, from a running xorshift state. */
inline int noise(quint32& seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return int(seed % 9) - 4;
}

/** The smooth colour field under the photo at (x, y) of a width × height picture, without noise. */
inline QRgb field(qint64 x, qint64 y, qint64 width, qint64 height)
{
    return qRgb(int(40 + x * 170 / width), int(60 + y * 150 / height), int(200 - (x + y) * 150 / (width + height)));
}

/** One row of the colour field with noise, as 8-bit RGB triples (a PPM row). */
inline void fieldRow(qint64 y, qint64 width, qint64 height, quint32& seed, unsigned char* rgb)
{
    for (qint64 x = 0; x < width; ++x) {
        const QRgb colour = field(x, y, width, height);
        const int n = noise(seed);
        rgb[3 * x] = uchar(qRed(colour) + n);
        rgb[3 * x + 1] = uchar(qGreen(colour) + n);
        rgb[3 * x + 2] = uchar(qBlue(colour) + n);
    }
}

/**
 * A photo-like picture: smooth colour fields, soft shapes and sensor-like
 * noise, so that encoders work as hard as on a real photo.
 */
inline QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 0x9e3779b9;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb colour = field(x, y, width, height);
            const int n = noise(seed);
            row[x] = qRgb(qRed(colour) + n, qGreen(colour) + n, qBlue(colour) + n);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        const QPointF centre((i * 977) % width, (i * 613) % height);
        const qreal radius = 150 + (i * 37) % 500;
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, QColor::fromHsv((i * 53) % 360, 160, 230, 200));
        gradient.setColorAt(1, QColor::fromHsv((i * 53) % 360, 120, 90, 0));
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    return image;
}

} // namespace bench
