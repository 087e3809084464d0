// SPDX-License-Identifier: MIT
// TGA (as the Truevision TGA 2.0 format describes it): colour-mapped, true colour and
// greyscale pictures, raw or run-length encoded, 8/15/16/24/32 bits, every
// origin. The 2.0 footer's extension area, when present, says whether the
// alpha bits hold real transparency.
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/keptrows.h"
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

/** How the alpha bits of the stored pixels are read. */
struct Alpha {
    bool used = false;
    bool premultiplied = false;
    uint32_t mask = 0xff; ///< of a 32-bit pixel's fourth byte
    uint32_t shift = 0; ///< scaling fewer than 8 attribute bits up

    QImage::Format format() const
    {
        if (!used)
            return QImage::Format_RGB32;
        return premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    }
};

/** The 2.0 extension area's attributes type, which says what the alpha bits mean; -1 without one. */
int extensionAttributes(QByteArrayView data)
{
    if (!hasFooter(data))
        return -1;
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const uint32_t extension = le32At(bytes + data.size() - kFooterBytes);
    if (extension != 0 && qint64(extension) + 495 <= data.size() - kFooterBytes && le16At(bytes + extension) >= 495)
        return bytes[extension + 494];
    return -1;
}

// A 32-bit pixel's alpha comes from the attribute bits the descriptor
// declares, and always from 32-bit colour-map entries. The extension
// area's attributes type is not trusted to switch that alpha off (writers
// leave it 0 with real alpha in the file), only to mark it premultiplied.
// The attribute bit of a 16-bit pixel is transparency only where the
// extension area says the file has alpha: writers use it for other things.
Alpha alphaOf(const Header& h, int attributes)
{
    const bool sixteenBitAlpha = h.alphaBits() == 1 && (attributes == 3 || attributes == 4);
    Alpha alpha;
    if (h.kind() == 3)
        alpha.used = h.pixelBits == 16;
    else if (h.kind() == 2)
        alpha.used = (h.pixelBits == 32 && h.alphaBits() > 0) || (h.pixelBits == 16 && sixteenBitAlpha);
    else
        alpha.used = h.mapEntryBits == 32 || (h.mapEntryBits == 16 && sixteenBitAlpha);
    alpha.premultiplied = alpha.used && attributes == 4;
    // Fewer than 8 attribute bits in a 32-bit pixel: the low bits, scaled up by shifting.
    const uint32_t bits = h.alphaBits();
    if (h.kind() == 2 && bits > 0 && bits < 8) {
        alpha.mask = (1u << bits) - 1;
        alpha.shift = 8 - bits;
    }
    return alpha;
}

/** The colour map, read past in any case and kept for colour-mapped pictures. */
bool readColourMap(Cursor& cursor, const Header& h, bool useAlpha, QList<QRgb>& map)
{
    if (h.colourMapType != 1)
        return true;
    const uint32_t entryBytes = h.mapEntryBytes();
    QByteArrayView entries;
    if (!cursor.take(qint64(h.mapLength) * entryBytes, entries))
        return false;
    if (h.kind() == 1) {
        map.resize(h.mapLength);
        const auto* p = reinterpret_cast<const uchar*>(entries.data());
        for (uint32_t i = 0; i < h.mapLength; ++i)
            map[i] = colourOf(p + qsizetype(i) * entryBytes, entryBytes, useAlpha);
    }
    return true;
}

/** The fewest bytes the pixels can take (runs hold at most 128): a short file fails before allocating. */
qint64 leastPixelBytes(const Header& h)
{
    const qint64 pixelCount = qint64(h.width) * h.height;
    return h.runLength() ? (pixelCount + 127) / 128 * (1 + h.pixelBytes()) : pixelCount * h.pixelBytes();
}

/**
 * Turns stored pixels into colours and writes them in the file's order,
 * wherever its origin lies, into the kept rows.
 */
class PixelWriter {
public:
    PixelWriter(const Header& h, const Alpha& alpha, const QList<QRgb>& map, KeptRows& rows)
        : m_h(h)
        , m_alpha(alpha)
        , m_map(map)
        , m_rows(rows)
        , m_width(int(h.width))
        , m_height(int(h.height))
        , m_pixelBytes(h.pixelBytes())
    {
        startRow();
    }

    uint32_t pixelBytes() const { return m_pixelBytes; }
    bool badIndex() const { return m_badIndex; }
    /** Whether any pixel of the whole picture, kept or not, has some alpha. */
    bool anyAlpha() const { return m_anyAlpha; }

