// SPDX-License-Identifier: MIT
#include "pictures/readers/embedded.h"

#include <cstring>

#include <QBuffer>
#include <QImageReader>

#include "pictures/readers/bytes.h"
#include "pictures/streamchecks.h"

namespace forms::readers {

// Copies the stream into a buffer of its own and decodes it with Qt's reader of that one format,
// refusing it as too large from the header's size before any pixel is decoded; the result is
// always ARGB32 when the picture has alpha, else RGB32.
Result decodeWithQt(QByteArrayView stream, const char* format, qint64 budget)
{
    QByteArray copy = stream.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false); // this one format only, whatever the content says
    reader.setDecideFormatFromContent(false);
    // A PNG whose chunk claims more bytes than the stream holds is refused here, before Qt's
    // reader sees it.
    if (std::strcmp(format, "png") == 0 && pngChunkRunsPastEnd(buffer))
        return { Outcome::Malformed, {} };
    const QSize size = reader.size();
    if (!size.isValid())
        return { Outcome::Malformed, {} };
    if (decodedBytes(size.width(), size.height()) > budget)
        return { Outcome::TooLarge, {} };
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded,
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32) };
}

// Reads the width, height, codec and depth from the description, hands JPEG and PNG data to Qt's
// readers and decodes raw 24- or 32-bit pixels itself.
Result decodeImageDescription(QByteArrayView description, QByteArrayView data, qint64 budget)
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
    if (decodedBytes(width, height) > budget)
        return { Outcome::TooLarge, {} };
    if (std::memcmp(codec, "jpeg", 4) == 0)
        return decodeWithQt(data, "jpeg", budget);
    if (std::memcmp(codec, "png ", 4) == 0)
        return decodeWithQt(data, "png", budget);
    if (std::memcmp(codec, "raw ", 4) != 0 || (depth != 24 && depth != 32))
        return { Outcome::Malformed, {} };
    // Raw pixels: rows of RGB or ARGB samples, padded to an even length unless the data is exactly unpadded.
    const qint64 pixelBytes = depth / 8;
    const qint64 tight = width * pixelBytes;
    // Example: width 3 at depth 24 gives tight rows of 9 bytes; unless the data is exactly 9 ×
    // height bytes, each row is taken as 10.
    const qint64 rowBytes = data.size() == tight * height ? tight : (tight + 1) & ~qint64(1);
    // The last row needs only its pixels, not its padding: width 3, height 2, depth 24 needs 10 +
    // 9 = 19 bytes.
    if (data.size() < rowBytes * (height - 1) + width * pixelBytes)
        return { Outcome::Malformed, {} };
    QImage image(int(width), int(height), depth == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    const auto* p = reinterpret_cast<const uchar*>(data.data());
    for (uint32_t y = 0; y < height; ++y) {
        const uchar* row = p + y * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            const uchar* px = row + x * pixelBytes;
            // 32-bit samples are read as alpha, red, green, blue; 24-bit as red, green, blue.
            out[x] = depth == 32 ? qRgba(px[1], px[2], px[3], px[0]) : qRgb(px[0], px[1], px[2]);
        }
    }
    return { Outcome::Decoded, std::move(image) };
}

} // namespace forms::readers
