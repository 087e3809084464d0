// SPDX-License-Identifier: MIT
// PICT (QuickDraw pictures, versions 1 and 2, as Inside Macintosh: Imaging
// With QuickDraw describes them): the opcode stream is walked and its
// bitmap and pixmap opcodes drawn on a white canvas of the picture frame
// (its part that a screen shows; of each bitmap, only the pixels that reach
// that part are kept, while every row is read and checked):
// BitsRect, BitsRgn, PackBitsRect, PackBitsRgn (1 to 8 bits with their colour
// tables), DirectBitsRect and DirectBitsRgn (16 and 32 bits), and pictures
// that QuickTime compressed (JPEG, PNG, raw). Lines, shapes and text are
// skipped; a picture made of nothing else is refused.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <QPainter>

#include "pictures/readers/bytes.h"
#include "pictures/readers/embedded.h"
#include "pictures/readers/keptrows.h"
#include "pictures/readers/packbits.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool valid() const { return right > left && bottom > top; }
};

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
    for (const qsizetype start : { qsizetype(512), qsizetype(0) }) {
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

/** One PICT's drawing: its opcodes replayed onto a canvas the size of its frame. */
class PictDrawing {
public:
    PictDrawing(QByteArrayView data, qsizetype start, int version, const Limits& limits)
        : m_data(data)
        , m_start(start)
        , m_version(version)
        , m_budget(limits.budget)
        , m_region(limits.region)
    {
    }

    Result read();

private:
    bool skip(uint32_t opcode, Cursor& cursor);
    Outcome bits(uint32_t opcode, Cursor& cursor);
    Outcome directBits(uint32_t opcode, Cursor& cursor);
    Outcome quickTime(Cursor& cursor);
    QRect reach(const Rect& bounds, const Rect& source, const Rect& destination) const;
    bool covered(const Rect& destination) const;
    void draw(const QImage& kept, const QPoint& at, const Rect& bounds, const Rect& source, const Rect& destination);
    bool rowOf(Cursor& cursor, qint64 rowBytes, bool packed, QByteArray& row);

    QByteArrayView m_data;
    qsizetype m_start;
    int m_version;
    qint64 m_budget;
    QSize m_region;
    Rect m_frame;
    QImage m_canvas;
    Rect m_quickTimeArea; ///< where a QuickTime picture was drawn
    bool m_drawn = false;
};

Result PictDrawing::read()
{
    Cursor cursor(m_data, m_start + 2);
    // pictureStart saw the frame's and the version's bytes: this read and the skip after it cannot fail.
    if (!readRect(cursor, m_frame))
        return { Outcome::Malformed, {} };
    // The canvas is the frame's top-left part that a screen shows: what is drawn beyond it is clipped.
    const QRect keep = keptRect(QSize(m_frame.width(), m_frame.height()), { m_budget, m_region });
    if (decodedBytes(keep.width(), keep.height()) > m_budget)
        return { Outcome::TooLarge, {} };
    m_budget -= decodedBytes(keep.width(), keep.height());
    cursor.skip(m_version == 1 ? 2 : 4);
    m_canvas = QImage(keep.size(), QImage::Format_RGB32);
    if (m_canvas.isNull())
        return { Outcome::TooLarge, {} };
    m_canvas.fill(Qt::white);
    for (;;) {
        uint32_t opcode = 0;
        if (m_version == 2) {
            cursor.skip((cursor.position() - m_start) & 1); // opcodes start on even bytes
            if (!cursor.be16(opcode))
                return { Outcome::Malformed, {} };
        } else if (!cursor.u8(opcode)) {
            return { Outcome::Malformed, {} };
        }
        if (opcode == 0x00ff || (m_version == 1 && opcode == 0xff))
            break;
        Outcome outcome = Outcome::Decoded;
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
        if (outcome != Outcome::Decoded)
            return { outcome, {} };
    }
    if (!m_drawn)
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, std::move(m_canvas), QSize(m_frame.width(), m_frame.height()) };
}

