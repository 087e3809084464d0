// SPDX-License-Identifier: MIT
// The rows a reader keeps of a picture it decodes row by row: every row is
// decoded into a row as wide as the picture, and only the part within the
// kept rectangle stays, so a picture declared huge never takes more than
// what a screen can show and one row.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include "pictures/readers/readers.h"

namespace forms::readers {

/** The part of a whole picture kept under limits: its top-left corner as large as the region. */
QRect keptRect(const QSize& whole, const Limits& limits);

class KeptRows {
public:
    /** Rows of a picture of size whole, of which the pixels in keep stay; a null image when it cannot be made. */
    KeptRows(const QSize& whole, const QRect& keep, QImage::Format format);

    bool isNull() const { return m_image.isNull(); }
    /** Bytes the kept pixels and the row take. */
    static qint64 bytesFor(const QSize& whole, const QRect& keep);

    /**
     * Where row y of the whole picture goes, as wide as the picture: the
     * kept image's own row when it can be, else a row of its own whose kept
     * part is copied at the next call or at take(). Rows may come in any order.
     */
    QRgb* row(qint64 y);
    /** The kept pixels, once every row has been written. */
    QImage take();

private:
    void settle();

    QImage m_image;
    QRect m_keep;
    int m_width = 0;
    QList<QRgb> m_row;
    qint64 m_pending = -1; ///< the row in m_row still to be copied, or -1
};

} // namespace forms::readers
