// SPDX-License-Identifier: MIT
// JPEG files written by libjpeg into memory, for the tests and benchmarks
// that need a picture of a given kind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QByteArray>

#include <jpeglib.h>

namespace forms::fixtures {

/** What a JPEG's writer changes of libjpeg's defaults. */
struct JpegSettings {
    /** Before the compression starts: quality, coding, progression. */
    std::function<void(jpeg_compress_struct&)> coding;
    /** Once it has started, before the first row: markers. */
    std::function<void(jpeg_compress_struct&)> markers;
};

/**
 * A JPEG of width × height in space, components samples a pixel; fillRow
 * writes row y's samples.
 */
inline QByteArray writtenJpeg(int width, int height, J_COLOR_SPACE space, int components,
    const std::function<void(int y, JSAMPLE* row)>& fillRow, const JpegSettings& settings = {})
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (settings.coding)
        settings.coding(info);
    jpeg_start_compress(&info, TRUE);
    if (settings.markers)
        settings.markers(info);
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components));
    while (info.next_scanline < info.image_height) {
        fillRow(int(info.next_scanline), row.data());
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

} // namespace forms::fixtures
