// SPDX-License-Identifier: MIT
// PSD and PSB (as Adobe documents the file format): the flattened
// composite image at the end of the file, 1, 8, 16 and 32 bits per channel;
// bitmap, greyscale, duotone (as grey), indexed, RGB, CMYK, multichannel and
// Lab; raw, PackBits or ZIP. A file saved without a composite is composed
// from its layers (psdlayers.cpp).
#include <cmath>
#include <cstring>
#include <optional>

#include "pictures/readers/bytes.h"
#include "pictures/readers/keptrows.h"
#include "pictures/readers/psdlayers.h"
#include "pictures/readers/psdrows.h"
#include "pictures/readers/readers.h"
#include "pictures/readers/upright.h"
#include "pictures/region.h"

namespace forms::readers {

namespace {

using namespace psd;

constexpr qsizetype kHeaderBytes = 26;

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
    bool transparent = false;
    walkTaggedBlocks(cursor, big, [&](const TaggedBlock& block) {
        transparent = block.key == fourCc("Mt16") || block.key == fourCc("Mt32") || block.key == fourCc("Mtrn");
        return !transparent && block.whole;
    });
    return transparent;
}

struct Resources {
    QByteArrayView profile; ///< the ICC colour profile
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
        if (signature != fourCc("8BIM") && signature != fourCc("MeSa"))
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
        else if (id == 0x040f)
            resources.profile = block;
    }
    return resources;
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

/** Why the header rules the file out (Malformed), or nothing when it is readable. */
std::optional<Outcome> headerFault(const Header& h)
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

/** The composite image's kept rows from the indexed rows, every row unpacked: false when one is corrupt. */
bool convertComposite(const RowIndex& rows, const RowFormat& format, const QRect& keep, KeptRows& image)
{
    const uint32_t used = format.colours + (format.alpha ? 1 : 0);
    QByteArray scratch(qsizetype(rows.rowBytes * used), Qt::Uninitialized);
    const uchar* ch[5] = {};
    const int width = keep.right() + 1; // the columns left of the kept ones are converted too, and dropped
    for (qint64 y = 0; y < rows.height; ++y) {
        for (uint32_t c = 0; c < used; ++c) {
            ch[c] = rows.row(c, y, reinterpret_cast<uchar*>(scratch.data()) + c * rows.rowBytes);
            if (!ch[c])
                return false;
        }
        if (y < keep.top() || y > keep.bottom())
            continue;
        QRgb* out = image.row(y);
        convertRow(format, ch, out, width);
        if (format.alpha)
            removeWhiteMatte(out, width, ch, format.colours, format.depth);
    }
    return true;
}

/** The part of the stored picture kept: what turn brings to the upright picture's top-left region. */
QRect storedKeep(const Header& h, QImageIOHandler::Transformations turn, const Limits& limits)
{
    const QSize stored(int(h.width), int(h.height));
    return storedRegion(stored, turn, keptSize(uprightSize(stored, turn), limits.region));
}

} // namespace

bool isPsd(QByteArrayView head)
{
    if (head.size() < kHeaderBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.data());
    return std::memcmp(p, "8BPS", 4) == 0 && (be16At(p + 4) == 1 || be16At(p + 4) == 2);
}