/** How the data of an opcode that draws nothing we show is laid out, as QuickDraw gives it. */
enum class Data : quint8 {
    Fixed, ///< `bytes` bytes
    Sized, ///< a word length, then the data; `bytes` of the length count the word itself
    LongSized, ///< a long length, then the data
    Text, ///< `bytes` bytes, a count byte, then that many characters
    LongComment, ///< a kind word, then a word length and the data
    Version, ///< 1 byte in version 1, 2 in version 2
    Reserved, ///< two bytes for each of the opcode's high byte
    Refused, ///< pixel patterns: not in the pictures this reader is for
};

struct Opcodes {
    uint32_t first;
    uint32_t last;
    Data data;
    int bytes = 0;
};

// Opcodes missing here (0x17 to 0x19) are refused; the bitmap, pixmap and
// QuickTime opcodes and the end are handled before this table is asked.
constexpr Opcodes kSkipped[] = {
    { 0x00, 0x00, Data::Fixed }, // no operation
    { 0x01, 0x01, Data::Sized, 2 }, // clip region
    { 0x02, 0x02, Data::Fixed, 8 }, // background pattern
    { 0x03, 0x03, Data::Fixed, 2 }, // text font
    { 0x04, 0x04, Data::Fixed, 1 }, // text face
    { 0x05, 0x05, Data::Fixed, 2 }, // text mode
    { 0x06, 0x07, Data::Fixed, 4 }, // space extra, pen size
    { 0x08, 0x08, Data::Fixed, 2 }, // pen mode
    { 0x09, 0x0a, Data::Fixed, 8 }, // pen and fill patterns
    { 0x0b, 0x0c, Data::Fixed, 4 }, // oval size, origin
    { 0x0d, 0x0d, Data::Fixed, 2 }, // text size
    { 0x0e, 0x0f, Data::Fixed, 4 }, // foreground and background colours
    { 0x10, 0x10, Data::Fixed, 8 }, // text ratio
    { 0x11, 0x11, Data::Version },
    { 0x12, 0x14, Data::Refused },
    { 0x15, 0x16, Data::Fixed, 2 }, // fractional pen position, character extra
    { 0x1a, 0x1b, Data::Fixed, 6 }, // RGB foreground and background colours
    { 0x1c, 0x1c, Data::Fixed }, // highlight mode
    { 0x1d, 0x1d, Data::Fixed, 6 }, // highlight colour
    { 0x1e, 0x1e, Data::Fixed }, // default highlight
    { 0x1f, 0x1f, Data::Fixed, 6 }, // operation colour
    { 0x20, 0x20, Data::Fixed, 8 }, // line
    { 0x21, 0x21, Data::Fixed, 4 }, // line from
    { 0x22, 0x22, Data::Fixed, 6 }, // short line
    { 0x23, 0x23, Data::Fixed, 2 }, // short line from
    { 0x24, 0x27, Data::Sized }, // reserved
    { 0x28, 0x28, Data::Text, 4 }, // long text
    { 0x29, 0x2a, Data::Text, 1 }, // horizontal and vertical text
    { 0x2b, 0x2b, Data::Text, 2 }, // text at both offsets
    { 0x2c, 0x2f, Data::Sized }, // font name and reserved
    { 0x30, 0x37, Data::Fixed, 8 }, // rectangles
    { 0x38, 0x3f, Data::Fixed }, // the same rectangle again
    { 0x40, 0x47, Data::Fixed, 8 }, // rounded rectangles
    { 0x48, 0x4f, Data::Fixed },
    { 0x50, 0x57, Data::Fixed, 8 }, // ovals
    { 0x58, 0x5f, Data::Fixed },
    { 0x60, 0x67, Data::Fixed, 12 }, // arcs
    { 0x68, 0x6f, Data::Fixed, 4 },
    { 0x70, 0x77, Data::Sized, 2 }, // polygons carry their size first
    { 0x78, 0x7f, Data::Fixed },
    { 0x80, 0x87, Data::Sized, 2 }, // regions too
    { 0x88, 0x8f, Data::Fixed },
    { 0x92, 0x97, Data::Sized }, // reserved
    { 0x9c, 0x9f, Data::Sized },
    { 0xa0, 0xa0, Data::Fixed, 2 }, // short comment
    { 0xa1, 0xa1, Data::LongComment },
    { 0xa2, 0xaf, Data::Sized }, // reserved
    { 0xb0, 0xcf, Data::Fixed },
    { 0xd0, 0xfe, Data::LongSized },
    { 0x0100, 0x7fff, Data::Reserved }, // the version 2 header 0x0c00 among them
    { 0x8000, 0x80ff, Data::Fixed },
    { 0x8100, 0xffff, Data::LongSized },
};

