// SPDX-License-Identifier: MIT
// Bitmaps as Microsoft's and IBM's descriptions of the format allow them,
// for the kinds Qt's readers refuse: the 52- and 56-byte info headers, bit
// fields of any place and width (alpha included), 2-bit palettes, the OS/2
// 2.x headers of 16 to 64 bytes, and icon pictures with any depth or mask.
// Only uncompressed and bit-field pixels: Qt reads the run-length kinds, and
// OS/2's Huffman and 24-bit runs are left out.
#include "pictures/readers/dib.h"

#include <bit>

#include "pictures/readers/bytes.h"

namespace forms::readers {

namespace {

enum Compression : uint32_t {
    Uncompressed = 0,
    BitFields = 3,
    AlphaBitFields = 6,
};

struct Header {
    uint32_t size = 0; // of the info header
    int64_t width = 0;
    int64_t height = 0; // negative: the top row first
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = Uncompressed;
    uint32_t coloursUsed = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
};

bool isOs2v2(uint32_t size)
{
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

/** The masks of a header that carries them, or of the bit fields right after a 40-byte header. */
void readMasks(QByteArrayView data, qsizetype infoAt, Header& h)
{
    const bool inHeader = h.size >= 52 && !isOs2v2(h.size);
    if (!inHeader && h.compression == Uncompressed)
        return;
    const int count = inHeader ? (h.size >= 56 ? 4 : 3) : (h.compression == AlphaBitFields ? 4 : 3);
    Cursor cursor(data, infoAt + 40);
    for (int i = 0; i < count; ++i) {
        if (!cursor.le32(h.masks[i]))
            return;
    }
}

bool parseHeader(QByteArrayView data, qsizetype infoAt, Header& h)
{
    Cursor cursor(data, infoAt);
    QByteArrayView header;
    if (!cursor.le32(h.size) || !isDibHeaderSize(h.size) || !cursor.seek(infoAt) || !cursor.take(h.size, header))
        return false;
    const auto* info = reinterpret_cast<const uchar*>(header.data());
    if (h.size == 12) {
        h.width = le16At(info + 4);
        h.height = int16_t(le16At(info + 6));
        h.planes = le16At(info + 8);
        h.bits = le16At(info + 10);
        return true;
    }
    h.width = int32_t(le32At(info + 4));
    h.height = int32_t(le32At(info + 8));
    h.planes = le16At(info + 12);
    h.bits = le16At(info + 14);
    h.compression = h.size >= 20 ? le32At(info + 16) : Uncompressed;
    h.coloursUsed = h.size >= 36 ? le32At(info + 32) : 0;
    if (isOs2v2(h.size) && h.compression != Uncompressed)
        return false; // OS/2's 3 and 4 are Huffman and 24-bit runs
    readMasks(data, infoAt, h);
    return true;
}

/** The masks of 16- and 32-bit pixels without bit fields; an icon's fourth byte is alpha. */
void defaultMasks(Header& h, bool icon)
{
    if (h.compression != Uncompressed)
        return;
    if (h.bits == 16) {
        h.masks[0] = 0x7c00;
        h.masks[1] = 0x03e0;
        h.masks[2] = 0x001f;
        h.masks[3] = 0;
    } else if (h.bits == 32) {
        h.masks[0] = 0xff0000;
        h.masks[1] = 0x00ff00;
        h.masks[2] = 0x0000ff;
        h.masks[3] = icon ? 0xff000000 : 0;
    }
}

bool supportedKind(const Header& h, bool icon)
{
    if (h.planes != 1 || h.width < 1 || h.height == 0 || h.height == INT32_MIN || (icon && h.height < 2))
        return false;
    switch (h.bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 24:
        return h.compression == Uncompressed;
    case 16:
    case 32:
        return h.compression == Uncompressed || h.compression == BitFields || h.compression == AlphaBitFields;
    default:
        return false;
    }
}

/** One colour of a bit-field pixel: where its mask lies and how many bits it has. */
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t maximum = 0;

    int to8(uint32_t pixel, int absent) const
    {
        if (maximum == 0)
            return absent;
        return int(((uint64_t(pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
    }
};

/** Fields of the masks; false when a mask is not one run of bits or lies beyond the pixel. */
bool makeFields(const Header& h, Field (&fields)[4])
{
    const uint64_t pixelMask = h.bits == 32 ? 0xffffffffull : (1ull << h.bits) - 1;
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = h.masks[i];
        if (mask == 0)
            continue;
        if (mask & ~pixelMask)
            return false;
        const int shift = std::countr_zero(mask);
        const uint32_t run = mask >> shift;
        if ((run & (run + 1)) != 0)
            return false; // not contiguous
        fields[i] = { mask, shift, uint64_t(run) };
    }
    return fields[0].mask || fields[1].mask || fields[2].mask;
}

/**
 * The colour table (3-byte entries after the old core header, 4-byte ones
 * otherwise); returns where it ends, -1 when it is cut short.
 */
qint64 readPalette(QByteArrayView data, qsizetype infoAt, qint64 pixelsAt, const Header& h, QList<QRgb>& palette)
{
    const qint64 start = infoAt + h.size + (h.size == 40 && h.compression == BitFields ? 12 : 0)
        + (h.size == 40 && h.compression == AlphaBitFields ? 16 : 0);
    if (h.bits > 8)
        return start;
    const uint32_t entries = 1u << h.bits;
    const uint32_t count = h.coloursUsed == 0 || h.coloursUsed > entries ? entries : h.coloursUsed;
    const qint64 entryBytes = h.size == 12 ? 3 : 4;
    // A table that runs into the pixels is as long as the room before them.
    const qint64 room = pixelsAt - start;
    const qint64 stored = pixelsAt >= 0 && room >= entryBytes ? std::min<qint64>(count, room / entryBytes) : count;
    Cursor cursor(data, 0);
    QByteArrayView table;
    if (!cursor.seek(start) || !cursor.take(stored * entryBytes, table))
        return -1;
    const auto* p = reinterpret_cast<const uchar*>(table.data());
    for (qint64 i = 0; i < stored; ++i)
        palette << qRgb(p[i * entryBytes + 2], p[i * entryBytes + 1], p[i * entryBytes]);
    return cursor.position();
}

struct Pixels {
    Header header;
    QList<QRgb> palette;
    Field fields[4];
};

/** One row into out; false when a colour index lies outside the palette. */
bool convertRow(const Pixels& px, const uchar* row, QRgb* out, int width)
{
    const uint32_t bits = px.header.bits;
    if (bits <= 8) {
        const int perByte = 8 / int(bits);
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            const uint32_t index = (row[x / perByte] >> (8 - int(bits) * (x % perByte + 1))) & mask;
            if (index >= uint32_t(px.palette.size()))
                return false;
            out[x] = px.palette[index];
        }
        return true;
    }
    if (bits == 24) {
        for (qsizetype x = 0; x < width; ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        return true;
    }
    const Field* f = px.fields;
    for (qsizetype x = 0; x < width; ++x) {
        const uint32_t pixel = bits == 16 ? le16At(row + 2 * x) : le32At(row + 4 * x);
        out[x] = qRgba(f[0].to8(pixel, 0), f[1].to8(pixel, 0), f[2].to8(pixel, 0), f[3].to8(pixel, 255));
    }
    return true;
}

bool alphaUnused(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return false;
    }
    return true;
}

/** An icon's AND mask, one bit a pixel after the colours: a set bit is transparent. */
void applyMask(const uchar* mask, qint64 stride, bool topDown, QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* bits = mask + qint64(topDown ? y : image.height() - 1 - y) * stride;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : row[x] | 0xff000000u;
    }
}

/** The rows at pixelsAt into image; false when they are cut short or an index is out of range. */
bool convertRows(QByteArrayView data, qint64 pixelsAt, const Pixels& px, QImage& image)
{
    const Header& h = px.header;
    const qint64 stride = (h.width * h.bits + 31) / 32 * 4;
    // Every row must be there; only the last row's padding may be left out.
    const qint64 lastRow = (h.width * h.bits + 7) / 8;
    if (pixelsAt < 0 || pixelsAt + stride * (image.height() - 1) + lastRow > data.size())
        return false;
    const auto* pixels = reinterpret_cast<const uchar*>(data.data()) + pixelsAt;
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(h.height < 0 ? y : image.height() - 1 - y));
        if (!convertRow(px, pixels + y * stride, out, image.width()))
            return false;
    }
    return true;
}

/** Transparency of the finished picture: its alpha, an icon's mask, or opaque when the alpha is all zero. */
void settleAlpha(QByteArrayView data, qint64 maskAt, const Header& h, bool icon, QImage& image)
{
    const bool unused = image.hasAlphaChannel() && alphaUnused(image);
    const qint64 maskStride = (h.width + 31) / 32 * 4;
    if (icon && (unused || !image.hasAlphaChannel()) && maskAt + maskStride * image.height() <= data.size()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        applyMask(reinterpret_cast<const uchar*>(data.data()) + maskAt, maskStride, h.height < 0, image);
    } else if (unused) {
        image.reinterpretAsFormat(QImage::Format_RGB32); // writers leave the fourth byte unused
    }
}

} // namespace