namespace {

/** What the file says before its image data: the header, the sections and the resources. */
struct Document {
    Header header;
    Sections sections;
    Resources resources;
};

/**
 * Reads everything before the image data, leaving the cursor there; the
 * outcome when the file is refused, NotThisFormat when it is no PSD.
 */
std::optional<Outcome> readDocument(QByteArrayView data, Cursor& cursor, Document& document)
{
    if (!isPsd(data))
        return Outcome::NotThisFormat;
    document.header = parseHeader(reinterpret_cast<const uchar*>(data.data()));
    if (const std::optional<Outcome> fault = headerFault(document.header))
        return fault;
    cursor.seek(kHeaderBytes);
    if (!takeSections(cursor, document.header.big, document.sections))
        return Outcome::Malformed;
    document.resources = readResources(document.sections.resources);
    return std::nullopt;
}

/** Indexes the composite image's rows at the cursor: those of its colour channels and alpha must all be there. */
bool indexComposite(QByteArrayView data, qint64 budget, Cursor& cursor, const Document& document,
    const RowFormat& format, RowIndex& rows)
{
    const Header& h = document.header;
    rows.bytes = reinterpret_cast<const uchar*>(data.data());
    rows.rowBytes = (qint64(h.width) * h.depth + 7) / 8;
    rows.width = h.width;
    rows.depth = h.depth;
    rows.height = h.height;
    const qint64 used = qint64(format.colours + (format.alpha ? 1 : 0)) * h.height;
    return indexRows(cursor, h.big, qint64(h.channels) * h.height, used, budget, rows);
}

Result composite(QByteArrayView data, const Limits& limits, Cursor& cursor, const Document& document)
{
    const Header& h = document.header;
    RowFormat format { h.mode, h.depth, colourChannels(h), false, nullptr };
    const QList<QRgb> palette = indexedPalette(document.sections.modeData, document.resources.transparentIndex);
    if (h.mode == Indexed && palette.isEmpty())
        return { Outcome::Malformed, {} };
    format.palette = &palette;
    // An extra channel is the composite's transparency when the layers say so;
    // a file without layers keeps its transparency there in RGB only.
    if (h.channels > format.colours && h.mode != Bitmap && h.mode != Indexed)
        format.alpha = document.sections.layers.isEmpty() ? h.mode == Rgb
                                                          : layersSayTransparent(document.sections.layers, h.big);

    RowIndex rows;
    if (!indexComposite(data, limits.budget, cursor, document, format, rows))
        return { Outcome::Malformed, {} };

    const int transparentIndex = document.resources.transparentIndex;
    const bool keyed = h.mode == Indexed && transparentIndex >= 0 && transparentIndex < 256;
    const QSize whole(int(h.width), int(h.height));
    const QRect keep = storedKeep(h, exifTransformation(document.resources.orientation), limits);
    if (KeptRows::bytesFor(whole, keep) + rows.inflated.size() > limits.budget)
        return { Outcome::TooLarge, {} };
    KeptRows image(whole, keep, format.alpha || keyed ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    if (!convertComposite(rows, format, keep, image))
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, image.take() };
}

/** The picture composed from the layers; the blank composite stored after them must be whole all the same. */
Result fromLayers(QByteArrayView data, const Limits& limits, Cursor& cursor, const Document& document)
{
    const Header& h = document.header;
    RowIndex rows;
    if (!indexComposite(
            data, limits.budget, cursor, document, { h.mode, h.depth, colourChannels(h), false, nullptr }, rows))
        return { Outcome::Malformed, {} };
    const QRect keep = storedKeep(h, exifTransformation(document.resources.orientation), limits);
    return composeLayers(layerInfo(document.sections.layers, h), h, keep, limits.budget - rows.inflated.size());
}

} // namespace

Result readPsd(QByteArrayView data, const Limits& limits)
{
    Cursor cursor(data);
    Document document;
    if (const std::optional<Outcome> refused = readDocument(data, cursor, document))
        return { *refused, {} };
    // Saved without a composite, the file holds a blank one: the picture is in the layers.
    Result result = document.resources.hasComposite ? composite(data, limits, cursor, document)
                                                    : fromLayers(data, limits, cursor, document);
    if (result.outcome == Outcome::Decoded) {
        const QImageIOHandler::Transformations turn = exifTransformation(document.resources.orientation);
        result.image = upright(std::move(result.image), turn);
        result.whole = uprightSize(QSize(int(document.header.width), int(document.header.height)), turn);
        // CMYK, Lab and the others are converted without theirs: it describes RGB and grey pictures only.
        if (document.header.mode == Rgb || document.header.mode == Greyscale)
            result.profile = document.resources.profile.toByteArray();
    }
    return result;
}

Result readPsdLayers(QByteArrayView data, const Limits& limits)
{
    Cursor cursor(data);
    Document document;
    if (const std::optional<Outcome> refused = readDocument(data, cursor, document))
        return { *refused, {} };
    const Header& h = document.header;
    Result result = composeLayers(layerInfo(document.sections.layers, h), h, storedKeep(h, {}, limits), limits.budget);
    result.whole = QSize(int(h.width), int(h.height));
    return result;
}

} // namespace forms::readers
