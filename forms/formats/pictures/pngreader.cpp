// SPDX-License-Identifier: MIT
#include "pictures/pngreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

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

/** The header, checked against what the generic reader found, and the conversion set up. */
Outcome readHeader(png_structp png, png_infop info, const QSize& expected, QSize& size, bool& alpha, int& passes)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::Malformed;
    png_read_info(png, info);
    size = QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (expected.isValid() && size != expected)
        return Outcome::NotThisFormat;
    alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    convertTo32Bits(png, info, alpha);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (size.isEmpty() || png_get_rowbytes(png, info) != std::size_t(size.width()) * 4)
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
    QSize size;
    bool alpha = false;
    int passes = 1;
    const Outcome header = readHeader(reading.png, reading.info, request.expected, size, alpha, passes);
    if (header != Outcome::Decoded)
        return { header, {} };
    const QSize kept = keptSize(size, request.region);
    const bool throughRow = kept.width() < size.width();
    if (qint64(kept.width()) * kept.height() * 4 + (throughRow ? qint64(size.width()) * 4 : 0) > request.budget)
        return { Outcome::TooLarge, {} };
    QImage image = pixelsFor(kept, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    std::vector<png_byte> row;
    if (throughRow)
        row.resize(std::size_t(size.width()) * 4);
    if (!readRows(reading.png, reading.info, passes, image, row.empty() ? nullptr : row.data()))
        return { Outcome::Malformed, {} };
    return { Outcome::Decoded, std::move(image) };
}

} // namespace forms