/** Moves past an opcode that draws nothing we show. */
bool PictDrawing::skip(uint32_t opcode, Cursor& cursor)
{
    const auto* found = std::find_if(std::begin(kSkipped), std::end(kSkipped),
        [opcode](const Opcodes& range) { return opcode >= range.first && opcode <= range.last; });
    if (found == std::end(kSkipped))
        return false;
    uint32_t count = 0;
    switch (found->data) {
    case Data::Fixed:
        return cursor.skip(found->bytes);
    case Data::Sized:
        return cursor.skipSection(2, found->bytes);
    case Data::LongSized:
        return cursor.skipSection(4);
    case Data::Text:
        return cursor.skip(found->bytes) && cursor.u8(count) && cursor.skip(count);
    case Data::LongComment:
        return cursor.skip(2) && cursor.skipSection(2);
    case Data::Version:
        return cursor.skip(m_version == 1 ? 1 : 2);
    case Data::Reserved:
        return cursor.skip(qint64(opcode >> 8) * 2);
    case Data::Refused:
        break;
    }
    return false;
}

/** A packed row's bytes behind their count: a word for rows over 250 bytes, else a byte. */
bool takePackedRow(Cursor& cursor, qint64 rowBytes, QByteArrayView& packed)
{
    return cursor.takeSection(rowBytes > 250 ? 2 : 1, packed);
}

const uchar* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const uchar*>(view.data());
}

/**
 * The fewest bytes a row of rowBytes takes in the file: all of them when
 * stored as they are, else its byte count and two bytes a run of 128.
 */
qint64 leastRowBytes(qint64 rowBytes, bool packed)
{
    if (!packed || rowBytes < 8)
        return rowBytes;
    return (rowBytes > 250 ? 2 : 1) + (rowBytes + 127) / 128 * 2;
}

/** One row of pixel data: stored as is below 8 bytes, else PackBits after a byte or word count. */
bool PictDrawing::rowOf(Cursor& cursor, qint64 rowBytes, bool packed, QByteArray& row)
{
    row.resize(qsizetype(rowBytes));
    auto* out = reinterpret_cast<uchar*>(row.data());
    if (!packed || rowBytes < 8) {
        if (!cursor.has(rowBytes))
            return false;
        std::memcpy(out, cursor.here(), size_t(rowBytes));
        return cursor.skip(rowBytes);
    }
    QByteArrayView stored;
    return takePackedRow(cursor, rowBytes, stored) && unpackBits(bytesOf(stored), stored.size(), out, rowBytes);
}

/**
 * The pixels of a bitmap of bounds that can reach the canvas when its
 * source rectangle is drawn into destination, with a pixel to spare on each
 * side for the rounding of a scaled drawing; empty when none can.
 */
