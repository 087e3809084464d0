// SPDX-License-Identifier: MIT
// PCX (ZSoft PCX Technical Reference Manual): 1 bit on 1–4 planes (mono,
// CGA/EGA colours from the header's palette), 2 and 4 bits on one plane, 8
// bits with the 256-colour palette at the end of the file, 24-bit RGB (three
// planes of 8 bits) and RGBA (four). Run-length encoded or raw.
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/keptrows.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr qsizetype kHeaderBytes = 128;

struct Header {
    uint32_t version = 0;
    uint32_t encoding = 0;
    uint32_t bitsPerPixel = 0;
    qint64 width = 0;
    qint64 height = 0;
    uint32_t planes = 0;
    uint32_t bytesPerLine = 0;
    const uchar* palette16 = nullptr;
};

Header parseHeader(const uchar* p)
{
    Header h;
    h.version = p[1];
    h.encoding = p[2];
    h.bitsPerPixel = p[3];
    const qint64 xMin = le16At(p + 4);
    const qint64 yMin = le16At(p + 6);
    const qint64 xMax = le16At(p + 8);
    const qint64 yMax = le16At(p + 10);
    h.width = xMax - xMin + 1;
    h.height = yMax - yMin + 1;
    h.palette16 = p + 16;
    h.planes = p[65];
    h.bytesPerLine = le16At(p + 66);
    return h;
}

bool supportedLayout(const Header& h)
{
    switch (h.bitsPerPixel) {
    case 1:
        return h.planes >= 1 && h.planes <= 4;
    case 2:
    case 4:
        return h.planes == 1;
    case 8:
        return h.planes == 1 || h.planes == 3 || h.planes == 4;
    default:
        return false;
    }
}

/**
 * Scan lines (planes * bytesPerLine bytes each) unpacked one at a time. A
 * run may go on into the next line, as some writers let it.
 */
class LineUnpacker {
public:
    LineUnpacker(const Cursor& cursor, bool runLength)
        : m_in(cursor.here())
        , m_available(cursor.left())
        , m_runLength(runLength)
    {
    }

    /** The next line into out; false when the data ends first. */
    bool next(uchar* out, qint64 lineBytes)
    {
        if (!m_runLength) {
            if (m_available - m_at < lineBytes)
                return false;
            std::memcpy(out, m_in + m_at, size_t(lineBytes));
            m_at += lineBytes;
            return true;
        }
        qint64 o = 0;
        while (o < lineBytes) {
            if (m_runLeft > 0) {
                const qint64 count = std::min(m_runLeft, lineBytes - o);
                std::memset(out + o, m_runByte, size_t(count));
                o += count;
                m_runLeft -= count;
                continue;
            }
            if (m_at >= m_available)
                return false;
            const uchar byte = m_in[m_at++];
            if (byte < 0xc0) {
                out[o++] = byte;
                continue;
            }
            if (m_at >= m_available)
                return false;
            m_runLeft = byte & 0x3f;
            m_runByte = m_in[m_at++];
        }
        return true;
    }

private:
    const uchar* m_in;
    qint64 m_available;
    bool m_runLength;
    qint64 m_at = 0;
    qint64 m_runLeft = 0; ///< bytes of a run still to come in the next line
    uchar m_runByte = 0;
};

/** Malformed or TooLarge for a header this reader cannot take, else Decoded. */
Outcome checkHeader(const Header& h, const Limits& limits)
{
    if (h.width <= 0 || h.height <= 0 || !supportedLayout(h))
        return Outcome::Malformed;
    if ((qint64(h.bytesPerLine) * 8) < h.width * h.bitsPerPixel)
        return Outcome::Malformed;
    // The kept pixels and one scan line (at most 4 * 65535 bytes, more than a narrow picture's row).
    const QRect keep = keptRect(QSize(int(h.width), int(h.height)), limits);
    if (decodedBytes(keep.width(), keep.height()) + qint64(h.bytesPerLine) * h.planes > limits.budget)
        return Outcome::TooLarge;
    return Outcome::Decoded;
}

bool isRgb(const Header& h)
{
    return h.bitsPerPixel == 8 && h.planes >= 3;
}

QList<QRgb> greyLevels()
{
    QList<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    return palette;
}

