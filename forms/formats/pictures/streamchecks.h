// SPDX-License-Identifier: MIT
// Checks of a picture stream's structure, made before Qt's reader of the
// format sees it, for cases that reader gets wrong on its own.
#pragma once

#include <QIODevice>

namespace forms {

/**
 * True for an uncompressed BMP whose stream ends before the pixels its
 * header declares. Qt's reader would keep the missing rows blank and
 * report success; every other format reports such a cut as an error.
 */
bool bmpCutShort(QIODevice& device);

/**
 * True for a PNG stream with a chunk that declares more bytes than the
 * stream has left. libpng allocates and fills a text chunk's declared
 * length, up to 2 GiB, before it finds the stream too short.
 */
bool pngChunkRunsPastEnd(QIODevice& device);

/** The same for a PNG stream that lies from start to end of device. */
bool pngChunkRunsPastEnd(QIODevice& device, qint64 start, qint64 end);

/** True for an icon or cursor file with a PNG picture of which a chunk runs past the picture's end. */
bool iconChunkRunsPastEnd(QIODevice& device);

} // namespace forms
