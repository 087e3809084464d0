// SPDX-License-Identifier: MIT
#include "pictures/jpegreader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "errors/runtimeerror.h"

namespace forms {

namespace {

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

/** Damaged data is decoded as far as it goes, as the generic reader does; the warnings stay quiet. */
void ignoreMessage(j_common_ptr /*info*/, int /*level*/)
{
}

enum class Outcome { Decoded, LeftToOthers, Failed };

/**
 * The libjpeg part, apart from any C++ object with a destructor: a failure
 * jumps back here and must skip nothing that needs cleaning up.
 */
Outcome decode(jpeg_decompress_struct& info, ErrorTrap& trap, const QByteArray& bytes, const QSize& expected,
    const PixelsFor& pixelsFor, QImage& image)
{
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leaveDecode;
    trap.manager.emit_message = ignoreMessage;
    jpeg_create_decompress(&info);
    if (setjmp(trap.jump))
        return Outcome::Failed;
    jpeg_mem_src(
        &info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK
        || QSize(int(info.image_width), int(info.image_height)) != expected)
        return Outcome::LeftToOthers;
    // Qt's RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on this little-endian machine.
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    image = pixelsFor(expected);
    if (image.isNull())
        return Outcome::Failed;
    unsigned char* const pixels = image.bits();
    const auto stride = std::size_t(image.bytesPerLine());
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + stride * (info.output_scanline + i);
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    return Outcome::Decoded;
}

} // namespace

std::optional<QImage> readJpeg(
    const QByteArray& bytes, const QSize& expected, const PixelsFor& pixelsFor, const QString& path)
{
    if (bytes.isEmpty())
        throw RuntimeError(InvalidPicture, path);
    // The trap lives as long as the decompressor, which keeps a pointer to it until destroyed.
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    QImage image;
    const Outcome outcome = decode(info, trap, bytes, expected, pixelsFor, image);
    jpeg_destroy_decompress(&info);
    if (outcome == Outcome::Failed)
        throw RuntimeError(InvalidPicture, path);
    if (outcome == Outcome::LeftToOthers)
        return std::nullopt;
    return image;
}

} // namespace forms
