// SPDX-License-Identifier: MIT
// Device-independent bitmaps, the pixels of BMP files and of the pictures in
// icons and cursors, in the kinds Qt's readers refuse (see dib.cpp).
#pragma once

#include "pictures/readers/readers.h"

namespace forms::readers {

/** Where a bitmap lies in its file. */
struct DibLayout {
    qsizetype infoAt = 0; ///< the info header
    qint64 pixelsAt = -1; ///< the pixels; -1 for right after the colour table
    bool icon = false; ///< an icon's picture: twice the height, the lower half an AND mask
};

/** Whether an info header of this size is one we read (12, OS/2 2.x's 16 to 64, 40, 52, 56, 108, 124). */
bool isDibHeaderSize(uint32_t size);

/** The bitmap at layout in data; Malformed when it is cut short, corrupt or of a kind left out. */
Result decodeDib(QByteArrayView data, const DibLayout& layout, const Limits& limits);

} // namespace forms::readers