/** The colours of the picture's numbers; false when a version 5 file lacks the palette it promises. */
bool readPalette(QByteArrayView data, const Header& h, QList<QRgb>& palette)
{
    if (h.bitsPerPixel == 8 && h.planes == 1) {
        // The 256-colour palette: 0x0c and 768 bytes at the very end.
        const auto* bytes = reinterpret_cast<const uchar*>(data.data());
        if (data.size() >= kHeaderBytes + 769 && bytes[data.size() - 769] == 0x0c) {
            const uchar* p = bytes + data.size() - 768;
            palette.resize(256);
            for (qsizetype i = 0; i < 256; ++i)
                palette[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            return true;
        }
        palette = greyLevels(); // older versions had no such palette
        return h.version < 5; // version 5 promises it: the file is cut short
    }
    if (h.bitsPerPixel == 1 && h.planes == 1) {
        palette = { qRgb(0, 0, 0), qRgb(255, 255, 255) };
    } else if (!isRgb(h)) {
        palette.resize(16);
        for (qsizetype i = 0; i < 16; ++i)
            palette[i] = qRgb(h.palette16[3 * i], h.palette16[3 * i + 1], h.palette16[3 * i + 2]);
    }
    return true;
}

/** One unpacked scan line to colours, by the picture's kind. */
class RowConverter {
public:
    RowConverter(const Header& h, const QList<QRgb>& palette)
        : m_h(h)
        , m_palette(palette)
        , m_bpl(h.bytesPerLine)
    {
    }

    /** The line's first width pixels. */
    void convert(const uchar* line, QRgb* out, int width)
    {
        m_width = width;
        if (isRgb(m_h))
            return rgb(line, out);
        if (m_h.bitsPerPixel == 1)
            return planes(line, out);
        if (m_h.bitsPerPixel != 8)
            return packed(line, out);
        for (int x = 0; x < m_width; ++x)
            out[x] = m_palette[line[x]];
    }

private:
    /** Three or four planes of 8 bits: red, green, blue and alpha. */
    void rgb(const uchar* line, QRgb* out) const
    {
        const uchar* r = line;
        const uchar* g = line + m_bpl;
        const uchar* b = line + 2 * m_bpl;
        if (m_h.planes == 4) {
            const uchar* a = line + 3 * m_bpl;
            for (int x = 0; x < m_width; ++x)
                out[x] = qRgba(r[x], g[x], b[x], a[x]);
        } else {
            for (int x = 0; x < m_width; ++x)
                out[x] = qRgb(r[x], g[x], b[x]);
        }
    }

    /** One bit from each plane makes the colour number, plane 0 the lowest bit. */
    void planes(const uchar* line, QRgb* out) const
    {
        for (int x = 0; x < m_width; ++x) {
            uint32_t index = 0;
            for (uint32_t plane = 0; plane < m_h.planes; ++plane)
                index |= uint32_t((line[plane * m_bpl + (x >> 3)] >> (7 - (x & 7))) & 1) << plane;
            out[x] = m_palette[int(index)];
        }
    }

    /** 2 or 4 bits a pixel on one plane, the leftmost in the high bits. */
    void packed(const uchar* line, QRgb* out) const
    {
        const uint32_t bits = m_h.bitsPerPixel;
        const uint32_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < m_width; ++x) {
            const uint32_t shift = (perByte - 1 - uint32_t(x) % perByte) * bits;
            out[x] = m_palette[int((line[uint32_t(x) / perByte] >> shift) & mask)];
        }
    }

    const Header& m_h;
    const QList<QRgb>& m_palette;
    int m_width = 0;
    const qsizetype m_bpl;
};

} // namespace

bool isPcx(QByteArrayView head)
{
    if (head.size() < kHeaderBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.data());
    if (p[0] != 0x0a || p[2] > 1)
        return false;
    if (p[1] != 0 && p[1] != 2 && p[1] != 3 && p[1] != 4 && p[1] != 5)
        return false;
    const Header h = parseHeader(p);
    return (h.bitsPerPixel == 1 || h.bitsPerPixel == 2 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8) && h.planes >= 1
        && h.planes <= 4;
}

Result readPcx(QByteArrayView data, const Limits& limits)
{
    if (!isPcx(data))
        return {};
    const Header h = parseHeader(reinterpret_cast<const uchar*>(data.data()));
    const Outcome checked = checkHeader(h, limits);
    if (checked != Outcome::Decoded)
        return { checked, {} };
    QList<QRgb> palette;
    if (!readPalette(data, h, palette))
        return { Outcome::Malformed, {} };

    // The data cannot be fewer bytes than this (runs are at most 63 long): a short file fails before allocating.
    const qint64 lineBytes = qint64(h.bytesPerLine) * h.planes;
    const qint64 total = lineBytes * h.height;
    const qint64 leastBytes = h.encoding == 1 ? (total + 62) / 63 * 2 : total;
    if (data.size() - kHeaderBytes < leastBytes)
        return { Outcome::Malformed, {} };
    const bool alpha = isRgb(h) && h.planes == 4;
    // The kept region starts at the first pixel of the first line: it takes the start of the kept lines.
    const QRect keep = keptRect(QSize(int(h.width), int(h.height)), limits);
    QImage image(keep.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    QByteArray line(qsizetype(lineBytes), Qt::Uninitialized);
    auto* unpacked = reinterpret_cast<uchar*>(line.data());
    LineUnpacker lines(Cursor(data, kHeaderBytes), h.encoding == 1);
    RowConverter converter(h, palette);
    for (int y = 0; y < int(h.height); ++y) {
        if (!lines.next(unpacked, lineBytes))
            return { Outcome::Malformed, {} };
        if (y < keep.height())
            converter.convert(unpacked, reinterpret_cast<QRgb*>(image.scanLine(y)), keep.width());
    }
    return { Outcome::Decoded, std::move(image), QSize(int(h.width), int(h.height)) };
}

} // namespace forms::readers
