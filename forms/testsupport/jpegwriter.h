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

/** A change a JPEG's writer makes to libjpeg's compression. */
using JpegStep = std::function<void(jpeg_compress_struct&)>;

/**
 * A JPEG of width × height in space, components samples a pixel; fillRow
 * writes row y's samples. coding changes libjpeg's defaults (quality,
 * arithmetic coding, progression) before the compression starts, markers
 * writes markers once it has started; destination sends the file elsewhere
 * than to memory (a picture too large to hold), and nothing is returned.
 */
inline QByteArray writtenJpeg(int width, int height, J_COLOR_SPACE space, int components,
    const std::function<void(int y, JSAMPLE* row)>& fillRow, const JpegStep& coding = {}, const JpegStep& markers = {},
    const JpegStep& destination = {})
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (destination)
        destination(info);
    else
        jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (coding)
        coding(info);
    jpeg_start_compress(&info, TRUE);
    if (markers)
        markers(info);
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components));
    while (info.next_scanline < info.image_height) {
        fillRow(int(info.next_scanline), row.data());
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (!buffer)
        return {};
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

} // namespace forms::fixtures
