// SPDX-License-Identifier: MIT
// Picture bombs made on the spot, one for each reader and container: small
// files that declare huge pictures. The bomb test and the bomb benchmark
// share them; none is ever checked in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace forms::bombs {

/** A white 1-bit grey PNG of side × side, its rows all there, deflated: a few hundred kilobytes. */
QByteArray whitePng(quint32 side, bool interlaced);

/** An icon or cursor file whose one picture is png. */
QByteArray iconOf(const QByteArray& png, bool cursor = false);
/**
 * A 16-bit icon library (a resource file of MZ stub and NE header) of icon
 * groups: groups lists, per group, the indices into icons (each an icon
 * file of one picture).
 */
QByteArray iconLibraryOf(const QList<QByteArray>& icons, const QList<QList<int>>& groups);
/** A 16-bit icon library whose one group holds the one picture of the icon file icon. */
QByteArray iconLibraryOf(const QByteArray& icon);

/** A JPEG of a flat grey picture written by libjpeg: components 1, 3 or 4 (CMYK), coded as asked. */
QByteArray jpegOf(int width, int height, int components, bool arithmetic, bool progressive);
/** jpeg with the size in its frame header replaced: the data stays that of the small picture. */
QByteArray declaring(QByteArray jpeg, quint16 width, quint16 height);

QByteArray qtifOf(const char* codec, int width, int height, const QByteArray& data);
/** A picture of a small frame whose QuickTime opcode carries a picture of codec, unscaled, at the top left. */
QByteArray pictWithQuickTime(const char* codec, int width, int height, const QByteArray& data);
/** A picture of frame side × side with one 1 × 1 white BitsRect in it. */
QByteArray pictOfOneBit(quint32 side);

/** A picture of frame side × side filled by one 1-bit PackBits bitmap, its rows all there. */
QByteArray pictOfPackedBits(quint32 side);

/** A grey PSD of side × side whose composite is stored with PackBits, its rows all there. */
QByteArray psdOfPackedGrey(quint32 side);

/** A 1 × 1 RGB PSD without a composite whose one layer, side × side of raw data it does not hold, lies outside. */
QByteArray psdWithLayerOutside(quint32 side);

/** A little-endian TIFF of one strip of data, uncompressed unless compression says otherwise. */
QByteArray tiffOf(quint32 width, quint32 height, quint16 bits, quint16 samples, quint16 format, const QByteArray& data,
    quint16 compression = 1, quint16 photometric = 1);

/** A 1-bit TIFF of side × side in one Deflate strip, its rows all there. */
QByteArray deflatedTiffOf(quint32 side);

/** A run-length grey TGA of width × height, black, its runs all there. */
QByteArray tgaOf(quint16 width, quint16 height);
/** A run-length 1-bit PCX of width × height, white, its runs all there. */
QByteArray pcxOf(quint16 width, quint16 height);

struct Bomb {
    const char* name;
    const char* file;
    QByteArray bytes;
    int error; ///< 0 when shown
};

/**
 * One bomb for each door, every file under 1 MB. pngSide is the side of the
 * PNG bombs whose rows are all there (the PNG inside the containers too):
 * 38000 is the real bomb, a smaller one decodes faster.
 */
QList<Bomb> pictureBombs(quint32 pngSide);

} // namespace forms::bombs