bool isDibHeaderSize(uint32_t size)
{
    return size == 12 || isOs2v2(size) || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

Result decodeDib(QByteArrayView data, const DibLayout& layout, const Limits& limits)
{
    Pixels px;
    Header& h = px.header;
    if (!parseHeader(data, layout.infoAt, h) || !supportedKind(h, layout.icon))
        return { Outcome::Malformed, {} };
    const int64_t rows = (h.height < 0 ? -h.height : h.height) / (layout.icon ? 2 : 1);
    if (decodedBytes(h.width, rows) > limits.budget)
        return { Outcome::TooLarge, {} };
    defaultMasks(h, layout.icon);
    const qint64 tableEnd = readPalette(data, layout.infoAt, layout.pixelsAt, h, px.palette);
    const bool fielded = h.bits == 16 || h.bits == 32;
    if (tableEnd < 0 || (h.bits <= 8 && px.palette.isEmpty()) || (fielded && !makeFields(h, px.fields)))
        return { Outcome::Malformed, {} };
    QImage image(int(h.width), int(rows), px.fields[3].mask ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    const qint64 pixelsAt = layout.pixelsAt >= 0 ? layout.pixelsAt : tableEnd;
    if (pixelsAt < layout.infoAt + h.size || !convertRows(data, pixelsAt, px, image))
        return { Outcome::Malformed, {} };
    settleAlpha(data, pixelsAt + (h.width * h.bits + 31) / 32 * 4 * rows, h, layout.icon, image);
    return { Outcome::Decoded, std::move(image) };
}

} // namespace forms::readers
