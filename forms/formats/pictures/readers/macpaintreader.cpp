// SPDX-License-Identifier: MIT
// MacPaint: a 576 x 720 black-and-white picture, 512 bytes of header (a
// version number and 38 fill patterns), then 720 rows of 72 bytes, each
// packed with PackBits; 1 is black. A MacBinary header of 128 bytes may come
// first. The format has no signature, so the reader takes a file only when
// all 720 rows unpack: anything else is left to the other readers.
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/keptrows.h"
#include "pictures/readers/packbits.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr int kWidth = 576;
constexpr int kHeight = 720;
constexpr qsizetype kRowBytes = kWidth / 8;
constexpr qsizetype kHeaderBytes = 512;
constexpr qsizetype kMacBinaryBytes = 128;

/** Where the MacPaint data starts: after a MacBinary header of a "PNTG" file, or at 0. */
qsizetype paintStart(QByteArrayView head)
{
    if (head.size() >= kMacBinaryBytes && head[0] == 0 && head[1] >= 1 && head[1] <= 63
        && std::memcmp(head.data() + 65, "PNTG", 4) == 0)
        return kMacBinaryBytes;
    return 0;
}

bool versionFits(QByteArrayView data, qsizetype start)
{
    if (data.size() < start + kHeaderBytes + 2 * qsizetype(kHeight))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.data()) + start;
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && (p[3] == 0 || p[3] == 2 || p[3] == 3);
}

} // namespace

bool isMacPaint(QByteArrayView head, qint64 fileSize)
{
    const qsizetype start = paintStart(head);
    if (head.size() < start + 4)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.data()) + start;
    return fileSize >= start + kHeaderBytes + 2 * qsizetype(kHeight) && p[0] == 0 && p[1] == 0 && p[2] == 0
        && (p[3] == 0 || p[3] == 2 || p[3] == 3);
}

Result readMacPaint(QByteArrayView data, const Limits& limits)
{
    const qsizetype start = paintStart(data);
    if (!versionFits(data, start))
        return {};
    const QRect keep = keptRect(QSize(kWidth, kHeight), limits);
    if (decodedBytes(keep.width(), keep.height()) + kRowBytes * kHeight > limits.budget)
        return { Outcome::TooLarge, {} };
    QImage image(keep.size(), QImage::Format_Mono);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    const auto* in = reinterpret_cast<const uchar*>(data.data()) + start + kHeaderBytes;
    const qint64 inBytes = data.size() - start - kHeaderBytes;
    // Writers pack row by row, but some let a run go on into the next row: unpack the whole stream.
    QByteArray bits(kRowBytes * kHeight, Qt::Uninitialized);
    if (!unpackBits(in, inBytes, reinterpret_cast<uchar*>(bits.data()), bits.size()))
        return {}; // not MacPaint after all, or cut short: the other readers decide
    // The kept region starts at the first pixel of the first row: it takes the start of the kept rows.
    for (int y = 0; y < keep.height(); ++y)
        std::memcpy(image.scanLine(y), bits.constData() + y * kRowBytes, size_t(image.bytesPerLine()));
    return { Outcome::Decoded, image.convertToFormat(QImage::Format_RGB32), QSize(kWidth, kHeight) };
}

} // namespace forms::readers
