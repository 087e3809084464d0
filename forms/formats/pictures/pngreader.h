// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

#include "pictures/bytesource.h"
#include "pictures/readers/readers.h"

namespace forms {

/** What the PNG reader keeps of a file. */
struct PngRequest {
    QSize expected; ///< the size the header gave the generic reader; invalid takes the header's
    QSize region; ///< the most of the picture's top-left corner to keep; invalid keeps it all
    qint64 budget = 0; ///< bytes the kept pixels may take
};

/**
 * Decodes a PNG stream with libpng, read through a small buffer, into the
 * pixels of the kept region: Format_RGB32, or Format_ARGB32 when the stream
 * has transparency. Every row is inflated and checked, to the end chunk;
 * an interlaced picture's passes are gathered in the kept pixels and one row.
 * @return NotThisFormat for a size other than `expected`, Malformed when the
 * data cannot be decoded (a chunk running past the end included), TooLarge
 * when the kept pixels exceed the budget
 */
readers::Result readPng(const ByteSource& source, const PngRequest& request, const PixelsFor& pixelsFor);

} // namespace forms
