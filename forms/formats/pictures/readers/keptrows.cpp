// SPDX-License-Identifier: MIT
#include "pictures/readers/keptrows.h"

#include <cstring>

#include "pictures/region.h"

namespace forms::readers {

QRect keptRect(const QSize& whole, const Limits& limits)
{
    return QRect(QPoint(0, 0), keptSize(whole, limits.region));
}

KeptRows::KeptRows(const QSize& whole, const QRect& keep, QImage::Format format)
    : m_image(keep.size(), format)
    , m_keep(keep)
    , m_width(whole.width())
{
    // A keep as wide as the picture writes straight into the image, so no scratch row is
    // allocated. A null image also gets none.
    if (!m_image.isNull() && keep.width() != whole.width())
        m_row.resize(whole.width());
}

qint64 KeptRows::bytesFor(const QSize& whole, const QRect& keep)
{
    // For example, a picture 1000 wide kept at 800 x 600 needs 800 * 600 * 4 + 4000 bytes.
    return qint64(keep.width()) * keep.height() * 4 + qint64(whole.width()) * 4;
}

QRgb* KeptRows::row(qint64 y)
{
    // The previous kept row must be copied out before m_row is handed out again.
    settle();
    const bool kept = y >= m_keep.top() && y <= m_keep.bottom();
    if (kept && m_row.isEmpty())
        return reinterpret_cast<QRgb*>(m_image.scanLine(int(y - m_keep.top())));
    if (m_row.isEmpty())
        m_row.resize(m_width); // a row below the kept ones of a picture kept whole wide
    // A row outside keep gets no pending mark, so the next call simply overwrites it.
    m_pending = kept ? y : -1;
    return m_row.data();
}

void KeptRows::settle()
{
    if (m_pending < 0)
        return;
    // Only the columns from m_keep.left() across m_keep.width() are copied.
    std::memcpy(m_image.scanLine(int(m_pending - m_keep.top())), m_row.constData() + m_keep.left(),
        std::size_t(m_keep.width()) * sizeof(QRgb));
    m_pending = -1;
}

QImage KeptRows::take()
{
    settle();
    // The image is moved out, so KeptRows holds no pixels afterwards.
    return std::move(m_image);
}

} // namespace forms::readers
