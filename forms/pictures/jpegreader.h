// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace forms {

/** Where a decoded picture's pixels go: an image of the given size in Format_RGB32. */
using PixelsFor = std::function<QImage(const QSize&)>;

/**
 * Decodes a JPEG file with libjpeg-turbo straight into the picture's pixels,
 * with no copy between decoder and picture.
 * @param bytes the whole file
 * @return nothing when the file is a JPEG that this reader leaves to the
 * generic one (CMYK, or a size other than `expected`)
 * @throws RuntimeError 481 when the data cannot be decoded
 */
std::optional<QImage> readJpeg(
    const QByteArray& bytes, const QSize& expected, const PixelsFor& pixelsFor, const QString& path);

} // namespace forms
