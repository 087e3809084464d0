// SPDX-License-Identifier: MIT
#include "pictures/pngreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "errors/runtimeerror.h"
#include "files/posixfiles.h"
#include "pictures/region.h"

namespace forms {

namespace {

// --- the file, read through a small buffer --------------------------------------------------------

constexpr std::size_t kSourceBuffer = std::size_t(64) * 1024;

struct FileSource {
    OpenFile* file = nullptr;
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

enum class Outcome { Decoded, LeftToOthers, Failed };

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
Outcome readHeader(png_structp png, png_infop info, const QSize& expected, bool& alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::Failed;
    png_read_info(png, info);
    if (QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info))) != expected
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return Outcome::LeftToOthers;
    alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // The generic reader keeps 16 bits of a translucent picture, and rounds its colours slightly unlike ours.
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && png_get_bit_depth(png, info) == 16)
        return Outcome::LeftToOthers;
    convertTo32Bits(png, info, alpha);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(expected.width()) * 4)
        return Outcome::Failed;
    return Outcome::Decoded;
}

/**
 * Every row, the kept ones into image (through row, a whole row, when the
 * picture is wider than the image), then the chunks to the end.
 */
bool readRows(png_structp png, png_infop info, QImage& image, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_uint_32 height = png_get_image_height(png, info);
    const auto keptRows = png_uint_32(image.height());
    const std::size_t keptBytes = std::size_t(image.width()) * 4;
    for (png_uint_32 y = 0; y < keptRows; ++y) {
        if (!row) {
            png_read_row(png, image.scanLine(int(y)), nullptr);
            continue;
        }
        png_read_row(png, row, nullptr);
        std::memcpy(image.scanLine(int(y)), row, keptBytes);
    }
    // Rows below the region are inflated, unfiltered and checked, and go nowhere.
    for (png_uint_32 y = keptRows; y < height; ++y)
        png_read_row(png, nullptr, nullptr);
    png_read_end(png, nullptr);
    return true;
}

struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReading() { png_destroy_read_struct(&png, &info, nullptr); }
};

} // namespace

std::optional<QImage> readPng(
    OpenFile& file, const PngRequest& request, const PixelsFor& pixelsFor, const QString& path)
{
    PngReading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveDecode, ignoreWarning);
    if (reading.png)
        reading.info = png_create_info_struct(reading.png);
    if (!reading.info)
        throw RuntimeError(OutOfMemory, path);
    auto source = std::make_unique<FileSource>();
    source->file = &file;
    png_set_read_fn(reading.png, source.get(), readSource);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // Files whose compressed stream declares too small a window still open, as with the generic reader.
    png_set_option(reading.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    bool alpha = false;
    const Outcome header = readHeader(reading.png, reading.info, request.expected, alpha);
    if (header == Outcome::Failed)
        throw RuntimeError(InvalidPicture, path);
    if (header == Outcome::LeftToOthers)
        return std::nullopt;
    const QSize kept = keptSize(request.expected, request.region);
    if (qint64(kept.width()) * kept.height() * 4 > request.budget)
        throw RuntimeError(OutOfMemory, path);
    QImage image = pixelsFor(kept, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw RuntimeError(InvalidPicture, path);
    std::vector<png_byte> row;
    if (kept.width() < request.expected.width())
        row.resize(std::size_t(request.expected.width()) * 4);
    if (!readRows(reading.png, reading.info, image, row.empty() ? nullptr : row.data()))
        throw RuntimeError(InvalidPicture, path);
    return image;
}

} // namespace forms
