// SPDX-License-Identifier: MIT
// PICT (QuickDraw pictures, versions 1 and 2, as Inside Macintosh: Imaging
// With QuickDraw describes them): the opcode stream is walked and its
// bitmap and pixmap opcodes drawn on a white canvas of the picture frame:
// BitsRect, BitsRgn, PackBitsRect, PackBitsRgn (1 to 8 bits with their colour
// tables), DirectBitsRect and DirectBitsRgn (16 and 32 bits), and pictures
// that QuickTime compressed (JPEG, PNG, raw). Lines, shapes and text are
// skipped; a picture made of nothing else is refused.
#include <cmath>
#include <cstring>

#include <QPainter>

#include "pictures/readers/bytes.h"
#include "pictures/readers/embedded.h"
#include "pictures/readers/packbits.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

// A QuickDraw rectangle in its stored order: top, left, bottom, right. Width and height are zero
// or negative unless valid().
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool valid() const { return right > left && bottom > top; }
};

// Reads four big-endian words sign-extended as signed 16-bit coordinates. It fails, leaving rect
// unchanged, if fewer than 8 bytes remain.
bool readRect(Cursor& cursor, Rect& rect)
{
    uint32_t v[4];
    for (uint32_t& value : v) {
        if (!cursor.be16(value))
            return false;
    }
    rect = { int(int16_t(v[0])), int(int16_t(v[1])), int(int16_t(v[2])), int(int16_t(v[3])) };
    return true;
}

/** Where the picture starts (after the optional 512-byte header) and its version, or -1. */
qsizetype pictureStart(QByteArrayView data, int& version)
{
    // Tries offset 512 first, then 0. At either, bytes 2 to 9 hold the frame, after the size word.
    // Version 1 is byte opcode 0x11 with value 0x01, and version 2 is word opcode 0x0011 followed
    // by 0x02ff.
    for (const qsizetype start : { qsizetype(512), qsizetype(0) }) {
        // Needs 14 bytes: the size word, the frame and the four version bytes.
        if (data.size() < start + 14)
            continue;
        const auto* p = reinterpret_cast<const uchar*>(data.data()) + start;
        const int top = int16_t(be16At(p + 2));
        const int left = int16_t(be16At(p + 4));
        const int bottom = int16_t(be16At(p + 6));
        const int right = int16_t(be16At(p + 8));
        if (bottom <= top || right <= left)
            continue;
        if (p[10] == 0x11 && p[11] == 0x01) {
            version = 1;
            return start;
        }
        if (p[10] == 0x00 && p[11] == 0x11 && p[12] == 0x02 && p[13] == 0xff) {
            version = 2;
            return start;
        }
    }
    return -1;
}

// Walks the opcode stream once in read(). Each pixel opcode decodes into its own image, and draw()
// or quickTime() paints it onto a frame-sized canvas. m_drawn records whether anything landed
// there.
class Picture {
public:
    Picture(QByteArrayView data, qsizetype start, int version, qint64 budget)
        : m_data(data)
        , m_start(start)
        , m_version(version)
        , m_budget(budget)
    {
    }

    Result read();

private:
    bool skip(uint32_t opcode, Cursor& cursor);
    Outcome bits(uint32_t opcode, Cursor& cursor);
    Outcome directBits(uint32_t opcode, Cursor& cursor);
    Outcome quickTime(Cursor& cursor);
    void draw(const QImage& image, const Rect& bounds, const Rect& source, const Rect& destination);
    bool rowOf(Cursor& cursor, qint64 rowBytes, bool packed, QByteArray& row);

    QByteArrayView m_data;
    // The offset of the picture's size word, and the base for the even alignment of version 2
    // opcodes.
    qsizetype m_start;
    int m_version;
    qint64 m_budget;
    // Canvas pixel (0, 0) is the frame's top-left in picture coordinates.
    Rect m_frame;
    QImage m_canvas;
    // In picture coordinates. It stays all zeros, so not valid(), until quickTime() sets it.
    Rect m_quickTimeArea; ///< where a QuickTime picture was drawn
    bool m_drawn = false;
};

