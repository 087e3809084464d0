// SPDX-License-Identifier: MIT
#include "pictures/readers/psdrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "pictures/readers/packbits.h"

namespace forms::readers::psd {

namespace {

// Scales one sample to 0..255; 16-bit values round to nearest, so 32768 gives (32768·255 + 32767)
// / 65535 = 128. Every depth other than 8 and 16 is read as a 32-bit float, so 1-bit rows must not
// come here.
inline uint32_t to8(const uchar* row, uint32_t depth, qsizetype x)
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
        // The negated test also sends NaN to 0, not only zero and negatives.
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
    // Inverse of the CIE L*a*b* companding; below 6/29 it follows the straight segment instead of
    // the cube.
    return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
}

inline int toSrgb(double linear)
{
    // The sRGB curve is clamped, so colours outside sRGB that come from Lab saturate at 0 or 255.
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

/** CIE L*a*b* (D50, as Photoshop keeps it) to sRGB, through XYZ with Bradford-adapted D50 primaries. */
QRgb labToRgb(uint32_t l8, uint32_t a8, uint32_t b8)
{
    // L is stored over 0..255 for 0..100, and a and b are offset by 128. So (255, 128, 128) gives
    // fy = 1 and the D50 white (0.9642, 1, 0.8249), which lands on r ≈ 1.0001, clamped to 255:
    // white.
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

/** A zlib stream into exactly `bytes` bytes; false when it is corrupt or ends early. */
bool inflateInto(QByteArrayView in, qint64 bytes, QByteArray& out)
{
    // The output is sized before inflating, so `bytes` must already have passed the caller's
    // budget.
    out.resize(qsizetype(bytes));
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    qint64 inLeft = in.size();
    qint64 outLeft = bytes;
    int status = Z_OK;
    while (status == Z_OK && outLeft > 0) {
        // The counts are 32-bit: large pictures go in pieces.
        z.avail_in = uInt(std::min<qint64>(inLeft, 1 << 30));
        z.avail_out = uInt(std::min<qint64>(outLeft, 1 << 30));
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        inLeft -= inBefore - z.avail_in;
        outLeft -= outBefore - z.avail_out;
        // With input and room both left, a buffer error is a pause between pieces of at most 2^30
        // bytes, not a failure.
        if (status == Z_BUF_ERROR && inLeft > 0 && outLeft > 0)
            status = Z_OK;
    }
    inflateEnd(&z);
    // Succeeds only when the whole buffer was filled; a stream that ends early leaves outLeft
    // above zero, and input past the needed bytes is ignored.
    return outLeft == 0 && (status == Z_OK || status == Z_STREAM_END);
}

/**
 * Undoes ZIP prediction on one row: each sample was stored as its
 * difference to the one before; 32-bit rows also had their bytes grouped
 * by significance, all first bytes, then all second bytes, and so on.
 */
bool undoPrediction(uchar* row, qint64 width, uint32_t depth, QByteArray& scratch)
{
    switch (depth) {
    case 8:
        // Running sum modulo 256: stored 10, 5, 250 become 10, 15, 9.
        for (qint64 i = 1; i < width; ++i)
            row[i] = uchar(row[i] + row[i - 1]);
        return true;
    case 16:
        for (qint64 i = 1; i < width; ++i) {
            // Only the low 16 bits of the sum are written back, so it wraps like the 8-bit case.
            const uint32_t value = be16At(row + 2 * i) + be16At(row + 2 * (i - 1));
            row[2 * i] = uchar(value >> 8);
            row[2 * i + 1] = uchar(value);
        }
        return true;
    case 32: {
        // 32-bit rows take their deltas byte by byte across the whole 4·width bytes first. The
        // planes are then interleaved: byte b of sample i lies at b·width + i, and plane 0 is the
        // big-endian high byte.
        for (qint64 i = 1; i < 4 * width; ++i)
            row[i] = uchar(row[i] + row[i - 1]);
        scratch.resize(qsizetype(4 * width));
        for (qint64 i = 0; i < width; ++i)
            for (int b = 0; b < 4; ++b)
                scratch[qsizetype(4 * i + b)] = char(row[b * width + i]);
        std::memcpy(row, scratch.constData(), size_t(4 * width));
        return true;
    }
    default:
        // Other depths cannot be predicted, so the read is refused.
        return false;
    }
}

/** Inflates the ZIP rows at the cursor, all channels' rows in one stream, and undoes any prediction. */
bool inflateRows(Cursor& cursor, qint64 used, qint64 limit, RowIndex& index)
{
    // Deflate packs at most 1032 bytes into one: a stream shorter than that share is cut or forged.
    constexpr qint64 kDeflateBest = 1032;
    // Every used channel's rows sit in one buffer, row after row, which is the layout
    // RowIndex::row addresses.
    const qint64 bytes = used * index.rowBytes;
    QByteArrayView stream;
    // The size is checked against the budget before anything is allocated. A 1,032,000-byte result
    // needs at least 1000 bytes of stream, and the rest of the cursor is taken as that stream.
    if (bytes > limit || cursor.left() < bytes / kDeflateBest || !cursor.take(cursor.left(), stream)
        || !inflateInto(stream, bytes, index.inflated))
        return false;
    if (index.compression == Zip)
        return true;
    QByteArray scratch;
    auto* rows = reinterpret_cast<uchar*>(index.inflated.data());
    for (qint64 r = 0; r < used; ++r) {
        if (!undoPrediction(rows + r * index.rowBytes, index.width, index.depth, scratch))
            return false;
    }
    return true;
}

/** CMYK (four inks and more) and multichannel pictures of two or three inks. */
void convertInks(const RowFormat& f, const uchar* const* ch, QRgb* out, int width)
{
    const uint32_t d = f.depth;
    // Ink channels hold 255 − ink, so 255 means none. Each of C, M, Y is scaled by the K channel:
    // c = 255, k = 128 gives (255·128 + 127) / 255 = 128.
    if (f.colours == 4) { // stored as 255 - ink
        for (int x = 0; x < width; ++x) {
            const uint32_t k = to8(ch[3], d, x);
            out[x] = qRgba(int((to8(ch[0], d, x) * k + 127) / 255), int((to8(ch[1], d, x) * k + 127) / 255),
                int((to8(ch[2], d, x) * k + 127) / 255), f.alpha ? int(to8(ch[4], d, x)) : 255);
        }
        return;
    }
    // Two or three inks are shown as red, green and blue, with blue full when there are only two.
    for (int x = 0; x < width; ++x) // cyan, magenta, yellow
        out[x] = qRgb(int(to8(ch[0], d, x)), int(to8(ch[1], d, x)), f.colours == 3 ? int(to8(ch[2], d, x)) : 255);
}

} // namespace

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
        // Only CMYK and multichannel files give two or more colours here; greyscale and duotone
        // fall through to grey.
        if (f.colours >= 2)
            return convertInks(f, ch, out, width);
        for (int x = 0; x < width; ++x) { // greyscale, duotone, one-ink multichannel
            const int v = int(to8(ch[0], d, x));
            out[x] = qRgba(v, v, v, f.alpha ? int(to8(ch[1], d, x)) : 255);
        }
        return;
    }
}

