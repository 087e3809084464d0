// SPDX-License-Identifier: MIT
// TGA (as the Truevision TGA 2.0 format describes it): colour-mapped, true colour and
// greyscale pictures, raw or run-length encoded, 8/15/16/24/32 bits, every
// origin. The 2.0 footer's extension area, when present, says whether the
// alpha bits hold real transparency.
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr qsizetype kHeaderBytes = 18;
constexpr qsizetype kFooterBytes = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

struct Header {
    uint32_t idLength = 0;
    uint32_t colourMapType = 0;
    uint32_t imageType = 0;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapEntryBits = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelBits = 0;
    uint32_t descriptor = 0;

    bool runLength() const { return imageType >= 9; }
    uint32_t kind() const { return imageType & 7; } // 1 colour-mapped, 2 true colour, 3 greyscale
    uint32_t alphaBits() const { return descriptor & 0x0f; }
    bool rightToLeft() const { return descriptor & 0x10; }
    bool topToBottom() const { return descriptor & 0x20; }
    uint32_t pixelBytes() const { return (pixelBits + 7) / 8; }
    uint32_t mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
};

Header parseHeader(const uchar* p)
{
    Header h;
    h.idLength = p[0];
    h.colourMapType = p[1];
    h.imageType = p[2];
    h.mapFirst = le16At(p + 3);
    h.mapLength = le16At(p + 5);
    h.mapEntryBits = p[7];
    h.width = le16At(p + 12);
    h.height = le16At(p + 14);
    h.pixelBits = p[16];
    h.descriptor = p[17];
    return h;
}

bool validMapEntryBits(uint32_t bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

/** What the format allows; anything else is not a TGA to us. */
bool plausible(const Header& h)
{
    if (h.colourMapType > 1 || (h.descriptor & 0xc0) != 0)
        return false;
    if (h.width == 0 || h.height == 0)
        return false;
    if (h.colourMapType == 1 && (!validMapEntryBits(h.mapEntryBits) || h.mapLength == 0))
        return false;
    switch (h.imageType) {
    case 1:
    case 9:
        return h.colourMapType == 1 && (h.pixelBits == 8 || h.pixelBits == 16);
    case 2:
    case 10:
        return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
    case 3:
    case 11:
        return h.pixelBits == 8 || h.pixelBits == 16;
    default:
        return false;
    }
}

bool hasFooter(QByteArrayView data)
{
    if (data.size() < kHeaderBytes + kFooterBytes)
        return false;
    return std::memcmp(data.data() + data.size() - 18, kSignature, 18) == 0;
}

inline QRgb fromFifteen(uint32_t v, bool useAlpha)
{
    const uint32_t r = (v >> 10) & 31;
    const uint32_t g = (v >> 5) & 31;
    const uint32_t b = v & 31;
    const uint32_t a = useAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
    return qRgba(int((r << 3) | (r >> 2)), int((g << 3) | (g >> 2)), int((b << 3) | (b >> 2)), int(a));
}

/** One stored pixel or map entry of `bytes` bytes to a colour. */
inline QRgb colourOf(const uchar* p, uint32_t bytes, bool useAlpha, uint32_t alphaMask = 0xff, uint32_t alphaShift = 0)
{
    switch (bytes) {
    case 2:
        return fromFifteen(le16At(p), useAlpha);
    case 3:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], useAlpha ? int((p[3] & alphaMask) << alphaShift) : 255);
    }
}

} // namespace

bool isTga(QByteArrayView head, qint64 fileSize)
{
    if (head.size() < kHeaderBytes)
        return false;
    const Header h = parseHeader(reinterpret_cast<const uchar*>(head.data()));
    if (!plausible(h))
        return false;
    // Without a signature of its own, a TGA must at least hold its header,
    // identification and colour map, and one byte of pixels.
    const qint64 map = h.colourMapType ? qint64(h.mapLength) * h.mapEntryBytes() : 0;
    // A raw one that is cut short is still ours, to be refused as truncated.
    return fileSize > kHeaderBytes + h.idLength + map;
}