Result Picture::read()
{
    // The 2-byte size word is not used; the frame follows it.
    Cursor cursor(m_data, m_start + 2);
    // pictureStart() has already found 14 bytes and a valid frame here, so this read cannot fail.
    readRect(cursor, m_frame);
    if (decodedBytes(m_frame.width(), m_frame.height()) > m_budget)
        return { Outcome::TooLarge, {} };
    // Skips the version opcode and value: 2 bytes in version 1, 4 in version 2.
    cursor.skip(m_version == 1 ? 2 : 4);
    m_canvas = QImage(m_frame.width(), m_frame.height(), QImage::Format_RGB32);
    if (m_canvas.isNull())
        return { Outcome::TooLarge, {} };
    m_canvas.fill(Qt::white);
    for (;;) {
        uint32_t opcode = 0;
        if (m_version == 2) {
            // Version 2 opcodes are words at even offsets from the picture start. Data of odd
            // length, such as a text string, leaves a pad byte; an offset of 21 skips one byte.
            cursor.skip((cursor.position() - m_start) & 1); // opcodes start on even bytes
            if (!cursor.be16(opcode))
                return { Outcome::Malformed, {} };
        } else if (!cursor.u8(opcode)) {
            return { Outcome::Malformed, {} };
        }
        if (opcode == 0x00ff || (m_version == 1 && opcode == 0xff))
            break;
        Outcome outcome = Outcome::Decoded;
        // 0x90, 0x91, 0x98 and 0x99 are bitmaps and indexed pixmaps, 0x9a and 0x9b are direct
        // pixmaps, and 0x8200 is a QuickTime picture. Everything else is skipped by its length.
        switch (opcode) {
        case 0x90:
        case 0x91:
        case 0x98:
        case 0x99:
            outcome = bits(opcode, cursor);
            break;
        case 0x9a:
        case 0x9b:
            outcome = directBits(opcode, cursor);
            break;
        case 0x8200:
            outcome = quickTime(cursor);
            break;
        default:
            if (!skip(opcode, cursor))
                outcome = Outcome::Malformed;
            break;
        }
        // The first failing opcode ends the walk, and whatever was already drawn is dropped.
        if (outcome != Outcome::Decoded)
            return { outcome, {} };
    }
    // A picture of skipped opcodes alone has drawn nothing.
    if (!m_drawn)
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, std::move(m_canvas) };
}