QRect PictDrawing::reach(const Rect& bounds, const Rect& source, const Rect& destination) const
{
    if (!source.valid() || !destination.valid())
        return {};
    const QRectF to(
        destination.left - m_frame.left, destination.top - m_frame.top, destination.width(), destination.height());
    const QRectF shown = to.intersected(QRectF(m_canvas.rect()));
    if (shown.isEmpty())
        return {};
    const double perX = double(destination.width()) / source.width();
    const double perY = double(destination.height()) / source.height();
    const double left = source.left - bounds.left + (shown.left() - to.left()) / perX;
    const double top = source.top - bounds.top + (shown.top() - to.top()) / perY;
    const double right = source.left - bounds.left + (shown.right() - to.left()) / perX;
    const double bottom = source.top - bounds.top + (shown.bottom() - to.top()) / perY;
    const QRect spared(QPoint(int(std::floor(left)) - 1, int(std::floor(top)) - 1),
        QPoint(int(std::ceil(right)), int(std::ceil(bottom))));
    return spared.intersected(QRect(0, 0, bounds.width(), bounds.height()));
}

/** Whether destination is where a QuickTime picture was drawn: the bitmap stored after it for readers without
 * QuickTime. */
bool PictDrawing::covered(const Rect& destination) const
{
    return m_quickTimeArea.valid() && destination.left == m_quickTimeArea.left && destination.top == m_quickTimeArea.top
        && destination.right == m_quickTimeArea.right && destination.bottom == m_quickTimeArea.bottom;
}

/** Draws the kept part of a bitmap, whose top-left pixel is the bitmap's pixel at. */
void PictDrawing::draw(
    const QImage& kept, const QPoint& at, const Rect& bounds, const Rect& source, const Rect& destination)
{
    m_drawn = true;
    if (kept.isNull() || covered(destination))
        return;
    // The whole source rectangle, moved to the kept part: the painter clips it to the kept
    // pixels and the target in proportion, so each pixel lands where the whole bitmap's would.
    const QRectF from(
        source.left - bounds.left - at.x(), source.top - bounds.top - at.y(), source.width(), source.height());
    const QRectF to(
        destination.left - m_frame.left, destination.top - m_frame.top, destination.width(), destination.height());
    QPainter painter(&m_canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(to, kept, from);
}

/** Where a bitmap goes: source and destination rectangles, the transfer mode, and the mask region of a Rgn opcode. */
bool readPlacement(Cursor& cursor, bool withRegion, Rect& source, Rect& destination)
{
    if (!readRect(cursor, source) || !readRect(cursor, destination) || !cursor.skip(2))
        return false;
    return !withRegion || cursor.skipSection(2, 2);
}

/** A pixmap's colour table: each entry's index, or the entries in order where the flags say so. */
bool readColourTable(Cursor& cursor, uint32_t pixelSize, QList<QRgb>& colours)
{
    uint32_t flags = 0;
    uint32_t last = 0;
    QByteArrayView entries;
    if (!cursor.skip(4) || !cursor.be16(flags) || !cursor.be16(last) || last > 255
        || !cursor.take(qint64(last + 1) * 8, entries))
        return false;
    colours = QList<QRgb>(1 << pixelSize, qRgb(0, 0, 0));
    for (uint32_t i = 0; i <= last; ++i) {
        const uchar* e = bytesOf(entries) + qsizetype(i) * 8;
        const uint32_t index = (flags & 0x8000) ? i : be16At(e);
        if (index < uint32_t(colours.size()))
            colours[int(index)] = qRgb(e[2], e[4], e[6]);
    }
    return true;
}

/** Pixels [first, first + count) of a row of 1, 2, 4 or 8-bit colour numbers, the leftmost pixel in the high bits. */
void indexedRow(const uchar* in, uint32_t pixelSize, const QList<QRgb>& colours, QRgb* out, int first, int count)
{
    const uint32_t perByte = 8 / pixelSize;
    const uint32_t mask = (1u << pixelSize) - 1;
    for (int i = 0; i < count; ++i) {
        const auto x = uint32_t(first + i);
        const uint32_t shift = (perByte - 1 - x % perByte) * pixelSize;
        out[i] = colours[int((in[x / perByte] >> shift) & mask)];
    }
}

/** The kept pixels of a bitmap: a null image when none are kept. */
QImage keptImage(const QRect& kept)
{
    return kept.isEmpty() ? QImage() : QImage(kept.size(), QImage::Format_RGB32);
}

/** Where row y of a bitmap goes in the kept pixels, or null when the row is not kept. */
QRgb* keptLine(QImage& image, const QRect& kept, int y)
{
    if (image.isNull() || y < kept.top() || y > kept.bottom())
        return nullptr;
    return reinterpret_cast<QRgb*>(image.scanLine(y - kept.top()));
}

Outcome PictDrawing::bits(uint32_t opcode, Cursor& cursor)
{
    uint32_t rowWord = 0;
    Rect bounds;
    if (!cursor.be16(rowWord) || !readRect(cursor, bounds) || !bounds.valid())
        return Outcome::Malformed;
    const qint64 rowBytes = rowWord & 0x3fff;
    uint32_t pixelSize = 1;
    QList<QRgb> colours { qRgb(255, 255, 255), qRgb(0, 0, 0) };
    if (rowWord & 0x8000) { // a pixmap, with its depth and colour table
        if (!cursor.skip(18) || !cursor.be16(pixelSize) || !cursor.skip(16))
            return Outcome::Malformed;
        if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8)
            return Outcome::Malformed;
        if (!readColourTable(cursor, pixelSize, colours))
            return Outcome::Malformed;
    }
    Rect source;
    Rect destination;
    if (!readPlacement(cursor, opcode == 0x91 || opcode == 0x99, source, destination))
        return Outcome::Malformed;
    // Every row is read and unpacked, only the pixels that reach the canvas are kept.
    const QRect kept = reach(bounds, source, destination);
    if (decodedBytes(kept.width(), kept.height()) + rowBytes > m_budget)
        return Outcome::TooLarge;
    const bool packed = opcode == 0x98 || opcode == 0x99;
    if (rowBytes * 8 < qint64(bounds.width()) * pixelSize
        || !cursor.has(bounds.height() * leastRowBytes(rowBytes, packed)))
        return Outcome::Malformed;
    QImage image = keptImage(kept);
    if (!kept.isEmpty() && image.isNull())
        return Outcome::TooLarge;
    QByteArray row;
    for (int y = 0; y < bounds.height(); ++y) {
        if (!rowOf(cursor, rowBytes, packed, row))
            return Outcome::Malformed;
        if (QRgb* out = keptLine(image, kept, y))
            indexedRow(bytesOf(row), pixelSize, colours, out, kept.left(), kept.width());
    }
    draw(image, kept.topLeft(), bounds, source, destination);
    return Outcome::Decoded;
}

