// SPDX-License-Identifier: MIT
#include "pictures/pngreader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "pictures/colourconversion.h"
#include "pictures/region.h"

namespace forms {

namespace {

// --- the file, read through a small buffer --------------------------------------------------------

constexpr std::size_t kSourceBuffer = std::size_t(64) * 1024;

struct FileSource {
    const ByteSource* file = nullptr;
    qint64 offset = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    png_byte buffer[kSourceBuffer];
};

/** libpng's read callback: a file that ends or fails to read ends the decode as a damaged picture. */
void readSource(png_structp png, png_bytep into, std::size_t count)
{
    auto& source = *static_cast<FileSource*>(png_get_io_ptr(png));
    while (count > 0) {
        if (source.start == source.end) {
            const qint64 got
                = source.file->readAt(reinterpret_cast<char*>(source.buffer), qint64(kSourceBuffer), source.offset);
            if (got <= 0)
                png_error(png, got < 0 ? "read error" : "file ends early");
            source.offset += got;
            source.start = 0;
            source.end = std::size_t(got);
        }
        const std::size_t part = std::min(count, source.end - source.start);
        std::memcpy(into, source.buffer + source.start, part);
        source.start += part;
        into += part;
        count -= part;
    }
}

[[noreturn]] void leaveDecode(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

/** Damaged ancillary data is passed over, as the generic reader does; the warnings stay quiet. */
void ignoreWarning(png_structp /*png*/, png_const_charp /*message*/)
{
}

// --- decoding ---------------------------------------------------------------------------------------

using readers::Outcome;

/**
 * True for 16-bit samples with an alpha channel: Qt's reader keeps them at
 * 16 bits and its pixmap premultiplies them before rounding to 8, which
 * differs by a level from rounding first; they are read the same way.
 */
bool wideWithAlpha(png_structp png, png_infop info)
{
    return png_get_bit_depth(png, info) == 16 && (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA);
}

/** 16-bit red, green, blue and alpha in the machine's order: Qt's Format_RGBA64. */
void convertTo64Bits(png_structp png, png_infop info)
{
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(png);
}

/** Every kind of pixel comes out as 8-bit blue, green, red and alpha (or filler) in Qt's 32-bit order. */
void convertTo32Bits(png_structp png, png_infop info, bool alpha)
{
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        if (alpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

/** Whether a gamma chunk says the curve that sRGB's stands close to, 1/2.2. */
bool srgbGamma(double gamma)
{
    return std::abs(gamma - 1.0 / 2.2) < 0.0005;
}

bool srgbPrimaries(const colour::Primaries& p)
{
    const colour::Primaries& s = colour::kSrgbPrimaries;
    return near(p.whiteX, s.whiteX) && near(p.whiteY, s.whiteY) && near(p.redX, s.redX) && near(p.redY, s.redY)
        && near(p.greenX, s.greenX) && near(p.greenY, s.greenY) && near(p.blueX, s.blueX) && near(p.blueY, s.blueY);
}

/**
 * The colour profile the chunks give: iCCP's; none for sRGB (an sRGB chunk,
 * or a gamma of 1/2.2 on sRGB's primaries, which writers put for sRGB); else
 * one made of the gamma and the primaries (sRGB's where cHRM is absent,
 * 1/2.2 where gAMA is).
 */
QByteArray chunkProfile(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &data, &length) && data && length > 0)
        return QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return {};
    double gamma = 1.0 / 2.2;
    const bool hasGamma = png_get_gAMA(png, info, &gamma) != 0;
    colour::Primaries p = colour::kSrgbPrimaries;
    const bool hasPrimaries
        = png_get_cHRM(png, info, &p.whiteX, &p.whiteY, &p.redX, &p.redY, &p.greenX, &p.greenY, &p.blueX, &p.blueY);
    if ((!hasGamma || srgbGamma(gamma)) && (!hasPrimaries || srgbPrimaries(p)))
        return {};
    if (gamma <= 0.0)
        return {};
    return colour::rgbProfile(p, 1.0 / gamma, 1.0 / gamma, 1.0 / gamma);
}

/** What the header says of the pixels, once the conversion is set up. */
struct Layout {
    QSize size;
    bool alpha = false;
    bool wide = false; ///< 16-bit samples with alpha, premultiplied before they are rounded
    int passes = 1;
    QByteArray profile;
    int bytesPerPixel() const { return wide ? 8 : 4; }
};

/** The header, checked against what the generic reader found, and the conversion set up. */
Outcome readHeader(png_structp png, png_infop info, const QSize& expected, Layout& layout)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::Malformed;
    png_read_info(png, info);
    layout.size = QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (expected.isValid() && layout.size != expected)
        return Outcome::NotThisFormat;
    layout.alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    layout.wide = wideWithAlpha(png, info);
    layout.profile = chunkProfile(png, info);
    if (layout.wide)
        convertTo64Bits(png, info);
    else
        convertTo32Bits(png, info, layout.alpha);
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (layout.size.isEmpty()
        || png_get_rowbytes(png, info) != std::size_t(layout.size.width()) * std::size_t(layout.bytesPerPixel()))
        return Outcome::Malformed;
    return Outcome::Decoded;
}

/** Every row of every pass straight into image, the whole picture, then the chunks to the end. */
bool readRows(png_structp png, int passes, QImage& image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            png_read_row(png, image.scanLine(y), nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

/**
 * The kept part of a row of 16-bit pixels, premultiplied and rounded by Qt's
 * own conversion; of an interlaced pass only the pixels the pass brought.
 */
void keepWideRow(const png_byte* row, int pass, int passes, QImage& image, int y)
{
    const int width = image.width();
    const QImage wide(row, width, 1, qsizetype(width) * 8, QImage::Format_RGBA64);
    const QImage narrow = wide.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto* in = reinterpret_cast<const QRgb*>(narrow.constScanLine(0));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int first = passes > 1 ? PNG_PASS_START_COL(pass) : 0;
    const int step = passes > 1 ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
    for (int x = first; x < width; x += step)
        out[x] = in[x];
}

/**
 * Every row of every pass of 16-bit pixels with alpha, through row: a pass
 * writes only its own pixels into it, and only those go on to the image.
 */
bool readWideRows(png_structp png, int passes, QImage& image, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y) {
            png_read_row(png, row, nullptr);
            if (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(png_uint_32(y), pass))
                keepWideRow(row, pass, passes, image, y);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

/**
 * True for a stream with a chunk that declares more bytes than the stream
 * has left. libpng allocates and fills a text chunk's declared length, up to
 * 2 GiB, before it finds the stream too short.
 */
bool chunkRunsPastEnd(const ByteSource& file)
{
    constexpr qint64 kSignatureBytes = 8;
    constexpr qint64 kHeaderBytes = 8; // length, then type
    constexpr qint64 kCrcBytes = 4;
    for (qint64 at = kSignatureBytes; at + kHeaderBytes <= file.size;) {
        char header[kHeaderBytes];
        if (file.readAt(header, kHeaderBytes, at) != kHeaderBytes)
            return false; // a read error: libpng meets it too, with no allocation
        const qint64 length = png_get_uint_32(reinterpret_cast<png_const_bytep>(header));
        if (at + kHeaderBytes + length + kCrcBytes > file.size)
            return true;
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            return false; // libpng reads nothing after the end
        at += kHeaderBytes + length + kCrcBytes;
    }
    return false;
}

/** libpng set up to read a file: its structures, and the file as their source; ready() false without memory. */
struct PngReading {
    explicit PngReading(const ByteSource& file)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveDecode, ignoreWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!info)
            return;
        source->file = &file;
        png_set_read_fn(png, source.get(), readSource);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
        // Files whose compressed stream declares too small a window still open, as with the generic reader.
        png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    }
    ~PngReading()
    {
        png_destroy_read_struct(&png, &info, nullptr);
    }
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;
    bool ready() const
    {
        return info != nullptr;
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<FileSource> source = std::make_unique<FileSource>();
};

// --- a region of a larger picture -----------------------------------------------------------------

/**
 * The stored rows of a picture's kept top-left corner, unconverted, each
 * after a filter byte of 0: the image data of a picture of their own.
 */
struct StoredRegion {
    QSize kept;
    int pixelBits = 0;
    std::size_t rowBytes = 0; ///< a kept row and its filter byte
    std::vector<png_byte> rows;

    png_bytep row(int y) { return rows.data() + std::size_t(y) * rowBytes + 1; }
};

/** Pixel x of an interlaced pass's row, copied to pixel x of a kept row: a whole number of bytes or a bit field. */
void copyPixel(png_const_bytep from, png_uint_32 fromX, png_bytep to, png_uint_32 toX, int bits)
{
    if (bits >= 8) {
        const std::size_t bytes = std::size_t(bits) / 8;
        std::memcpy(to + toX * bytes, from + fromX * bytes, bytes);
        return;
    }
    // Fields of 1, 2 or 4 bits, the leftmost pixel in the high bits.
    const auto field = [bits](png_uint_32 x) { return 8 - bits - int((x * png_uint_32(bits)) % 8); };
    const int mask = (1 << bits) - 1;
    const int value = (from[fromX * png_uint_32(bits) / 8] >> field(fromX)) & mask;
    png_byte& out = to[toX * png_uint_32(bits) / 8];
    out = png_byte((out & ~(mask << field(toX))) | (value << field(toX)));
}

/** The header, for rows read as stored: the picture's size and the bits of a stored pixel. */
bool readStoredHeader(png_structp png, png_infop info, QSize& size, int& pixelBits)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_read_update_info(png, info);
    size = QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    pixelBits = png_get_bit_depth(png, info) * png_get_channels(png, info);
    return true;
}

/**
 * Every row of every pass read as stored, inflated, unfiltered and checked,
 * without libpng's conversion, which would cost each row its whole width;
 * only the kept pixels stay. The chunks are read to the end.
 */
bool readStoredRows(png_structp png, png_infop info, StoredRegion& region, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const auto keptRows = png_uint_32(region.kept.height());
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, y < keptRows ? row : nullptr, nullptr);
            if (y < keptRows)
                std::memcpy(region.row(int(y)), row, region.rowBytes - 1);
        }
    } else {
        // Each pass is a small picture of its own, which libpng leaves out when it is empty.
        const auto keptColumns = png_uint_32(region.kept.width());
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(width, pass);
            const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
            if (columns == 0 || rows == 0)
                continue;
            for (png_uint_32 passRow = 0; passRow < rows; ++passRow) {
                const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(passRow, pass);
                png_read_row(png, y < keptRows ? row : nullptr, nullptr);
                for (png_uint_32 i = 0; y < keptRows && i < columns; ++i) {
                    const png_uint_32 x = PNG_COL_FROM_PASS_COL(i, pass);
                    if (x >= keptColumns)
                        break;
                    copyPixel(row, i, region.row(int(y)), x, region.pixelBits);
                }
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

/** The chunks a picture of the kept region needs from the file to give the same pixels and colours. */
bool describesPixels(const char* type)
{
    for (const char* kind : { "PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "cICP" }) {
        if (std::memcmp(type, kind, 4) == 0)
            return true;
    }
    return false;
}

void putChunk(QByteArray& stream, const char* type, const QByteArray& data)
{
    png_byte length[4];
    png_save_uint_32(length, png_uint_32(data.size()));
    stream.append(reinterpret_cast<const char*>(length), 4);
    const qsizetype from = stream.size();
    stream.append(type, 4);
    stream.append(data);
    png_byte crc[4];
    png_save_uint_32(crc,
        png_uint_32(crc32(0, reinterpret_cast<const Bytef*>(stream.constData() + from), uInt(stream.size() - from))));
    stream.append(reinterpret_cast<const char*>(crc), 4);
}

/**
 * A PNG stream of the kept region alone, not interlaced: the file's header
 * with the kept size, the file's chunks that describe the pixels (before
 * its image data), and the stored rows, deflated without compression.
 */
QByteArray streamOf(const ByteSource& file, png_structp png, png_infop info, const StoredRegion& region)
{
    QByteArray stream("\x89PNG\r\n\x1a\n", 8);
    png_byte header[13];
    png_save_uint_32(header, png_uint_32(region.kept.width()));
    png_save_uint_32(header + 4, png_uint_32(region.kept.height()));
    header[8] = png_get_bit_depth(png, info);
    header[9] = png_get_color_type(png, info);
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
    putChunk(stream, "IHDR", QByteArray(reinterpret_cast<const char*>(header), 13));
    constexpr qint64 kLargestCopied = qint64(16) << 20; // beyond what libpng takes of any chunk
    for (qint64 at = 8; at + 8 <= file.size;) {
        char head[8];
        if (file.readAt(head, 8, at) != 8)
            return {};
        const qint64 length = png_get_uint_32(reinterpret_cast<png_const_bytep>(head));
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            break;
        if (describesPixels(head + 4) && length <= kLargestCopied) {
            QByteArray chunk(qsizetype(length + 12), Qt::Uninitialized);
            if (file.readAt(chunk.data(), chunk.size(), at) != chunk.size())
                return {};
            stream += chunk; // its own checksum: a damaged chunk is treated as in the file
        }
        at += length + 12;
    }
    uLongf deflatedBytes = compressBound(uLong(region.rows.size()));
    QByteArray deflated(qsizetype(deflatedBytes), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedBytes, region.rows.data(),
            uLong(region.rows.size()), Z_NO_COMPRESSION)
        != Z_OK)
        return {};
    deflated.truncate(qsizetype(deflatedBytes));
    putChunk(stream, "IDAT", deflated);
    putChunk(stream, "IEND", {});
    return stream;
}

/**
 * A picture larger than the region, read in two steps: its stored rows,
 * all checked, of which the kept pixels stay, then those pixels alone as a
 * picture of their own through libpng's conversion, so the pixels are the
 * ones a whole decode would give.
 */
readers::Result readRegion(const ByteSource& file, const PngRequest& request, const PixelsFor& pixelsFor)
{
    PngReading reading(file);
    if (!reading.ready())
        return { Outcome::TooLarge, {} };
    StoredRegion region;
    QSize size;
    if (!readStoredHeader(reading.png, reading.info, size, region.pixelBits))
        return { Outcome::Malformed, {} };
    region.kept = keptSize(size, request.region);
    region.rowBytes = (std::size_t(region.kept.width()) * std::size_t(region.pixelBits) + 7) / 8 + 1;
    const std::size_t storedBytes = region.rowBytes * std::size_t(region.kept.height());
    const std::size_t wholeRowBytes = png_get_rowbytes(reading.png, reading.info);
    // The kept pixels, their stored rows twice (as read, and as a stream) and one whole row.
    const qint64 keptBytes = qint64(region.kept.width()) * region.kept.height() * 4;
    if (keptBytes + 2 * qint64(storedBytes) + qint64(wholeRowBytes) > request.budget)
        return { Outcome::TooLarge, {} };
    region.rows.assign(storedBytes, 0);
    std::vector<png_byte> row(wholeRowBytes);
    if (!readStoredRows(reading.png, reading.info, region, row.data()))
        return { Outcome::Malformed, {} };
    const QByteArray stream = streamOf(file, reading.png, reading.info, region);
    if (stream.isEmpty())
        return { Outcome::Malformed, {} };
    region.rows = {};
    readers::Result result
        = readPng(bytesOf(stream), PngRequest { QSize(), QSize(), request.budget - stream.size() }, pixelsFor);
    if (result.outcome == Outcome::Decoded)
        result.whole = size;
    return result;
}

} // namespace

readers::Result readPng(const ByteSource& file, const PngRequest& request, const PixelsFor& pixelsFor)
{
    if (chunkRunsPastEnd(file))
        return { Outcome::Malformed, {} };
    PngReading reading(file);
    if (!reading.ready())
        return { Outcome::TooLarge, {} };
    Layout layout;
    const Outcome header = readHeader(reading.png, reading.info, request.expected, layout);
    if (header != Outcome::Decoded)
        return { header, {} };
    const QSize kept = keptSize(layout.size, request.region);
    if (kept != layout.size)
        return readRegion(file, request, pixelsFor);
    // 16-bit pixels with alpha go through a row of their own, converted as Qt converts them.
    const qint64 rowBytes = layout.wide ? qint64(layout.size.width()) * layout.bytesPerPixel() : 0;
    if (qint64(kept.width()) * kept.height() * 4 + rowBytes > request.budget)
        return { Outcome::TooLarge, {} };
    const QImage::Format format = layout.wide ? QImage::Format_ARGB32_Premultiplied
        : layout.alpha                        ? QImage::Format_ARGB32
                                              : QImage::Format_RGB32;
    QImage image = pixelsFor(kept, format);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    std::vector<png_byte> row(static_cast<std::size_t>(rowBytes));
    const bool read = layout.wide ? readWideRows(reading.png, layout.passes, image, row.data())
                                  : readRows(reading.png, layout.passes, image);
    if (!read)
        return { Outcome::Malformed, {} };
    readers::Result result { Outcome::Decoded, std::move(image), layout.size };
    result.profile = std::move(layout.profile);
    return result;
}

} // namespace forms