/** Moves past an opcode that draws nothing we show, by the data lengths QuickDraw gives each. */
bool Picture::skip(uint32_t opcode, Cursor& cursor)
{
    // Skips `before` bytes of fixed fields, then a string of a count byte and that many bytes.
    auto skipText = [&cursor](qint64 before) {
        uint32_t count = 0;
        return cursor.skip(before) && cursor.u8(count) && cursor.skip(count);
    };
    switch (opcode) {
    case 0x00:
    case 0x1c:
    case 0x1e:
        return true;
    case 0x01: // clip region
        // The region's size word counts itself, which is what the second argument allows for, as
        // in bits().
        return cursor.skipSection(2, 2);
    case 0x02:
    case 0x09:
    case 0x0a:
    case 0x10:
    case 0x20:
        return cursor.skip(8);
    case 0x03:
    case 0x05:
    case 0x08:
    case 0x0d:
    case 0x15:
    case 0x16:
    case 0x23:
    case 0xa0:
        return cursor.skip(2);
    case 0x04:
        return cursor.skip(1);
    case 0x06:
    case 0x07:
    case 0x0b:
    case 0x0c:
    case 0x0e:
    case 0x0f:
    case 0x21:
        return cursor.skip(4);
    case 0x11:
        // The version opcode's value is one byte in version 1 and a word in version 2.
        return cursor.skip(m_version == 1 ? 1 : 2);
    case 0x12:
    case 0x13:
    case 0x14:
        // Returning false makes read() report the picture as Malformed.
        return false; // pixel patterns: not in the pictures this reader is for
    case 0x1a:
    case 0x1b:
    case 0x1d:
    case 0x1f:
    case 0x22:
        return cursor.skip(6);
    case 0x28:
        return skipText(4);
    case 0x29:
    case 0x2a:
        return skipText(1);
    case 0x2b:
        return skipText(2);
    case 0x2c:
    case 0x2d:
    case 0x2e:
    case 0x2f:
        return cursor.skipSection(2);
    case 0xa1: { // long comment: kind, then a word length
        return cursor.skip(2) && cursor.skipSection(2);
    }
    case 0x0c00: // version 2 header
        return cursor.skip(24);
    default:
        break;
    }
    // Shape opcodes that carry one 8-byte rectangle.
    if ((opcode >= 0x30 && opcode <= 0x37) || (opcode >= 0x40 && opcode <= 0x47) || (opcode >= 0x50 && opcode <= 0x57))
        return cursor.skip(8);
    // Opcodes with no data: the shapes that reuse the last rectangle, polygon or region, and the
    // range 0xb0 to 0xcf.
    if ((opcode >= 0x38 && opcode <= 0x3f) || (opcode >= 0x48 && opcode <= 0x4f) || (opcode >= 0x58 && opcode <= 0x5f)
        || (opcode >= 0x78 && opcode <= 0x7f) || (opcode >= 0x88 && opcode <= 0x8f)
        || (opcode >= 0xb0 && opcode <= 0xcf))
        return true;
    // A rectangle plus two angle words makes 12 bytes; the 0x68 to 0x6f forms carry only the 4
    // angle bytes.
    if (opcode >= 0x60 && opcode <= 0x67)
        return cursor.skip(12);
    if (opcode >= 0x68 && opcode <= 0x6f)
        return cursor.skip(4);
    if ((opcode >= 0x70 && opcode <= 0x77) || (opcode >= 0x80 && opcode <= 0x87))
        return cursor.skipSection(2, 2); // polygons and regions carry their size first
    // Opcodes whose data is preceded by a word giving its length.
    if ((opcode >= 0x24 && opcode <= 0x27) || (opcode >= 0x92 && opcode <= 0x97) || (opcode >= 0x9c && opcode <= 0x9f)
        || (opcode >= 0xa2 && opcode <= 0xaf))
        return cursor.skipSection(2);
    if ((opcode >= 0xd0 && opcode <= 0xfe) || (opcode >= 0x8100 && opcode <= 0xffff))
        return cursor.skipSection(4);
    // The data is twice the high byte in bytes; for example, 0x0200 carries 4 bytes.
    if (opcode >= 0x100 && opcode <= 0x7fff)
        return cursor.skip((opcode >> 8) * 2);
    if (opcode >= 0x8000 && opcode <= 0x80ff)
        return true;
    return false;
}

/** One row of pixel data: stored as is below 8 bytes, else PackBits after a byte or word count. */
bool Picture::rowOf(Cursor& cursor, qint64 rowBytes, bool packed, QByteArray& row)
{
    // The row always ends up rowBytes long, whether stored plainly or packed.
    row.resize(qsizetype(rowBytes));
    auto* out = reinterpret_cast<uchar*>(row.data());
    // Rows under 8 bytes are stored unpacked even in PackBits opcodes.
    if (!packed || rowBytes < 8) {
        if (!cursor.has(rowBytes))
            return false;
        std::memcpy(out, cursor.here(), size_t(rowBytes));
        return cursor.skip(rowBytes);
    }
    uint32_t count = 0;
    // The packed byte count is a word when rowBytes exceeds 250, else a byte; for example,
    // rowBytes 300 reads 2 bytes.
    if (!(rowBytes > 250 ? cursor.be16(count) : cursor.u8(count)) || !cursor.has(count))
        return false;
    // Must fill exactly rowBytes, so a row that unpacks short fails.
    const bool ok = unpackBits(cursor.here(), count, out, rowBytes);
    // Advances by the stated count whether or not unpacking succeeded; ok carries the outcome.
    cursor.skip(count);
    return ok;
}

// Maps source from bounds coordinates into the image, and destination from picture coordinates
// into the canvas, scaling when they differ. For example, bounds.left 100 and source.left 110 give
// from.x 10, while frame.left 0 and destination.left 50 give to.x 50.
void Picture::draw(const QImage& image, const Rect& bounds, const Rect& source, const Rect& destination)
{
    // The bitmap a writer stores after a QuickTime picture, for readers without QuickTime, is not drawn over it.
    if (m_quickTimeArea.valid() && destination.left == m_quickTimeArea.left && destination.top == m_quickTimeArea.top
        && destination.right == m_quickTimeArea.right && destination.bottom == m_quickTimeArea.bottom)
        return;
    const QRectF from(source.left - bounds.left, source.top - bounds.top, source.width(), source.height());
    const QRectF to(
        destination.left - m_frame.left, destination.top - m_frame.top, destination.width(), destination.height());
    QPainter painter(&m_canvas);
    // Source mode replaces the canvas pixels rather than blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(to, image, from);
    m_drawn = true;
}

