// SPDX-License-Identifier: MIT
// PSD and PSB (as Adobe documents the file format): the flattened
// composite image at the end of the file, 1, 8, 16 and 32 bits per channel;
// bitmap, greyscale, duotone (as grey), indexed, RGB, CMYK, multichannel and
// Lab; raw or PackBits. Layers are not composed: Photoshop stores the
// composite for readers like this one.
#include <cmath>
#include <cstring>
#include <optional>

#include "pictures/readers/bytes.h"
#include "pictures/readers/packbits.h"
#include "pictures/readers/readers.h"
#include "pictures/readers/upright.h"

namespace forms::readers {

namespace {

constexpr qsizetype kHeaderBytes = 26;

enum ColourMode : uint32_t {
    Bitmap = 0,
    Greyscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

struct Header {
    bool big = false; // PSB
    uint32_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t mode = 0;
};

Header parseHeader(const uchar* p)
{
    Header h;
    h.big = be16At(p + 4) == 2;
    h.channels = be16At(p + 12);
    h.height = be32At(p + 14);
    h.width = be32At(p + 18);
    h.depth = be16At(p + 22);
    h.mode = be16At(p + 24);
    return h;
}

/** Colour channels of a mode, before any alpha channel. */
uint32_t colourChannels(const Header& h)
{
    switch (h.mode) {
    case Rgb:
    case Lab:
        return 3;
    case Cmyk:
        return 4;
    case Multichannel:
        return std::min<uint32_t>(h.channels, 4);
    default:
        return 1;
    }
}

/** Reads a section length: 4 bytes, or 8 in a PSB where `wide`. */
bool sectionLength(Cursor& cursor, bool wide, uint64_t& length)
{
    if (wide)
        return cursor.be64(length);
    uint32_t value = 0;
    if (!cursor.be32(value))
        return false;
    length = value;
    return true;
}

/** What the layer and mask section tells of the composite: whether its extra channel is transparency. */
bool layersSayTransparent(QByteArrayView section, bool big)
{
    Cursor cursor(section);
    uint64_t layerInfo = 0;
    if (!sectionLength(cursor, big, layerInfo) || layerInfo > uint64_t(cursor.left()))
        return false;
    if (layerInfo >= 2) {
        uint32_t count = 0;
        cursor.be16(count);
        if (int16_t(count) < 0)
            return true; // the first alpha channel holds the merged result's transparency
        cursor.skip(qint64(layerInfo) - 2);
    }
    uint32_t globalMask = 0;
    if (!cursor.be32(globalMask) || !cursor.skip(globalMask))
        return false;
    // Additional layer information: 16- and 32-bit files keep their layers here.
    while (cursor.left() >= 12) {
        uint32_t signature = 0;
        uint32_t key = 0;
        cursor.be32(signature);
        cursor.be32(key);
        if (signature != 0x3842494d && signature != 0x38423634) // 8BIM, 8B64
            return false;
        if (key == 0x4d743136 || key == 0x4d743332 || key == 0x4d74726e) // Mt16, Mt32, Mtrn
            return true;
        const bool wideKey = big
            && (key == 0x4c4d736b || key == 0x4c723136 || key == 0x4c723332 || key == 0x4c617972 || key == 0x416c7068
                || key == 0x464d736b || key == 0x6c6e6b32 || key == 0x46456964 || key == 0x46586964
                || key == 0x50785344);
        uint64_t length = 0;
        if (!sectionLength(cursor, wideKey, length) || length > uint64_t(cursor.left()))
            return false;
        cursor.skip(qint64(length));
    }
    return false;
}

struct Resources {
    int transparentIndex = -1;
    bool hasComposite = true;
    int orientation = 1;
};

int exifOrientation(QByteArrayView exif)
{
    const auto* p = reinterpret_cast<const uchar*>(exif.data());
    if (exif.size() < 8)
        return 1;
    const bool little = p[0] == 'I' && p[1] == 'I';
    if (!little && !(p[0] == 'M' && p[1] == 'M'))
        return 1;
    auto u16 = [&](qsizetype at) { return little ? le16At(p + at) : be16At(p + at); };
    auto u32 = [&](qsizetype at) { return little ? le32At(p + at) : be32At(p + at); };
    const uint32_t ifd = u32(4);
    if (ifd > uint32_t(exif.size()) || exif.size() - ifd < 2)
        return 1;
    const uint32_t entries = u16(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
        const qint64 at = qint64(ifd) + 2 + qint64(i) * 12;
        if (at + 12 > exif.size())
            return 1;
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            const uint32_t value = u16(at + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

Resources readResources(QByteArrayView section)
{
    Resources resources;
    Cursor cursor(section);
    while (cursor.left() >= 12) {
        uint32_t signature = 0;
        uint32_t id = 0;
        uint32_t nameLength = 0;
        cursor.be32(signature);
        cursor.be16(id);
        if (signature != 0x3842494d && signature != 0x4d655361) // 8BIM, MeSa
            break;
        if (!cursor.u8(nameLength) || !cursor.skip(nameLength + ((nameLength + 1) & 1)))
            break;
        uint32_t length = 0;
        QByteArrayView block;
        if (!cursor.be32(length) || !cursor.take(length, block))
            break;
        cursor.skip(length & 1);
        const auto* p = reinterpret_cast<const uchar*>(block.data());
        if (id == 0x0417 && block.size() >= 2)
            resources.transparentIndex = int(be16At(p));
        else if (id == 0x0421 && block.size() >= 5)
            resources.hasComposite = p[4] != 0;
        else if (id == 0x0422)
            resources.orientation = exifOrientation(block);
    }
    return resources;
}

inline uint32_t to8(const uchar* row, uint32_t depth, int x)
{
    switch (depth) {
    case 8:
        return row[x];
    case 16:
        return (be16At(row + 2 * x) * 255u + 32767u) / 65535u;
    default: { // 32-bit float, 0 to 1
        const uint32_t bits = be32At(row + 4 * x);
        float value = 0;
        std::memcpy(&value, &bits, 4);
        if (!(value > 0.0f))
            return 0;
        if (value >= 1.0f)
            return 255;
        return uint32_t(std::lround(value * 255.0f));
    }
    }
}

inline double labInverse(double t)
{
    return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
}

inline int toSrgb(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

/** CIE L*a*b* (D50, as Photoshop keeps it) to sRGB, through XYZ with Bradford-adapted D50 primaries. */
QRgb labToRgb(uint32_t l8, uint32_t a8, uint32_t b8)
{
    const double l = l8 * 100.0 / 255.0;
    const double a = double(a8) - 128.0;
    const double b = double(b8) - 128.0;
    const double fy = (l + 16.0) / 116.0;
    const double x = 0.9642 * labInverse(fy + a / 500.0);
    const double y = 1.0000 * labInverse(fy);
    const double z = 0.8249 * labInverse(fy - b / 200.0);
    const double r = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double g = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    return qRgb(toSrgb(r), toSrgb(g), toSrgb(bl));
}

inline double unit(const uchar* row, uint32_t depth, int x)
{
    switch (depth) {
    case 8:
        return row[x] / 255.0;
    case 16:
        return be16At(row + 2 * x) / 65535.0;
    default: {
        const uint32_t bits = be32At(row + 4 * x);
        float value = 0;
        std::memcpy(&value, &bits, 4);
        return value > 0.0f ? std::min(double(value), 1.0) : 0.0;
    }
    }
}

/**
 * Photoshop stores a transparent composite's colours blended over white;
 * taking the white back out gives the colours themselves. Done on the
 * stored precision, so that 16-bit pictures keep their faint colours.
 */
void removeWhiteMatte(QRgb* out, int width, const uchar* const* channels, uint32_t colours, uint32_t depth)
{
    if (colours != 3 && colours != 1)
        return; // CMYK and Lab keep their conversion's colours
    const uchar* alphaRow = channels[colours];
    for (int x = 0; x < width; ++x) {
        const double a = unit(alphaRow, depth, x);
        if (a <= 0.0) {
            out[x] = 0;
            continue;
        }
        if (a >= 1.0)
            continue;
        auto unmatte = [&](double v) { return int(std::lround(std::clamp((v - (1.0 - a)) / a, 0.0, 1.0) * 255.0)); };
        const int r = unmatte(unit(channels[0], depth, x));
        const int g = colours == 3 ? unmatte(unit(channels[1], depth, x)) : r;
        const int b = colours == 3 ? unmatte(unit(channels[2], depth, x)) : r;
        out[x] = qRgba(r, g, b, qAlpha(out[x]));
    }
}

/** Why the header rules the file out (Malformed or TooLarge), or nothing when it is readable. */
std::optional<Outcome> headerFault(const Header& h, qint64 budget)
{
    const uint32_t maxSide = h.big ? 300000 : 30000;
    if (h.channels < 1 || h.channels > 57 || h.width < 1 || h.height < 1 || h.width > maxSide || h.height > maxSide)
        return Outcome::Malformed;
    if (!(h.depth == 1 || h.depth == 8 || h.depth == 16 || h.depth == 32))
        return Outcome::Malformed;
    if ((h.depth == 1) != (h.mode == Bitmap) || (h.mode == Indexed && h.depth != 8))
        return Outcome::Malformed;
    switch (h.mode) {
    case Bitmap:
    case Greyscale:
    case Indexed:
    case Rgb:
    case Cmyk:
    case Multichannel:
    case Duotone:
    case Lab:
        break;
    default:
        return Outcome::Malformed;
    }
    if (h.channels < colourChannels(h))
        return Outcome::Malformed;
    if (decodedBytes(h.width, h.height) > budget)
        return Outcome::TooLarge;
    return std::nullopt;
}

/** The three sections between the header and the image data; the cursor ends at the image data. */
struct Sections {
    QByteArrayView modeData;
    QByteArrayView resources;
    QByteArrayView layers;
};

bool takeSection(Cursor& cursor, bool wide, QByteArrayView& section)
{
    uint64_t length = 0;
    return sectionLength(cursor, wide, length) && cursor.take(qint64(std::min<uint64_t>(length, 1ull << 40)), section);
}

bool takeSections(Cursor& cursor, bool big, Sections& sections)
{
    return takeSection(cursor, false, sections.modeData) && takeSection(cursor, false, sections.resources)
        && takeSection(cursor, big, sections.layers);
}

/** An indexed picture's 256 colours from the colour mode data; empty when it is too short. */
QList<QRgb> indexedPalette(QByteArrayView modeData, int transparentIndex)
{
    QList<QRgb> palette;
    if (modeData.size() < 768)
        return palette;
    const auto* p = reinterpret_cast<const uchar*>(modeData.data());
    palette.resize(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(p[i], p[256 + i], p[512 + i]);
    if (transparentIndex >= 0 && transparentIndex < 256)
        palette[transparentIndex] &= 0x00ffffff;
    return palette;
}

/** Where each row of each channel lies: in place when raw, else PackBits rows unpacked on demand. */
struct RowIndex {
    const uchar* bytes = nullptr;
    qint64 rowBytes = 0;
    qint64 height = 0;
    uint32_t compression = 0;
    qint64 rawStart = 0;
    QList<qint64> start;
    QList<qint64> length;

    /** Row y of channel c, unpacked into scratch when compressed; null when the data is corrupt. */
    const uchar* row(uint32_t c, qint64 y, uchar* scratch) const
    {
        const qint64 index = qint64(c) * height + y;
        if (compression == 0)
            return bytes + rawStart + index * rowBytes; // raw rows are read where they lie
        return unpackBits(bytes + start[index], length[index], scratch, rowBytes) ? scratch : nullptr;
    }
};

/**
 * Indexes `rows` rows of rowBytes each at the cursor, of which the first
 * `used` must lie within the data (trailing spot channels may be cut).
 */
bool indexRows(Cursor& cursor, bool big, qint64 rows, qint64 used, RowIndex& index)
{
    if (!cursor.be16(index.compression) || index.compression > 1)
        return false;
    if (index.compression == 0) {
        index.rawStart = cursor.position();
        return cursor.has(used * index.rowBytes);
    }
    const qint64 countBytes = big ? 4 : 2;
    if (!cursor.has(rows * countBytes))
        return false;
    index.start.resize(rows);
    index.length.resize(rows);
    const uchar* counts = cursor.here();
    qint64 at = cursor.position() + rows * countBytes;
    for (qint64 i = 0; i < rows; ++i) {
        const qint64 n = big ? be32At(counts + 4 * i) : be16At(counts + 2 * i);
        index.start[i] = at;
        index.length[i] = n;
        at += n;
    }
    return index.start[used - 1] + index.length[used - 1] <= cursor.size();
}

/** How the channels of one row become colours: the mode, depth, colour channels and alpha. */
struct RowFormat {
    uint32_t mode = 0;
    uint32_t depth = 8;
    uint32_t colours = 1;
    bool alpha = false;
    const QList<QRgb>* palette = nullptr;
};

/** CMYK (four inks and more) and multichannel pictures of two or three inks. */
void convertInks(const RowFormat& f, const uchar* const* ch, QRgb* out, int width)
{
    const uint32_t d = f.depth;
    if (f.colours == 4) { // stored as 255 - ink
        for (int x = 0; x < width; ++x) {
            const uint32_t k = to8(ch[3], d, x);
            out[x] = qRgba(int((to8(ch[0], d, x) * k + 127) / 255), int((to8(ch[1], d, x) * k + 127) / 255),
                int((to8(ch[2], d, x) * k + 127) / 255), f.alpha ? int(to8(ch[4], d, x)) : 255);
        }
        return;
    }
    for (int x = 0; x < width; ++x) // cyan, magenta, yellow
        out[x] = qRgb(int(to8(ch[0], d, x)), int(to8(ch[1], d, x)), f.colours == 3 ? int(to8(ch[2], d, x)) : 255);
}

void convertRow(const RowFormat& f, const uchar* const* ch, QRgb* out, int width)
{
    const uint32_t d = f.depth;
    switch (f.mode) {
    case Bitmap:
        for (int x = 0; x < width; ++x)
            out[x] = ((ch[0][x >> 3] >> (7 - (x & 7))) & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        return;
    case Indexed:
        for (int x = 0; x < width; ++x)
            out[x] = (*f.palette)[ch[0][x]];
        return;
    case Rgb:
        if (d == 8 && !f.alpha) { // the common case, without a conversion per sample
            for (int x = 0; x < width; ++x)
                out[x] = 0xff000000u | (uint32_t(ch[0][x]) << 16) | (uint32_t(ch[1][x]) << 8) | ch[2][x];
            return;
        }
        for (int x = 0; x < width; ++x)
            out[x] = qRgba(int(to8(ch[0], d, x)), int(to8(ch[1], d, x)), int(to8(ch[2], d, x)),
                f.alpha ? int(to8(ch[3], d, x)) : 255);
        return;
    case Lab:
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = labToRgb(to8(ch[0], d, x), to8(ch[1], d, x), to8(ch[2], d, x));
            out[x] = f.alpha ? (rgb & 0x00ffffff) | (to8(ch[3], d, x) << 24) : rgb;
        }
        return;
    default:
        if (f.colours >= 2)
            return convertInks(f, ch, out, width);
        for (int x = 0; x < width; ++x) { // greyscale, duotone, one-ink multichannel
            const int v = int(to8(ch[0], d, x));
            out[x] = qRgba(v, v, v, f.alpha ? int(to8(ch[1], d, x)) : 255);
        }
        return;
    }
}

/** The composite image from the indexed rows: false when a compressed row is corrupt. */
bool convertComposite(const RowIndex& rows, const RowFormat& format, QImage& image)
{
    const uint32_t used = format.colours + (format.alpha ? 1 : 0);
    QByteArray scratch(qsizetype(rows.rowBytes * used), Qt::Uninitialized);
    const uchar* ch[5] = {};
    for (int y = 0; y < image.height(); ++y) {
        for (uint32_t c = 0; c < used; ++c) {
            ch[c] = rows.row(c, y, reinterpret_cast<uchar*>(scratch.data()) + c * rows.rowBytes);
            if (!ch[c])
                return false;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        convertRow(format, ch, out, image.width());
        if (format.alpha)
            removeWhiteMatte(out, image.width(), ch, format.colours, format.depth);
    }
    return true;
}

} // namespace

bool isPsd(QByteArrayView head)
{
    if (head.size() < kHeaderBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.data());
    return std::memcmp(p, "8BPS", 4) == 0 && (be16At(p + 4) == 1 || be16At(p + 4) == 2);
}

Result readPsd(QByteArrayView data, qint64 budget)
{
    if (!isPsd(data))
        return {};
    const Header h = parseHeader(reinterpret_cast<const uchar*>(data.data()));
    if (const std::optional<Outcome> fault = headerFault(h, budget))
        return { *fault, {} };
    Cursor cursor(data, kHeaderBytes);
    Sections sections;
    if (!takeSections(cursor, h.big, sections))
        return { Outcome::Malformed, {} };
    const Resources resources = readResources(sections.resources);
    if (!resources.hasComposite)
        return { Outcome::Malformed, {} };

    RowFormat format { h.mode, h.depth, colourChannels(h), false, nullptr };
    const QList<QRgb> palette = indexedPalette(sections.modeData, resources.transparentIndex);
    if (h.mode == Indexed && palette.isEmpty())
        return { Outcome::Malformed, {} };
    format.palette = &palette;
    // An extra channel is the composite's transparency when the layers say so;
    // a file without layers keeps its transparency there in RGB only.
    if (h.channels > format.colours && h.mode != Bitmap && h.mode != Indexed)
        format.alpha = sections.layers.isEmpty() ? h.mode == Rgb : layersSayTransparent(sections.layers, h.big);

    RowIndex rows;
    rows.bytes = reinterpret_cast<const uchar*>(data.data());
    rows.rowBytes = (qint64(h.width) * h.depth + 7) / 8;
    rows.height = h.height;
    const qint64 used = qint64(format.colours + (format.alpha ? 1 : 0)) * h.height;
    if (!indexRows(cursor, h.big, qint64(h.channels) * h.height, used, rows))
        return { Outcome::Malformed, {} };

    const bool transparentIndex
        = h.mode == Indexed && resources.transparentIndex >= 0 && resources.transparentIndex < 256;
    QImage image(
        int(h.width), int(h.height), format.alpha || transparentIndex ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    if (!convertComposite(rows, format, image))
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, upright(std::move(image), exifTransformation(resources.orientation)) };
}

} // namespace forms::readers
