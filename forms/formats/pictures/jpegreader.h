// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include "pictures/bytesource.h"
#include "pictures/readers/readers.h"

namespace forms {

/** What the JPEG reader keeps of a file. */
struct JpegRequest {
    QSize expected; ///< the size the header gave the generic reader; invalid takes the header's
    QImageIOHandler::Transformations turn; ///< the EXIF orientation that makes the picture upright
    QSize region; ///< the most of the upright picture's top-left corner to keep; invalid keeps it all
    qint64 budget = 0; ///< bytes the kept pixels and the decoder's whole-picture buffers may take
    bool keepCmyk = false; ///< CMYK with a CMYK profile is left as CMYK, for the colour conversion
    /**
     * Work on the kept pixels (given the file's ICC profile and whether they
     * are still CMYK) that runs on a second thread once the kept rows are
     * decoded, while the decoder goes on through the rows below them. The
     * reader waits for it before it returns, whatever the outcome. It is not
     * run when no row is left to decode below the kept ones.
     */
    std::function<void(QImage& kept, const QByteArray& profile, bool cmyk)> besideRowsBelow;
};

/**
 * Decodes a JPEG stream with libjpeg-turbo, read through a small buffer,
 * straight into the pixels of the kept region of the upright picture (CMYK
 * and YCCK converted row by row, unless kept for a CMYK profile). Every row
 * of the file is still decoded, so damage below the region counts. The
 * result carries the ICC profile of the APP2 markers, joined in order.
 * request.besideRowsBelow, when set, may work on the kept pixels meanwhile.
 * @return NotThisFormat for a size other than `expected`; Malformed when the
 * data cannot be decoded or is far too short for the blocks the header
 * declares; TooLarge when the kept pixels and, for a progressive file, the
 * decoder's buffer of the whole picture exceed the budget
 */
readers::Result readJpeg(const ByteSource& source, const JpegRequest& request, const PixelsFor& pixelsFor);

/**
 * CMYK as the common writers store it (inverted, as in Adobe's files) to
 * RGB without a profile, in place: the same four bytes a pixel.
 */
void invertedCmykToRgb(QImage& image);

} // namespace forms