/** The pixmap of a DirectBitsRect or DirectBitsRgn: its rows, bounds and how they are stored. */
struct DirectPixMap {
    qint64 rowBytes = 0;
    Rect bounds;
    uint32_t packType = 0;
    uint32_t pixelSize = 0;
    uint32_t components = 0;

    qint64 width() const { return bounds.width(); }
};

/** Reads the pixmap, settling its pack type: false for one that this reader cannot take. */
bool readDirectPixMap(Cursor& cursor, DirectPixMap& map)
{
    uint32_t rowWord = 0;
    if (!cursor.skip(4) || !cursor.be16(rowWord) || !readRect(cursor, map.bounds) || !map.bounds.valid()
        || !cursor.skip(2) || !cursor.be16(map.packType) || !cursor.skip(14) || !cursor.be16(map.pixelSize)
        || !cursor.be16(map.components) || !cursor.skip(14))
        return false;
    map.rowBytes = rowWord & 0x3fff;
    if ((map.pixelSize != 16 && map.pixelSize != 32)
        || (map.pixelSize == 32 && map.components != 3 && map.components != 4))
        return false;
    if (map.packType == 0)
        map.packType = map.pixelSize == 16 ? 3 : 4;
    if (map.rowBytes < 8)
        map.packType = 1;
    return map.rowBytes >= map.width() * (map.pixelSize / 8) && (map.packType != 3 || map.pixelSize == 16)
        && (map.packType != 4 || map.pixelSize == 32) && map.packType <= 4;
}

