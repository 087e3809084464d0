// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

namespace forms {

class OpenFile;

/** Where a decoded picture's pixels go: an image of the given size and format. */
using PixelsFor = std::function<QImage(const QSize&, QImage::Format)>;

/** What the JPEG reader keeps of a file. */
struct JpegRequest {
    QSize expected; ///< the size the header gave the generic reader
    QImageIOHandler::Transformations turn; ///< the EXIF orientation that makes the picture upright
    QSize region; ///< the most of the upright picture's top-left corner to keep; invalid keeps it all
    qint64 budget = 0; ///< bytes the kept pixels and the decoder's whole-picture buffers may take
};

/**
 * Decodes a JPEG file with libjpeg-turbo, read through a small buffer,
 * straight into the pixels of the kept region of the upright picture. Every
 * row of the file is still decoded, so damage below the region counts.
 * @return nothing when the file is a JPEG that this reader leaves to the
 * generic one (CMYK, or a size other than `expected`)
 * @throws RuntimeError 481 when the data cannot be decoded, 7 when the kept
 * pixels and, for a progressive file, the decoder's buffer of the whole
 * picture exceed the budget
 */
std::optional<QImage> readJpeg(
    OpenFile& file, const JpegRequest& request, const PixelsFor& pixelsFor, const QString& path);

} // namespace forms
