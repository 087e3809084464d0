// SPDX-License-Identifier: MIT
#include "pictures/readers/icons.h"

#include <QBuffer>
#include <QImageReader>

#include "pictures/readers/bytes.h"
#include "pictures/streamchecks.h"

namespace forms::readers {

// Picks one directory entry, the largest by area with ties going to the greater bit depth, and
// decodes it with Qt's reader for that format alone. The budget is checked three times: against a
// 256 by 256 worst case before reading, against the size the reader reports, and against the
// decoded image.
Result decodeLargestIcon(QByteArrayView icon, qint64 budget)
{
    Cursor cursor(icon);
    uint32_t reserved = 0;
    uint32_t type = 0;
    uint32_t count = 0;
    // The header must have a zero reserved word, type 1 for an icon or 2 for a cursor, at least
    // one entry, and all count 16-byte directory entries present.
    if (!cursor.le16(reserved) || !cursor.le16(type) || !cursor.le16(count) || reserved != 0 || (type != 1 && type != 2)
        || count == 0 || !cursor.has(qint64(count) * 16))
        return { Outcome::Malformed, {} };
    // The directory's sizes (0 meaning 256) choose the picture: the largest, then the deepest.
    int best = -1;
    qint64 bestArea = -1;
    uint32_t bestDepth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The cursor stands just past the 6-byte header, so entry i is 16 * i bytes further on;
        // the has() check above keeps every entry in range.
        const uchar* entry = cursor.here() + i * 16;
        const qint64 width = entry[0] ? entry[0] : 256;
        const qint64 height = entry[1] ? entry[1] : 256;
        // Cursor entries keep other data in these bytes, so only icons get a depth, and cursors
        // compare by area alone.
        const uint32_t depth = type == 1 ? le16At(entry + 6) : 0;
        const uint32_t bytes = le32At(entry + 8);
        const uint32_t offset = le32At(entry + 12);
        // An entry whose data runs past the file is passed over rather than refusing the icon; the
        // subtraction avoids overflowing offset + bytes.
        if (offset >= uint32_t(icon.size()) || bytes > uint32_t(icon.size()) - offset)
            continue;
        // Equal entries keep the first one. For example, 48x48 at 8 bits (area 2304) beats 32x32
        // at 32 bits (area 1024).
        if (width * height > bestArea || (width * height == bestArea && depth > bestDepth)) {
            best = int(i);
            bestArea = width * height;
            bestDepth = depth;
        }
    }
    if (best < 0)
        return { Outcome::Malformed, {} };
    if (decodedBytes(256, 256) > budget)
        return { Outcome::TooLarge, {} };

    QByteArray copy = icon.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == 1 ? "ico" : "cur");
    reader.setAutoDetectImageFormat(false); // this one format only, whatever the content says
    reader.setDecideFormatFromContent(false);
    if (iconChunkRunsPastEnd(buffer))
        return { Outcome::Malformed, {} };
    // The reader starts at image 0, so a jump is needed only for later entries.
    if (reader.imageCount() <= best || (best > 0 && !reader.jumpToImage(best)))
        return { Outcome::Malformed, {} };
    const QSize size = reader.size();
    if (size.isValid() && decodedBytes(size.width(), size.height()) > budget)
        return { Outcome::TooLarge, {} };
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return { Outcome::Malformed, {} };
    if (decodedBytes(image.width(), image.height()) > budget)
        return { Outcome::TooLarge, {} };
    return { Outcome::Decoded, image.convertToFormat(QImage::Format_ARGB32) };
}

} // namespace forms::readers