Result readTga(QByteArrayView data, qint64 budget)
{
    if (!isTga(data, data.size()))
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const Header h = parseHeader(bytes);
    if (decodedBytes(h.width, h.height) > budget)
        return { Outcome::TooLarge, {} };

    // The 2.0 extension area's attributes type says what the alpha bits mean.
    int attributes = -1;
    if (hasFooter(data)) {
        const uint32_t extension = le32At(bytes + data.size() - kFooterBytes);
        if (extension != 0 && qint64(extension) + 495 <= data.size() - kFooterBytes && le16At(bytes + extension) >= 495)
            attributes = bytes[extension + 494];
    }
    // A 32-bit pixel's alpha comes from the attribute bits the descriptor
    // declares, and always from 32-bit colour-map entries. The extension
    // area's attributes type is not trusted to switch that alpha off (writers
    // leave it 0 with real alpha in the file), only to mark it premultiplied.
    // The attribute bit of a 16-bit pixel is transparency only where the
    // extension area says the file has alpha: writers use it for other things.
    const bool sixteenBitAlpha = h.alphaBits() == 1 && (attributes == 3 || attributes == 4);
    bool useAlpha = false;
    if (h.kind() == 3)
        useAlpha = h.pixelBits == 16;
    else if (h.kind() == 2)
        useAlpha = (h.pixelBits == 32 && h.alphaBits() > 0) || (h.pixelBits == 16 && sixteenBitAlpha);
    else
        useAlpha = h.mapEntryBits == 32 || (h.mapEntryBits == 16 && sixteenBitAlpha);
    const bool premultiplied = useAlpha && attributes == 4;
    // Fewer than 8 attribute bits in a 32-bit pixel: the low bits, scaled up by shifting.
    const uint32_t alphaBits = h.alphaBits();
    const uint32_t alphaMask = (h.kind() == 2 && alphaBits > 0 && alphaBits < 8) ? (1u << alphaBits) - 1 : 0xff;
    const uint32_t alphaShift = alphaMask == 0xff ? 0 : 8 - alphaBits;

    Cursor cursor(data, kHeaderBytes);
    if (!cursor.skip(h.idLength))
        return { Outcome::Malformed, {} };

    QList<QRgb> map;
    if (h.colourMapType == 1) {
        const uint32_t entryBytes = h.mapEntryBytes();
        QByteArrayView entries;
        if (!cursor.take(qint64(h.mapLength) * entryBytes, entries))
            return { Outcome::Malformed, {} };
        if (h.kind() == 1) {
            map.resize(h.mapLength);
            const auto* p = reinterpret_cast<const uchar*>(entries.data());
            for (uint32_t i = 0; i < h.mapLength; ++i)
                map[i] = colourOf(p + i * entryBytes, entryBytes, useAlpha);
        }
    }

    // The pixels cannot be fewer bytes than this: a short file fails before the picture is allocated.
    const qint64 pixelCount = qint64(h.width) * h.height;
    const qint64 leastPixelBytes
        = h.runLength() ? (pixelCount + 127) / 128 * (1 + h.pixelBytes()) : pixelCount * h.pixelBytes();
    if (!cursor.has(leastPixelBytes))
        return { Outcome::Malformed, {} };

    const QImage::Format format = !useAlpha ? QImage::Format_RGB32
        : premultiplied                     ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_ARGB32;
    QImage image(int(h.width), int(h.height), format);
    if (image.isNull())
        return { Outcome::TooLarge, {} };

    const uint32_t pixelBytes = h.pixelBytes();
    const int width = int(h.width);
    const int height = int(h.height);
    bool badIndex = false;
    auto convert = [&](const uchar* p) -> QRgb {
        switch (h.kind()) {
        case 1: {
            const uint32_t index = pixelBytes == 1 ? p[0] : le16At(p);
            if (index < h.mapFirst || index - h.mapFirst >= uint32_t(map.size())) {
                badIndex = true;
                return 0;
            }
            return map[index - h.mapFirst];
        }
        case 2:
            return colourOf(p, pixelBytes, useAlpha, alphaMask, alphaShift);
        default:
            return qRgba(p[0], p[0], p[0], pixelBytes == 2 ? p[1] : 255);
        }
    };

    // Pixels come row by row from the stored first row; a run may go on into the next row.
    int row = 0;
    int column = 0;
    QRgb* line = nullptr;
    auto startRow = [&] {
        const int y = h.topToBottom() ? row : height - 1 - row;
        line = reinterpret_cast<QRgb*>(image.scanLine(y));
    };
    startRow();
    auto put = [&](QRgb colour) {
        line[h.rightToLeft() ? width - 1 - column : column] = colour;
        if (++column == width) {
            column = 0;
            if (++row < height)
                startRow();
        }
    };

    const qint64 total = qint64(width) * height;
    if (!h.runLength()) {
        QByteArrayView pixels;
        if (!cursor.take(total * pixelBytes, pixels))
            return { Outcome::Malformed, {} };
        const auto* p = reinterpret_cast<const uchar*>(pixels.data());
        for (qint64 i = 0; i < total; ++i, p += pixelBytes)
            put(convert(p));
    } else {
        qint64 done = 0;
        while (done < total) {
            uint32_t packet = 0;
            if (!cursor.u8(packet))
                return { Outcome::Malformed, {} };
            const qint64 count = std::min<qint64>((packet & 0x7f) + 1, total - done);
            if (packet & 0x80) {
                if (!cursor.has(pixelBytes))
                    return { Outcome::Malformed, {} };
                const QRgb colour = convert(cursor.here());
                cursor.skip(pixelBytes);
                for (qint64 i = 0; i < count; ++i)
                    put(colour);
            } else {
                if (!cursor.has(qint64((packet & 0x7f) + 1) * pixelBytes))
                    return { Outcome::Malformed, {} };
                for (qint64 i = 0; i < count; ++i) {
                    put(convert(cursor.here()));
                    cursor.skip(pixelBytes);
                }
                cursor.skip(qint64((packet & 0x7f) + 1 - count) * pixelBytes);
            }
            done += count;
        }
    }
    if (badIndex)
        return { Outcome::Malformed, {} };
    // Alpha declared but zero everywhere: a writer that filled the byte with nothing. Shown opaque.
    if (useAlpha && !premultiplied) {
        bool anyAlpha = false;
        for (int y = 0; y < height && !anyAlpha; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                anyAlpha |= qAlpha(p[x]) != 0;
        }
        if (!anyAlpha)
            image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return { Outcome::Decoded, std::move(image) };
}

} // namespace forms::readers
