// SPDX-License-Identifier: MIT
// Pictures that other formats carry inside them: a JPEG or PNG stream
// decoded by Qt's reader of exactly that format, and QuickTime's image
// description with the data it describes (shared by QuickTime images and by
// PICT's QuickTime opcodes).
#pragma once

#include "pictures/readers/readers.h"

namespace forms::readers {

/** A JPEG or PNG stream, by Qt's reader of that one format ("jpeg", "png"): never another reader. */
Result decodeWithQt(QByteArrayView stream, const char* format, qint64 budget);

/**
 * An image description ('idsc', starting with its own size) and the data it
 * describes: JPEG, PNG or raw 24- and 32-bit pixels. Malformed for anything else.
 */
Result decodeImageDescription(QByteArrayView description, QByteArrayView data, qint64 budget);

} // namespace forms::readers