Outcome Picture::bits(uint32_t opcode, Cursor& cursor)
{
    uint32_t rowWord = 0;
    Rect bounds;
    if (!cursor.be16(rowWord) || !readRect(cursor, bounds) || !bounds.valid())
        return Outcome::Malformed;
    // The top bit marks a pixmap, and the low 14 bits give the row length. A plain bitmap stays 1
    // bit per pixel, with 0 white and 1 black.
    const bool pixMap = rowWord & 0x8000;
    const qint64 rowBytes = rowWord & 0x3fff;
    uint32_t pixelSize = 1;
    QList<QRgb> colours { qRgb(255, 255, 255), qRgb(0, 0, 0) };
    if (pixMap) {
        uint32_t value = 0;
        if (!cursor.skip(16) || !cursor.be16(value) || !cursor.be16(pixelSize) || !cursor.skip(16))
            return Outcome::Malformed;
        if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8)
            return Outcome::Malformed;
        uint32_t flags = 0;
        uint32_t last = 0;
        // The colour table is a flags word, the highest entry index, then last + 1 entries of 8
        // bytes each. Each entry holds an index word and three 16-bit components, of which the
        // high bytes are used. Flag 0x8000 makes an entry's position its index.
        if (!cursor.skip(4) || !cursor.be16(flags) || !cursor.be16(last) || last > 255 || !cursor.has((last + 1) * 8))
            return Outcome::Malformed;
        // The palette has 2^pixelSize entries, black until set, and indexes beyond it are ignored.
        colours = QList<QRgb>(1 << pixelSize, qRgb(0, 0, 0));
        for (uint32_t i = 0; i <= last; ++i) {
            const uchar* e = cursor.here() + i * 8;
            const uint32_t index = (flags & 0x8000) ? i : be16At(e);
            if (index < uint32_t(colours.size()))
                colours[int(index)] = qRgb(e[2], e[4], e[6]);
        }
        cursor.skip((last + 1) * 8);
    }
    Rect source;
    Rect destination;
    if (!readRect(cursor, source) || !readRect(cursor, destination) || !cursor.skip(2))
        return Outcome::Malformed;
    // The region opcodes carry a region after the mode word.
    if ((opcode == 0x91 || opcode == 0x99)) {
        if (!cursor.skipSection(2, 2)) // the region, whose size counts its own word
            return Outcome::Malformed;
    }
    if (decodedBytes(bounds.width(), bounds.height()) > m_budget)
        return Outcome::TooLarge;
    // rowBytes must hold width * pixelSize bits. has(height) is a lower bound, since every row
    // takes at least one byte.
    if (rowBytes * 8 < qint64(bounds.width()) * pixelSize || !cursor.has(bounds.height()))
        return Outcome::Malformed;
    QImage image(bounds.width(), bounds.height(), QImage::Format_RGB32);
    if (image.isNull())
        return Outcome::TooLarge;
    QByteArray row;
    const bool packed = opcode == 0x98 || opcode == 0x99;
    // Pixels fill each byte from its high bits down. For example, with pixelSize 2 (perByte 4,
    // mask 3), x = 5 reads byte 1 shifted right by 4.
    const uint32_t perByte = 8 / pixelSize;
    const uint32_t mask = (1u << pixelSize) - 1;
    for (int y = 0; y < bounds.height(); ++y) {
        if (!rowOf(cursor, rowBytes, packed, row))
            return Outcome::Malformed;
        const auto* in = reinterpret_cast<const uchar*>(row.constData());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bounds.width(); ++x) {
            const uint32_t shift = (perByte - 1 - uint32_t(x) % perByte) * pixelSize;
            out[x] = colours[int((in[uint32_t(x) / perByte] >> shift) & mask)];
        }
    }
    draw(image, bounds, source, destination);
    return Outcome::Decoded;
}

