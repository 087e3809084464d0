// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QImage>
#include <QSize>
#include <QString>

#include "pictures/jpegreader.h"

namespace forms {

class OpenFile;

/** What the PNG reader keeps of a file. */
struct PngRequest {
    QSize expected; ///< the size the header gave the generic reader
    QSize region; ///< the most of the picture's top-left corner to keep; invalid keeps it all
    qint64 budget = 0; ///< bytes the kept pixels may take
};

/**
 * Decodes a PNG file with libpng, read through a small buffer, into the
 * pixels of the kept region: Format_RGB32, or Format_ARGB32 when the file
 * has transparency. Every row is inflated and checked, to the end chunk.
 * @return nothing for a PNG this reader leaves to the generic one
 * (interlaced, 16 bits with an alpha channel, or a size other than `expected`)
 * @throws RuntimeError 481 when the data cannot be decoded, 7 when the kept
 * pixels exceed the budget
 */
std::optional<QImage> readPng(
    OpenFile& file, const PngRequest& request, const PixelsFor& pixelsFor, const QString& path);

} // namespace forms
