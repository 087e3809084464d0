// SPDX-License-Identifier: MIT
#include "pictures/readers/embedded.h"

#include <cstring>

#include "pictures/jpegreader.h"
#include "pictures/pngreader.h"
#include "pictures/readers/bytes.h"
#include "pictures/readers/keptrows.h"

namespace forms::readers {

// Hands an in-memory JPEG or PNG stream to its reader with the limits' region and budget and an
// empty expected size, so the stream's own header sets the size; any other format name is
// Malformed.
Result decodeStream(QByteArrayView stream, const char* format, const Limits& limits)
{
    const ByteSource source = bytesOf(stream);
    if (std::strcmp(format, "jpeg") == 0)
        return readJpeg(source,
            JpegRequest { {}, QImageIOHandler::TransformationNone, limits.region, limits.budget, false, {} },
            plainPixels);
    if (std::strcmp(format, "png") == 0)
        return readPng(source, PngRequest { {}, limits.region, limits.budget }, plainPixels);
    return { Outcome::Malformed, {} };
}

Result decodeImageDescription(QByteArrayView description, QByteArrayView data, const Limits& limits)
{
    // Size, codec, 24 bytes of codec details, width, height, ..., depth at 82.
    if (description.size() < 86)
        return { Outcome::Malformed, {} };
    const auto* d = reinterpret_cast<const uchar*>(description.data());
    const char* codec = description.data() + 4;
    const uint32_t width = be16At(d + 32);
    const uint32_t height = be16At(d + 34);
    const uint32_t depth = be16At(d + 82);
    if (width == 0 || height == 0)
        return { Outcome::Malformed, {} };
    // Only jpeg and png streams and raw 24- or 32-bit samples are decoded; every other codec or
    // raw depth is Malformed.
    if (std::memcmp(codec, "jpeg", 4) == 0)
        return decodeStream(data, "jpeg", limits);
    if (std::memcmp(codec, "png ", 4) == 0)
        return decodeStream(data, "png", limits);
    if (std::memcmp(codec, "raw ", 4) != 0 || (depth != 24 && depth != 32))
        return { Outcome::Malformed, {} };
    // Raw pixels: rows of RGB or ARGB samples, padded to an even length unless the data is exactly unpadded.
    const qint64 pixelBytes = depth / 8;
    const qint64 tight = width * pixelBytes;
    // Rows are tightly packed only when the data is exactly that long; otherwise each row is
    // rounded up to an even length, e.g. width 3 at depth 24 gives 9 tight bytes and 10-byte rows.
    const qint64 rowBytes = data.size() == tight * height ? tight : (tight + 1) & ~qint64(1);
    // The last row needs no padding: with height 2 and 10-byte rows, 10 + 9 = 19 bytes suffice.
    if (data.size() < rowBytes * (height - 1) + width * pixelBytes)
        return { Outcome::Malformed, {} };
    const QSize whole { int(width), int(height) };
    const QRect keep = keptRect(whole, limits);
    // The budget is checked on the kept region before any pixels are allocated.
    if (KeptRows::bytesFor(whole, keep) > limits.budget)
        return { Outcome::TooLarge, {} };
    KeptRows rows(whole, keep, depth == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rows.isNull())
        return { Outcome::TooLarge, {} };
    // Only the kept rows are converted: the data of the others was checked to be there.
    const auto* p = reinterpret_cast<const uchar*>(data.data());
    for (int y = 0; y < keep.height(); ++y) {
        const uchar* row = p + qint64(y) * rowBytes;
        QRgb* out = rows.row(y);
        for (int x = 0; x < keep.width(); ++x) {
            const uchar* px = row + qint64(x) * pixelBytes;
            // A 32-bit sample stores alpha first, then red, green and blue; a 24-bit one is red,
            // green, blue.
            out[x] = depth == 32 ? qRgba(px[1], px[2], px[3], px[0]) : qRgb(px[0], px[1], px[2]);
        }
    }
    // The result carries the whole picture's size beside the kept pixels.
    return { Outcome::Decoded, rows.take(), whole };
}

} // namespace forms::readers