    QRgb convert(const uchar* p)
    {
        switch (m_h.kind()) {
        case 1: {
            const uint32_t index = m_pixelBytes == 1 ? p[0] : le16At(p);
            if (index < m_h.mapFirst || index - m_h.mapFirst >= uint32_t(m_map.size())) {
                m_badIndex = true;
                return 0;
            }
            return m_map[index - m_h.mapFirst];
        }
        case 2:
            return colourOf(p, m_pixelBytes, m_alpha.used, m_alpha.mask, m_alpha.shift);
        default:
            return qRgba(p[0], p[0], p[0], m_pixelBytes == 2 ? p[1] : 255);
        }
    }

    /** The next pixel; a run may go on into the next row. */
    void put(QRgb colour)
    {
        m_anyAlpha = m_anyAlpha || qAlpha(colour) != 0;
        m_line[m_h.rightToLeft() ? m_width - 1 - m_column : m_column] = colour;
        if (++m_column == m_width) {
            m_column = 0;
            if (++m_row < m_height)
                startRow();
        }
    }

private:
    void startRow()
    {
        const int y = m_h.topToBottom() ? m_row : m_height - 1 - m_row;
        m_line = m_rows.row(y);
    }

    const Header& m_h;
    const Alpha& m_alpha;
    const QList<QRgb>& m_map;
    KeptRows& m_rows;
    const int m_width;
    const int m_height;
    const uint32_t m_pixelBytes;
    int m_row = 0;
    int m_column = 0;
    QRgb* m_line = nullptr;
    bool m_badIndex = false;
    bool m_anyAlpha = false;
};

bool readRawPixels(Cursor& cursor, PixelWriter& writer, qint64 total)
{
    QByteArrayView pixels;
    if (!cursor.take(total * writer.pixelBytes(), pixels))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(pixels.data());
    for (qint64 i = 0; i < total; ++i, p += writer.pixelBytes())
        writer.put(writer.convert(p));
    return true;
}

/** Run-length packets: a repeated pixel or a stretch of raw ones, up to 128 each. */
bool readRunLengthPixels(Cursor& cursor, PixelWriter& writer, qint64 total)
{
    const uint32_t pixelBytes = writer.pixelBytes();
    for (qint64 done = 0; done < total;) {
        uint32_t packet = 0;
        if (!cursor.u8(packet))
            return false;
        const qint64 stored = (packet & 0x7f) + 1;
        const qint64 count = std::min<qint64>(stored, total - done);
        if (packet & 0x80) {
            if (!cursor.has(pixelBytes))
                return false;
            const QRgb colour = writer.convert(cursor.here());
            cursor.skip(pixelBytes);
            for (qint64 i = 0; i < count; ++i)
                writer.put(colour);
        } else {
            if (!cursor.has(stored * pixelBytes))
                return false;
            for (qint64 i = 0; i < count; ++i) {
                writer.put(writer.convert(cursor.here()));
                cursor.skip(pixelBytes);
            }
            cursor.skip((stored - count) * pixelBytes);
        }
        done += count;
    }
    return true;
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

Result readTga(QByteArrayView data, const Limits& limits)
{
    if (!isTga(data, data.size()))
        return {};
    const Header h = parseHeader(reinterpret_cast<const uchar*>(data.data()));
    const QSize whole(int(h.width), int(h.height));
    const QRect keep = keptRect(whole, limits);
    if (KeptRows::bytesFor(whole, keep) > limits.budget)
        return { Outcome::TooLarge, {} };
    const Alpha alpha = alphaOf(h, extensionAttributes(data));

    Cursor cursor(data, kHeaderBytes);
    QList<QRgb> map;
    if (!cursor.skip(h.idLength) || !readColourMap(cursor, h, alpha.used, map) || !cursor.has(leastPixelBytes(h)))
        return { Outcome::Malformed, {} };
    KeptRows rows(whole, keep, alpha.format());
    if (rows.isNull())
        return { Outcome::TooLarge, {} };

    PixelWriter writer(h, alpha, map, rows);
    const qint64 total = qint64(h.width) * h.height;
    const bool read = h.runLength() ? readRunLengthPixels(cursor, writer, total) : readRawPixels(cursor, writer, total);
    if (!read || writer.badIndex())
        return { Outcome::Malformed, {} };
    QImage image = rows.take();
    // Alpha declared but zero everywhere: a writer that filled the byte with nothing. Shown opaque.
    if (alpha.used && !alpha.premultiplied && !writer.anyAlpha())
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return { Outcome::Decoded, std::move(image), whole };
}

} // namespace forms::readers