uint32_t colourChannels(const Header& h)
{
    switch (h.mode) {
    case Rgb:
    case Lab:
        return 3;
    case Cmyk:
        return 4;
    case Multichannel:
        // Multichannel files use at most four channels as inks; the rest are left out.
        return std::min<uint32_t>(h.channels, 4);
    default:
        return 1;
    }
}

bool sectionLength(Cursor& cursor, bool wide, uint64_t& length)
{
    // PSB sections marked wide have 8-byte lengths; all others have 4.
    if (wide)
        return cursor.be64(length);
    uint32_t value = 0;
    if (!cursor.be32(value))
        return false;
    length = value;
    return true;
}

bool isWideKey(uint32_t key)
{
    // In a PSB file only these block keys carry 8-byte lengths.
    for (uint32_t wide : { fourCc("LMsk"), fourCc("Lr16"), fourCc("Lr32"), fourCc("Layr"), fourCc("Alph"),
             fourCc("FMsk"), fourCc("lnk2"), fourCc("FEid"), fourCc("FXid"), fourCc("PxSD") }) {
        if (key == wide)
            return true;
    }
    return false;
}

void walkTaggedBlocks(Cursor& cursor, bool big, const std::function<bool(const TaggedBlock&)>& visit)
{
    // Twelve bytes is the smallest header: signature, key and a 4-byte length.
    while (cursor.left() >= 12) {
        uint32_t signature = 0;
        TaggedBlock block;
        uint64_t length = 0;
        cursor.be32(signature);
        cursor.be32(block.key);
        if ((signature != fourCc("8BIM") && signature != fourCc("8B64"))
            || !sectionLength(cursor, big && isWideKey(block.key), length))
            return;
        // A block longer than what is left is still visited, cut to the rest and marked not whole,
        // so the visitor decides; the cursor then ends and the loop stops.
        block.whole = length <= uint64_t(cursor.left());
        cursor.take(qint64(std::min<uint64_t>(length, uint64_t(cursor.left()))), block.bytes);
        if (!visit(block))
            return;
    }
}