Outcome Picture::directBits(uint32_t opcode, Cursor& cursor)
{
    uint32_t rowWord = 0;
    Rect bounds;
    uint32_t packType = 0;
    uint32_t pixelSize = 0;
    uint32_t components = 0;
    // Skips 4 bytes, then reads the pixmap's row word, bounds, packing type, pixel size and
    // component count, skipping the fields between them.
    if (!cursor.skip(4) || !cursor.be16(rowWord) || !readRect(cursor, bounds) || !bounds.valid() || !cursor.skip(2)
        || !cursor.be16(packType) || !cursor.skip(14) || !cursor.be16(pixelSize) || !cursor.be16(components)
        || !cursor.skip(14))
        return Outcome::Malformed;
    Rect source;
    Rect destination;
    if (!readRect(cursor, source) || !readRect(cursor, destination) || !cursor.skip(2))
        return Outcome::Malformed;
    if (opcode == 0x9b) {
        if (!cursor.skipSection(2, 2)) // the region, whose size counts its own word
            return Outcome::Malformed;
    }
    const qint64 rowBytes = rowWord & 0x3fff;
    const qint64 width = bounds.width();
    if ((pixelSize != 16 && pixelSize != 32) || (pixelSize == 32 && components != 3 && components != 4))
        return Outcome::Malformed;
    // A packing type of 0 means the usual one for the depth: 3 for 16 bits, 4 for 32.
    if (packType == 0)
        packType = pixelSize == 16 ? 3 : 4;
    // Rows under 8 bytes are always stored unpacked.
    if (rowBytes < 8)
        packType = 1;
    if (rowBytes < width * (pixelSize / 8) || (packType == 3 && pixelSize != 16) || (packType == 4 && pixelSize != 32)
        || packType > 4)
        return Outcome::Malformed;
    if (decodedBytes(bounds.width(), bounds.height()) > m_budget)
        return Outcome::TooLarge;
    if (!cursor.has(bounds.height()))
        return Outcome::Malformed;
    QImage image(bounds.width(), bounds.height(), QImage::Format_RGB32);
    if (image.isNull())
        return Outcome::TooLarge;
    // At least width * 4 bytes, so four unpacked planes fit even when rowBytes is smaller.
    QByteArray row(qsizetype(std::max(rowBytes, width * 4)), Qt::Uninitialized);
    auto* buffer = reinterpret_cast<uchar*>(row.data());
    for (int y = 0; y < bounds.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (packType == 1 || packType == 2) {
            // Type 2 rows are 3 bytes of red, green and blue per pixel. Type 1 rows are rowBytes
            // long, and their 32-bit pixels drop the first byte.
            const qint64 bytes = packType == 2 ? width * 3 : rowBytes;
            if (!cursor.has(bytes))
                return Outcome::Malformed;
            const uchar* in = cursor.here();
            for (qint64 x = 0; x < width; ++x) {
                if (pixelSize == 16) {
                    const uint32_t v = be16At(in + 2 * x);
                    // A 16-bit pixel is x RRRRR GGGGG BBBBB. Each 5-bit value becomes 8 bits by
                    // repeating its top bits: 31 gives 255, and 16 gives 132.
                    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    out[x] = qRgb(int((r << 3) | (r >> 2)), int((g << 3) | (g >> 2)), int((b << 3) | (b >> 2)));
                } else if (packType == 2) {
                    out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
                } else {
                    out[x] = qRgb(in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]);
                }
            }
            cursor.skip(bytes);
            continue;
        }
        uint32_t count = 0;
        if (!(rowBytes > 250 ? cursor.be16(count) : cursor.u8(count)) || !cursor.has(count))
            return Outcome::Malformed;
        if (packType == 3) {
            // Must produce exactly two bytes per pixel.
            if (!unpackBitsWords(cursor.here(), count, buffer, width * 2))
                return Outcome::Malformed;
            for (qint64 x = 0; x < width; ++x) {
                const uint32_t v = be16At(buffer + 2 * x);
                const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                out[x] = qRgb(int((r << 3) | (r >> 2)), int((g << 3) | (g >> 2)), int((b << 3) | (b >> 2)));
            }
        } else {
            // One plane per component in the row: alpha (when four), red, green, blue. Some writers
            // store four planes while declaring three: the planes that came decide.
            qint64 produced = 0;
            if (!unpackAllBits(cursor.here(), count, buffer, row.size(), produced)
                || (produced != width * 3 && produced != width * 4))
                return Outcome::Malformed;
            // Four planes put alpha first, so red starts one plane later; for example, width 10
            // and produced 40 put red at byte 10.
            const uchar* red = buffer + (produced == width * 4 ? width : 0);
            const uchar* green = red + width;
            const uchar* blue = green + width;
            for (qint64 x = 0; x < width; ++x)
                out[x] = qRgb(red[x], green[x], blue[x]);
        }
        cursor.skip(count);
    }
    draw(image, bounds, source, destination);
    return Outcome::Decoded;
}