QRgb fromFifteen(uint32_t v)
{
    const uint32_t r = (v >> 10) & 31;
    const uint32_t g = (v >> 5) & 31;
    const uint32_t b = v & 31;
    return qRgb(int((r << 3) | (r >> 2)), int((g << 3) | (g >> 2)), int((b << 3) | (b >> 2)));
}

/** The pixels of a row that are kept: [first, first + count) into out, or none when out is null. */
struct KeptPixels {
    QRgb* out = nullptr;
    qint64 first = 0;
    qint64 count = 0;
};

/** A row stored as is: 16-bit pixels, 24-bit ones (pack type 2) or 32-bit ones with a pad byte first. */
void storedDirectRow(const uchar* in, const DirectPixMap& map, const KeptPixels& kept)
{
    for (qint64 i = 0; i < kept.count; ++i) {
        const qint64 x = kept.first + i;
        if (map.pixelSize == 16)
            kept.out[i] = fromFifteen(be16At(in + 2 * x));
        else if (map.packType == 2)
            kept.out[i] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        else
            kept.out[i] = qRgb(in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]);
    }
}

/** A packed row, unpacked whole to be checked: 16-bit words (pack type 3), or one plane per component (4). */
bool packedDirectRow(QByteArrayView packed, const DirectPixMap& map, QByteArray& buffer, const KeptPixels& kept)
{
    const qint64 width = map.width();
    auto* unpacked = reinterpret_cast<uchar*>(buffer.data());
    if (map.packType == 3) {
        if (!unpackBitsWords(bytesOf(packed), packed.size(), unpacked, width * 2))
            return false;
        for (qint64 i = 0; i < kept.count; ++i)
            kept.out[i] = fromFifteen(be16At(unpacked + 2 * (kept.first + i)));
        return true;
    }
    // Alpha (when four planes), red, green, blue. Some writers store four
    // planes while declaring three: the planes that came decide.
    qint64 produced = 0;
    if (!unpackAllBits(bytesOf(packed), packed.size(), unpacked, buffer.size(), produced)
        || (produced != width * 3 && produced != width * 4))
        return false;
    const uchar* red = unpacked + (produced == width * 4 ? width : 0) + kept.first;
    const uchar* green = red + width;
    const uchar* blue = green + width;
    for (qint64 i = 0; i < kept.count; ++i)
        kept.out[i] = qRgb(red[i], green[i], blue[i]);
    return true;
}

bool directRow(Cursor& cursor, const DirectPixMap& map, QByteArray& buffer, const KeptPixels& kept)
{
    if (map.packType == 1 || map.packType == 2) {
        const qint64 bytes = map.packType == 2 ? map.width() * 3 : map.rowBytes;
        if (!cursor.has(bytes))
            return false;
        storedDirectRow(cursor.here(), map, kept);
        return cursor.skip(bytes);
    }
    QByteArrayView packed;
    return takePackedRow(cursor, map.rowBytes, packed) && packedDirectRow(packed, map, buffer, kept);
}

Outcome PictDrawing::directBits(uint32_t opcode, Cursor& cursor)
{
    DirectPixMap map;
    Rect source;
    Rect destination;
    if (!readDirectPixMap(cursor, map) || !readPlacement(cursor, opcode == 0x9b, source, destination))
        return Outcome::Malformed;
    const QRect kept = reach(map.bounds, source, destination);
    const qint64 rowBuffer = std::max(map.rowBytes, map.width() * 4);
    if (decodedBytes(kept.width(), kept.height()) + rowBuffer > m_budget)
        return Outcome::TooLarge;
    if (!cursor.has(map.bounds.height() * leastRowBytes(map.rowBytes, map.packType != 1)))
        return Outcome::Malformed;
    QImage image = keptImage(kept);
    if (!kept.isEmpty() && image.isNull())
        return Outcome::TooLarge;
    QByteArray buffer(qsizetype(rowBuffer), Qt::Uninitialized);
    for (int y = 0; y < map.bounds.height(); ++y) {
        QRgb* out = keptLine(image, kept, y);
        if (!directRow(cursor, map, buffer, { out, kept.left(), out ? kept.width() : 0 }))
            return Outcome::Malformed;
    }
    draw(image, kept.topLeft(), map.bounds, source, destination);
    return Outcome::Decoded;
}