double unit(const uchar* row, uint32_t depth, qsizetype x)
{
    // Like to8 but unrounded, so masks and matte removal keep 16- and 32-bit precision.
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

const uchar* RowIndex::row(uint32_t c, qint64 y, uchar* scratch) const
{
    // Channels' rows lie back to back: with height 100, channel 2's row 5 is row 205.
    const qint64 index = qint64(c) * height + y;
    switch (compression) {
    case Raw:
        // Raw rows point into the file itself, and scratch is left unused.
        return bytes + rawStart + index * rowBytes; // raw rows are read where they lie
    case PackBits:
        // PackBits unpacks into scratch, which must hold rowBytes; corrupt data gives null.
        return unpackBits(bytes + start[index], length[index], scratch, rowBytes) ? scratch : nullptr;
    default:
        return reinterpret_cast<const uchar*>(inflated.constData()) + index * rowBytes;
    }
}

bool indexRows(Cursor& cursor, bool big, qint64 rows, qint64 used, qint64 limit, RowIndex& index)
{
    if (!cursor.be16(index.compression) || index.compression > ZipPredicted)
        return false;
    if (index.compression == Raw) {
        index.rawStart = cursor.position();
        // Raw data only needs to hold the used rows; later channels may be cut short.
        return cursor.has(used * index.rowBytes);
    }
    if (index.compression != PackBits)
        return inflateRows(cursor, used, limit, index);
    // The byte-count table covers every stored row, used or not, and the packed data follows it.
    const qint64 countBytes = big ? 4 : 2;
    if (!cursor.has(rows * countBytes))
        return false;
    index.start.resize(rows);
    index.length.resize(rows);
    const uchar* counts = cursor.here();
    qint64 at = cursor.position() + rows * countBytes;
    // Starts are running sums after the table: a 3-row table at position 100 of a PSD puts the
    // data at 106, and lengths 10 and 20 give starts 106, 116 and 136.
    for (qint64 i = 0; i < rows; ++i) {
        const qint64 n = big ? be32At(counts + 4 * i) : be16At(counts + 2 * i);
        index.start[i] = at;
        index.length[i] = n;
        at += n;
    }
    // Starts only grow, so checking the last used row's end covers all earlier used rows.
    return index.start[used - 1] + index.length[used - 1] <= cursor.size();
}

} // namespace forms::readers::psd
