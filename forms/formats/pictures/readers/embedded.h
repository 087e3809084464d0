// SPDX-License-Identifier: MIT
// Pictures that other formats carry inside them: a JPEG or PNG stream
// decoded by our own region readers of exactly that format, with their
// checks, and QuickTime's image description with the data it describes
// (shared by QuickTime images and by PICT's QuickTime opcodes).
#pragma once

#include "pictures/readers/readers.h"

namespace forms::readers {

/** A JPEG or PNG stream ("jpeg", "png"), by our reader of that one format: the kept region within the budget. */
Result decodeStream(QByteArrayView stream, const char* format, const Limits& limits);

/**
 * An image description ('idsc', starting with its own size) and the data it
 * describes: JPEG, PNG or raw 24- and 32-bit pixels. Malformed for anything else.
 */
Result decodeImageDescription(QByteArrayView description, QByteArrayView data, const Limits& limits);

} // namespace forms::readers
