// SPDX-License-Identifier: MIT
// The picture of a PSD or PSB file composed from its layers, for files saved
// without a composite image: pixel layers and solid-colour fill layers,
// bottom to top, each through its layer mask, at its opacity (times the
// opacities of the groups around it), hidden layers and hidden groups left
// out, clipped layers clipped to the layer below. Every blend mode is drawn
// as normal; layer effects, adjustment layers, vector masks and smart
// objects' own data are not applied.
#include "pictures/readers/psdlayers.h"

#include <cmath>
#include <cstring>

#include <QPainter>

#include "pictures/readers/bytes.h"

namespace forms::readers::psd {

namespace {

struct Channel {
    int id = 0; // 0.. colours, -1 transparency, -2 layer mask
    uint64_t length = 0;
    QByteArrayView data;
};

struct Layer {
    QRect rect;
    QList<Channel> channels;
    uint32_t opacity = 255;
    bool clipped = false;
    bool hidden = false;
    int divider = 0; // 1, 2: a group's top; 3: a group's bottom
    QRect maskRect;
    uint32_t maskDefault = 255;
    bool maskOn = false;
    std::optional<QRgb> fill; // a solid-colour fill layer's colour
};

/** A rectangle of top, left, bottom, right; false when it is inverted or absurd. */
bool readRect(Cursor& cursor, uint32_t maxSide, QRect& rect)
{
    uint32_t v[4] = {};
    for (uint32_t& value : v) {
        if (!cursor.be32(value))
            return false;
    }
    const qint64 top = int32_t(v[0]), left = int32_t(v[1]), bottom = int32_t(v[2]), right = int32_t(v[3]);
    if (bottom < top || right < left || bottom - top > maxSide || right - left > maxSide)
        return false;
    if (top < -qint64(maxSide) || left < -qint64(maxSide) || bottom > 2 * qint64(maxSide)
        || right > 2 * qint64(maxSide))
        return false;
    rect = bottom == top || right == left ? QRect() : QRect(int(left), int(top), int(right - left), int(bottom - top));
    return true;
}

/** The colour of a solid-colour fill's descriptor: its red, green and blue, found by their keys. */
std::optional<QRgb> fillColour(QByteArrayView block)
{
    int rgb[3] = { -1, -1, -1 };
    const char* keys[3] = { "Rd  doub", "Grn doub", "Bl  doub" };
    for (int i = 0; i < 3; ++i) {
        const qsizetype at = block.indexOf(QByteArrayView(keys[i], 8));
        if (at < 0 || at + 16 > block.size())
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(block.data()) + at + 8;
        const uint64_t bits = (uint64_t(be32At(p)) << 32) | be32At(p + 4);
        double value = 0;
        std::memcpy(&value, &bits, 8);
        rgb[i] = value > 0.0 ? (value < 255.0 ? int(std::lround(value)) : 255) : 0;
    }
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

/** The tagged blocks after a layer's name: section dividers and fill colours. */
void readLayerBlocks(Cursor& cursor, const Header& h, Layer& layer)
{
    walkTaggedBlocks(cursor, h.big, [&](const TaggedBlock& block) {
        const auto* p = reinterpret_cast<const uchar*>(block.bytes.data());
        if ((block.key == fourCc("lsct") || block.key == fourCc("lsdk")) && block.bytes.size() >= 4)
            layer.divider = int(be32At(p));
        else if (block.key == fourCc("SoCo") && h.mode == Rgb)
            layer.fill = fillColour(block.bytes);
        return true;
    });
}

/** The mask, blending ranges, name and tagged blocks of a layer record. */
bool readExtraData(Cursor& cursor, const Header& h, uint32_t maxSide, Layer& layer)
{
    uint32_t length = 0;
    QByteArrayView extra;
    if (!cursor.be32(length) || !cursor.take(length, extra))
        return false;
    Cursor inner(extra);
    uint32_t maskLength = 0;
    QByteArrayView mask;
    if (!inner.be32(maskLength) || !inner.take(maskLength, mask))
        return false;
    if (mask.size() >= 18) {
        Cursor maskCursor(mask);
        uint32_t flags = 0;
        if (!readRect(maskCursor, maxSide, layer.maskRect) || !maskCursor.u8(layer.maskDefault)
            || !maskCursor.u8(flags))
            return false;
        layer.maskOn = (flags & 2) == 0; // bit 1: the mask is switched off
    }
    uint32_t rangesLength = 0;
    uint32_t nameLength = 0;
    if (!inner.be32(rangesLength) || !inner.skip(rangesLength) || !inner.u8(nameLength))
        return false;
    inner.skip(((nameLength + 1 + 3) & ~3u) - 1); // padded to four bytes, length byte included
    readLayerBlocks(inner, h, layer);
    return true;
}

bool readRecord(Cursor& cursor, const Header& h, Layer& layer)
{
    const uint32_t maxSide = h.big ? 300000 : 30000;
    uint32_t count = 0;
    if (!readRect(cursor, maxSide, layer.rect) || !cursor.be16(count) || count > 56)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Channel channel;
        uint32_t id = 0;
        if (!cursor.be16(id) || !sectionLength(cursor, h.big, channel.length))
            return false;
        channel.id = int16_t(id);
        layer.channels << channel;
    }
    uint32_t signature = 0;
    uint32_t blendMode = 0;
    uint32_t clipping = 0;
    uint32_t flags = 0;
    if (!cursor.be32(signature) || !cursor.be32(blendMode) || !cursor.u8(layer.opacity) || !cursor.u8(clipping)
        || !cursor.u8(flags) || !cursor.skip(1) || signature != fourCc("8BIM"))
        return false;
    layer.clipped = clipping != 0;
    layer.hidden = (flags & 2) != 0;
    return readExtraData(cursor, h, maxSide, layer);
}

/** The layer records and, after them, each channel's data. */
bool readLayers(QByteArrayView info, const Header& h, QList<Layer>& layers)
{
    Cursor cursor(info);
    uint32_t count = 0;
    if (!cursor.be16(count))
        return false;
    const int layerCount = std::abs(int(int16_t(count)));
    for (int i = 0; i < layerCount; ++i) {
        Layer layer;
        if (!readRecord(cursor, h, layer))
            return false;
        layers << layer;
    }
    for (Layer& layer : layers) {
        for (Channel& channel : layer.channels) {
            if (channel.length > uint64_t(cursor.left()) || !cursor.take(qint64(channel.length), channel.data))
                return false;
        }
    }
    return true;
}

/** One channel's rows, as wide and high as size; false when its data is corrupt. */
bool channelRows(const Channel& channel, const Header& h, QSize size, qint64 budget, RowIndex& rows)
{
    Cursor cursor(channel.data);
    rows.bytes = reinterpret_cast<const uchar*>(channel.data.data());
    rows.width = size.width();
    rows.depth = h.depth;
    rows.rowBytes = (qint64(size.width()) * h.depth + 7) / 8;
    rows.height = size.height();
    return indexRows(cursor, h.big, size.height(), size.height(), budget, rows);
}

const Channel* findChannel(const Layer& layer, int id)
{
    for (const Channel& channel : layer.channels) {
        if (channel.id == id)
            return &channel;
    }
    return nullptr;
}

/** A layer's own pixels within visible: its colour channels and transparency. False when corrupt. */
bool layerPixels(const Layer& layer, const Header& h, const QRect& visible, qint64 budget, QImage& image)
{
    const RowFormat format { h.mode, h.depth, colourChannels(h), findChannel(layer, -1) != nullptr, nullptr };
    const uint32_t used = format.colours + (format.alpha ? 1 : 0);
    RowIndex rows[5];
    for (uint32_t c = 0; c < used; ++c) {
        const Channel* channel = findChannel(layer, c < format.colours ? int(c) : -1);
        if (!channel || !channelRows(*channel, h, layer.rect.size(), budget, rows[c]))
            return false;
    }
    image = QImage(visible.size(), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    QByteArray scratch(qsizetype(rows[0].rowBytes * used), Qt::Uninitialized);
    // A row is converted up to the visible part's right edge, and that part copied.
    const int left = visible.left() - layer.rect.left();
    QList<QRgb> row(left + visible.width());
    const uchar* ch[5] = {};
    for (int y = 0; y < image.height(); ++y) {
        const qint64 stored = visible.top() - layer.rect.top() + y;
        for (uint32_t c = 0; c < used; ++c) {
            ch[c] = rows[c].row(0, stored, reinterpret_cast<uchar*>(scratch.data()) + c * rows[0].rowBytes);
            if (!ch[c])
                return false;
        }
        convertRow(format, ch, row.data(), int(row.size()));
        std::memcpy(image.scanLine(y), row.constData() + left, std::size_t(visible.width()) * sizeof(QRgb));
    }
    return true;
}

/** Multiplies the alpha of image (lying at `at`) by the layer mask, which is the default colour outside its rect. */
bool applyLayerMask(const Layer& layer, const Header& h, qint64 budget, QPoint at, QImage& image)
{
    const Channel* channel = findChannel(layer, -2);
    if (!channel || !layer.maskOn)
        return true;
    RowIndex rows;
    if (!layer.maskRect.isEmpty() && !channelRows(*channel, h, layer.maskRect.size(), budget, rows))
        return false;
    QByteArray scratch(qsizetype(rows.rowBytes), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        const int my = at.y() + y - layer.maskRect.top();
        const bool rowInside = !layer.maskRect.isEmpty() && my >= 0 && my < layer.maskRect.height();
        const uchar* maskRow = rowInside ? rows.row(0, my, reinterpret_cast<uchar*>(scratch.data())) : nullptr;
        if (rowInside && !maskRow)
            return false;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int mx = at.x() + x - layer.maskRect.left();
            const bool inside = maskRow && mx >= 0 && mx < layer.maskRect.width();
            const uint32_t m = inside ? uint32_t(std::lround(unit(maskRow, h.depth, mx) * 255.0)) : layer.maskDefault;
            out[x] = (out[x] & 0x00ffffff) | (((qAlpha(out[x]) * m + 127) / 255) << 24);
        }
    }
    return true;
}

/**
 * What a layer draws within keep and where: its pixels, or a fill without
 * pixels over the whole canvas, through its mask. A layer wholly outside
 * keep draws nothing, and its data is never unpacked.
 */
bool layerImage(const Layer& layer, const Header& h, const QRect& keep, qint64 budget, QImage& image, QPoint& at)
{
    if (!layer.rect.isEmpty()) { // also a shape's fill: its pixels are stored
        const QRect visible = layer.rect.intersected(keep);
        if (visible.isEmpty()) {
            image = QImage();
            return true;
        }
        at = visible.topLeft();
        if (!layerPixels(layer, h, visible, budget, image))
            return false;
    } else if (layer.fill) {
        at = keep.topLeft();
        image = QImage(keep.size(), QImage::Format_ARGB32);
        image.fill(*layer.fill);
    } else {
        image = QImage();
        return true; // nothing to draw
    }
    return applyLayerMask(layer, h, budget, at, image);
}

/** Which layers show and at what share of their opacity, from the groups around them. */
void groupVisibility(const QList<Layer>& layers, QList<double>& share)
{
    share.fill(0.0, layers.size());
    QList<double> groups { 1.0 }; // the opacity share of each open group, 0 when it is hidden
    for (qsizetype i = layers.size() - 1; i >= 0; --i) { // top to bottom: a group's record comes before its layers
        const Layer& layer = layers[i];
        const double own = layer.hidden ? 0.0 : layer.opacity / 255.0;
        if (layer.divider == 1 || layer.divider == 2)
            groups << groups.last() * own;
        else if (layer.divider == 3 && groups.size() > 1)
            groups.removeLast();
        else if (layer.divider == 0)
            share[i] = groups.last() * own;
    }
}

/** A clipped layer is seen only where the layer it is clipped to is. */
QImage clippedTo(const QImage& image, QPoint at, const QImage& base, QPoint baseAt)
{
    QImage clipped(base.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPainter painter(&clipped);
    painter.drawImage(at - baseAt, image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, base);
    return clipped;
}

} // namespace

QByteArrayView layerInfo(QByteArrayView section, const Header& h)
{
    Cursor cursor(section);
    uint64_t length = 0;
    QByteArrayView info;
    if (!sectionLength(cursor, h.big, length) || !cursor.take(qint64(std::min<uint64_t>(length, cursor.left())), info))
        return {};
    if (!info.isEmpty())
        return info;
    uint32_t globalMask = 0;
    if (!cursor.be32(globalMask) || !cursor.skip(globalMask))
        return {};
    // 16- and 32-bit files keep their layers in a tagged block instead.
    bool found = false;
    walkTaggedBlocks(cursor, h.big, [&](const TaggedBlock& block) {
        found = block.whole
            && (block.key == fourCc("Lr16") || block.key == fourCc("Lr32") || block.key == fourCc("Layr"));
        if (found)
            info = block.bytes;
        return block.whole && !found;
    });
    return info;
}

Result composeLayers(QByteArrayView info, const Header& h, const QRect& keep, qint64 budget)
{
    QList<Layer> layers;
    if (h.mode == Bitmap || h.mode == Indexed || h.mode == Multichannel || !readLayers(info, h, layers)
        || layers.isEmpty())
        return { Outcome::Malformed, {} };
    QList<double> share;
    groupVisibility(layers, share);
    if (qint64(keep.width()) * keep.height() * 4 * 3 > budget) // the canvas, a layer and its clipped copy
        return { Outcome::TooLarge, {} };
    QImage canvas(keep.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return { Outcome::TooLarge, {} };
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.translate(-keep.topLeft());
    QImage base; // what the layers clipped to the last unclipped one are seen through
    QPoint baseAt;
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        if (layer.divider != 0 || (share[i] == 0.0 && layer.clipped))
            continue;
        QImage image;
        QPoint at;
        if (share[i] > 0.0 && !layerImage(layer, h, keep, budget, image, at))
            return { Outcome::Malformed, {} };
        if (!layer.clipped) {
            base = image; // a hidden layer hides the layers clipped to it
            baseAt = at;
        } else if (!base.isNull() && !image.isNull()) {
            image = clippedTo(image, at, base, baseAt);
            at = baseAt;
        } else {
            continue;
        }
        painter.setOpacity(share[i]);
        painter.drawImage(at, image);
    }
    painter.end();
    return { Outcome::Decoded, canvas.convertToFormat(QImage::Format_ARGB32) };
}

} // namespace forms::readers::psd