/** A picture QuickTime compressed: its placement, then an image description and the data. */
Outcome PictDrawing::quickTime(Cursor& cursor)
{
    QByteArrayView section;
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
    if (!body.be32(matteSize) || !body.skip(8 + 2) || !readRect(body, source) || !source.valid() || !body.skip(4)
        || !body.be32(maskSize) || !body.skip(matteSize) || !body.skip(maskSize))
        return Outcome::Malformed;
    uint32_t descriptionSize = 0;
    if (!body.has(4))
        return Outcome::Malformed;
    descriptionSize = be32At(body.here());
    QByteArrayView description;
    if (descriptionSize < 86 || !body.take(descriptionSize, description))
        return Outcome::Malformed;
    const uint32_t dataSize = be32At(reinterpret_cast<const uchar*>(description.data()) + 44);
    QByteArrayView data;
    if (!body.take(dataSize > 0 && body.has(dataSize) ? dataSize : body.left(), data))
        return Outcome::Malformed;
    // The matrix places the source rectangle: scale and translation, in 16.16 fixed point.
    const double scaleX = int32_t(matrix[0]) / 65536.0;
    const double scaleY = int32_t(matrix[4]) / 65536.0;
    const double moveX = int32_t(matrix[6]) / 65536.0;
    const double moveY = int32_t(matrix[7]) / 65536.0;
    QRectF to(source.left * scaleX + moveX - m_frame.left, source.top * scaleY + moveY - m_frame.top,
        source.width() * scaleX, source.height() * scaleY);
    // Only the embedded picture's top-left part that reaches the canvas is decoded.
    QSize reach;
    if (scaleX > 0 && scaleY > 0 && source.width() > 0 && source.height() > 0) {
        const double perX = source.width() * scaleX / source.width();
        const double perY = source.height() * scaleY / source.height();
        reach = QSize(int(std::clamp(std::ceil((m_canvas.width() - to.left()) / perX), 1.0, 65536.0)),
            int(std::clamp(std::ceil((m_canvas.height() - to.top()) / perY), 1.0, 65536.0)));
    }
    Result picture = decodeImageDescription(description, data, { m_budget, reach });
    if (picture.outcome != Outcome::Decoded)
        return picture.outcome;
    // The whole picture is drawn into to: a part of it into the matching part.
    const QSize whole(std::max(1, int(be16At(reinterpret_cast<const uchar*>(description.data()) + 32))),
        std::max(1, int(be16At(reinterpret_cast<const uchar*>(description.data()) + 34))));
    const QRectF drawn(to.topLeft(),
        QSizeF(
            to.width() * picture.image.width() / whole.width(), to.height() * picture.image.height() / whole.height()));
    QPainter painter(&m_canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(drawn, picture.image);
    m_drawn = true;
    m_quickTimeArea = { int(std::lround(to.top() + m_frame.top)), int(std::lround(to.left() + m_frame.left)),
        int(std::lround(to.bottom() + m_frame.top)), int(std::lround(to.right() + m_frame.left)) };
    return Outcome::Decoded;
}

} // namespace

bool isPict(QByteArrayView head)
{
    int version = 0;
    return pictureStart(head, version) >= 0;
}

Result readPict(QByteArrayView data, const Limits& limits)
{
    int version = 0;
    const qsizetype start = pictureStart(data, version);
    if (start < 0)
        return {};
    return PictDrawing(data, start, version, limits).read();
}

} // namespace forms::readers