/** A picture QuickTime compressed: its placement, then an image description and the data. */
Outcome Picture::quickTime(Cursor& cursor)
{
    QByteArrayView section;
    // Opcode 0x8200 carries its data behind a 4-byte length.
    if (!cursor.takeSection(4, section))
        return Outcome::Malformed;
    Cursor body(section);
    uint32_t matrix[9] = {};
    uint32_t matteSize = 0;
    uint32_t maskSize = 0;
    Rect source;
    if (!body.skip(2))
        return Outcome::Malformed;
    for (uint32_t& value : matrix) {
        if (!body.be32(value))
            return Outcome::Malformed;
    }
    // The section holds 2 bytes, a 3x3 matrix of 32-bit values, the matte size, 10 bytes, the
    // source rectangle, 4 bytes, the mask size, then the matte and mask data, all skipped.
    if (!body.be32(matteSize) || !body.skip(8 + 2) || !readRect(body, source) || !source.valid() || !body.skip(4)
        || !body.be32(maskSize) || !body.skip(matteSize) || !body.skip(maskSize))
        return Outcome::Malformed;
    uint32_t descriptionSize = 0;
    if (!body.has(4))
        return Outcome::Malformed;
    descriptionSize = be32At(body.here());
    QByteArrayView description;
    // The description begins with its own size, and one shorter than 86 bytes is refused, so the
    // data size read at offset 44 lies within it.
    if (descriptionSize < 86 || !body.take(descriptionSize, description))
        return Outcome::Malformed;
    const uint32_t dataSize = be32At(reinterpret_cast<const uchar*>(description.data()) + 44);
    QByteArrayView data;
    // A zero data size, or one larger than what remains, takes the rest of the section instead.
    if (!body.take(dataSize > 0 && body.has(dataSize) ? dataSize : body.left(), data))
        return Outcome::Malformed;
    Result picture = decodeImageDescription(description, data, m_budget);
    if (picture.outcome != Outcome::Decoded)
        return picture.outcome;
    // The matrix places the source rectangle: scale and translation, in 16.16 fixed point.
    const double scaleX = int32_t(matrix[0]) / 65536.0;
    const double scaleY = int32_t(matrix[4]) / 65536.0;
    const double moveX = int32_t(matrix[6]) / 65536.0;
    const double moveY = int32_t(matrix[7]) / 65536.0;
    const QRectF to(source.left * scaleX + moveX - m_frame.left, source.top * scaleY + moveY - m_frame.top,
        source.width() * scaleX, source.height() * scaleY);
    QPainter painter(&m_canvas);
    // SourceOver lets transparent pixels of the picture keep the white canvas beneath them.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(to, picture.image);
    m_drawn = true;
    // Stored back in picture coordinates, rounded, for draw() to compare with later destinations.
    m_quickTimeArea = { int(std::lround(to.top() + m_frame.top)), int(std::lround(to.left() + m_frame.left)),
        int(std::lround(to.bottom() + m_frame.top)), int(std::lround(to.right() + m_frame.left)) };
    return Outcome::Decoded;
}

} // namespace

// The header variant is recognised only when head holds at least 526 bytes.
bool isPict(QByteArrayView head)
{
    int version = 0;
    return pictureStart(head, version) >= 0;
}

Result readPict(QByteArrayView data, qint64 budget)
{
    int version = 0;
    const qsizetype start = pictureStart(data, version);
    // Returns a default Result without decoding when neither offset holds a picture start.
    if (start < 0)
        return {};
    return Picture(data, start, version, budget).read();
}

} // namespace forms::readers
