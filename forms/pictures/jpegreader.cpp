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
 * True when the file is far too short for the blocks its header declares.
 * Huffman coding spends at least one bit on each block's DC value, so the
 * component with the fewest blocks alone needs a bit per block; a file
 * below that is cut or forged, and decoding it would only allocate and fill
 * a grey picture. Arithmetic coding can pack flat areas below a bit per
 * block, so those files are left to the budget.
 */
bool tooShortForItsBlocks(const jpeg_decompress_struct& info, qint64 fileBytes)
{
    if (info.arith_code || info.num_components <= 0)
        return false;
    qint64 fewestBlocks = -1;
    for (int index = 0; index < info.num_components; ++index) {
        const jpeg_component_info& component = info.comp_info[index];
        const qint64 blocks = qint64(component.width_in_blocks) * component.height_in_blocks;
        fewestBlocks = fewestBlocks < 0 ? blocks : std::min(fewestBlocks, blocks);
    }
    return fileBytes < fewestBlocks / 8;
}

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
    if (tooShortForItsBlocks(info, bytes.size()))
        return Outcome::Failed;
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
