// SPDX-License-Identifier: MIT
#include "pictures/pngreader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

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

/**
 * Every row of every pass, the kept ones into image, then the chunks to the
 * end. A picture wider than the image goes through row, a whole row: an
 * interlaced pass adds its pixels to the row, so the kept part of what the
 * earlier passes gave is put back into it first.
 */
bool readRows(png_structp png, png_infop info, int passes, QImage& image, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_uint_32 height = png_get_image_height(png, info);
    const auto keptRows = png_uint_32(image.height());
    const std::size_t keptBytes = std::size_t(image.width()) * 4;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < keptRows; ++y) {
            if (!row) {
                png_read_row(png, image.scanLine(int(y)), nullptr);
                continue;
            }
            if (passes > 1)
                std::memcpy(row, image.constScanLine(int(y)), keptBytes);
            png_read_row(png, row, nullptr);
            std::memcpy(image.scanLine(int(y)), row, keptBytes);
        }
        // Rows below the region are inflated, unfiltered and checked, and go nowhere.
        for (png_uint_32 y = keptRows; y < height; ++y)
            png_read_row(png, nullptr, nullptr);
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
bool readWideRows(png_structp png, png_infop info, int passes, QImage& image, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_uint_32 height = png_get_image_height(png, info);
    const auto keptRows = png_uint_32(image.height());
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, y < keptRows ? row : nullptr, nullptr);
            if (y < keptRows && (passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass)))
                keepWideRow(row, pass, passes, image, int(y));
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

struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReading() { png_destroy_read_struct(&png, &info, nullptr); }
};

} // namespace

readers::Result readPng(const ByteSource& file, const PngRequest& request, const PixelsFor& pixelsFor)
{
    if (chunkRunsPastEnd(file))
        return { Outcome::Malformed, {} };
    PngReading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveDecode, ignoreWarning);
    if (reading.png)
        reading.info = png_create_info_struct(reading.png);
    if (!reading.info)
        return { Outcome::TooLarge, {} };
    auto source = std::make_unique<FileSource>();
    source->file = &file;
    png_set_read_fn(reading.png, source.get(), readSource);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // Files whose compressed stream declares too small a window still open, as with the generic reader.
    png_set_option(reading.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    Layout layout;
    const Outcome header = readHeader(reading.png, reading.info, request.expected, layout);
    if (header != Outcome::Decoded)
        return { header, {} };
    const QSize kept = keptSize(layout.size, request.region);
    const bool throughRow = layout.wide || kept.width() < layout.size.width();
    const qint64 rowBytes = throughRow ? qint64(layout.size.width()) * layout.bytesPerPixel() : 0;
    if (qint64(kept.width()) * kept.height() * 4 + rowBytes > request.budget)
        return { Outcome::TooLarge, {} };
    const QImage::Format format = layout.wide ? QImage::Format_ARGB32_Premultiplied
        : layout.alpha                        ? QImage::Format_ARGB32
                                              : QImage::Format_RGB32;
    QImage image = pixelsFor(kept, format);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    std::vector<png_byte> row(static_cast<std::size_t>(rowBytes));
    const bool read = layout.wide
        ? readWideRows(reading.png, reading.info, layout.passes, image, row.data())
        : readRows(reading.png, reading.info, layout.passes, image, row.empty() ? nullptr : row.data());
    if (!read)
        return { Outcome::Malformed, {} };
    readers::Result result { Outcome::Decoded, std::move(image), layout.size };
    result.profile = std::move(layout.profile);
    return result;
}

} // namespace forms
