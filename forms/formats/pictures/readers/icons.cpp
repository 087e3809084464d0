// SPDX-License-Identifier: MIT
#include "pictures/readers/icons.h"

#include <QBuffer>
#include <QImageReader>

#include "pictures/readers/bytes.h"
#include "pictures/readers/dib.h"
#include "pictures/readers/embedded.h"
#include "pictures/streamchecks.h"

namespace forms::readers {

namespace {

// The directory follows a 6-byte header of reserved word, type and count; each of its entries is
// 16 bytes, with the picture's offset at byte 12.
constexpr qsizetype kDirectoryAt = 6;
constexpr qsizetype kEntryBytes = 16;
// The literal also carries a terminating NUL, so every comparison builds the view with an explicit
// length of 8.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

/** One picture of an icon file, sized by its own header: directories are often wrong. */
struct IconPicture {
    QByteArrayView bytes;
    // An area of -1 marks an entry whose picture could not be sized; readIcon only picks an entry
    // with an area of 0 or more.
    qint64 area = -1;
    uint32_t depth = 0;
    bool png = false;
};

// Only the entry's offset is used. A PNG gives its width and height as big-endian words at 16 and
// 20. A DIB's height counts the colour rows and the mask rows together, so it is halved: a 32 x 64
// header gives an area of 1024. A 12-byte core header has 16-bit fields, and other headers have
// signed 32-bit fields.
IconPicture describe(QByteArrayView icon, const uchar* entry)
{
    IconPicture picture;
    const uint32_t offset = le32At(entry + 12);
    if (offset >= uint32_t(icon.size()))
        return picture;
    // The directory's size is often wrong: the picture's own header says how far it goes.
    picture.bytes = icon.sliced(offset);
    const auto* p = reinterpret_cast<const uchar*>(picture.bytes.data());
    if (picture.bytes.startsWith(QByteArrayView(kPngSignature, 8)) && picture.bytes.size() >= 24) {
        picture.png = true;
        picture.area = qint64(be32At(p + 16)) * be32At(p + 20);
        picture.depth = 32;
    } else if (picture.bytes.size() >= 16 && isDibHeaderSize(le32At(p))) {
        const bool core = le32At(p) == 12;
        const qint64 width = core ? le16At(p + 4) : int32_t(le32At(p + 4));
        const qint64 height = core ? le16At(p + 6) : int32_t(le32At(p + 8));
        picture.area = width > 0 && height > 0 ? width * (height / 2) : -1;
        picture.depth = core ? le16At(p + 10) : le16At(p + 14);
    }
    return picture;
}

/** Whether a picture of the icon file is a PNG. */
bool holdsPng(QByteArrayView icon)
{
    if (!isIcon(icon))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(icon.data());
    const qint64 count = le16At(p + 4);
    // The loop stops at the declared count or at the first entry that would run past the end,
    // whichever comes first.
    for (qint64 i = 0; i < count && kDirectoryAt + (i + 1) * kEntryBytes <= icon.size(); ++i) {
        const uint32_t offset = le32At(p + kDirectoryAt + i * kEntryBytes + 12);
        if (offset < uint32_t(icon.size()) && icon.sliced(offset).startsWith(QByteArrayView(kPngSignature, 8)))
            return true;
    }
    return false;
}

Result decodeLargestIconWithQt(QByteArrayView icon, qint64 budget)
{
    // Qt's icon reader decodes a PNG picture whole, with Qt's PNG reader: ours keeps the region.
    if (holdsPng(icon))
        return { Outcome::Malformed, {} };
    Cursor cursor(icon);
    uint32_t reserved = 0;
    uint32_t type = 0;
    uint32_t count = 0;
    if (!cursor.le16(reserved) || !cursor.le16(type) || !cursor.le16(count) || reserved != 0 || (type != 1 && type != 2)
        || count == 0 || !cursor.has(qint64(count) * 16))
        return { Outcome::Malformed, {} };
    // The directory's sizes (0 meaning 256) choose the picture: the largest, then the deepest.
    int best = -1;
    qint64 bestArea = -1;
    uint32_t bestDepth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uchar* entry = cursor.here() + qsizetype(i) * 16;
        const qint64 width = entry[0] ? entry[0] : 256;
        const qint64 height = entry[1] ? entry[1] : 256;
        // Only icon entries (type 1) read a depth; cursor entries are given 0, so a cursor's
        // choice rests on area alone.
        const uint32_t depth = type == 1 ? le16At(entry + 6) : 0;
        const uint32_t bytes = le32At(entry + 8);
        const uint32_t offset = le32At(entry + 12);
        // The bound is written as a subtraction so that a huge offset plus size cannot overflow.
        if (offset >= uint32_t(icon.size()) || bytes > uint32_t(icon.size()) - offset)
            continue;
        // Ties in area go to the deeper entry, and the first one wins among equals: 48 x 48 at 32
        // bits beats 48 x 48 at 8 bits.
        if (width * height > bestArea || (width * height == bestArea && depth > bestDepth)) {
            best = int(i);
            bestArea = width * height;
            bestDepth = depth;
        }
    }
    if (best < 0)
        return { Outcome::Malformed, {} };
    // The directory cannot describe anything larger than 256 x 256, so this rejects the file
    // before Qt parses anything.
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
    // This assumes Qt numbers the images in directory order. It jumps only when the choice is not
    // the first image.
    if (reader.imageCount() <= best || (best > 0 && !reader.jumpToImage(best)))
        return { Outcome::Malformed, {} };
    const QSize size = reader.size();
    // When the header size is invalid, only the check after decoding guards the budget.
    if (size.isValid() && decodedBytes(size.width(), size.height()) > budget)
        return { Outcome::TooLarge, {} };
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return { Outcome::Malformed, {} };
    if (decodedBytes(image.width(), image.height()) > budget)
        return { Outcome::TooLarge, {} };
    // Converting here gives this path the same format as readIcon's DIB path.
    return { Outcome::Decoded, image.convertToFormat(QImage::Format_ARGB32) };
}

} // namespace

bool isIcon(QByteArrayView head)
{
    if (head.size() < kDirectoryAt + kEntryBytes)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.data());
    return le16At(p) == 0 && (le16At(p + 2) == 1 || le16At(p + 2) == 2) && le16At(p + 4) != 0;
}

Result readIcon(QByteArrayView icon, const Limits& limits)
{
    if (!isIcon(icon))
        return {};
    const qint64 count = le16At(reinterpret_cast<const uchar*>(icon.data()) + 4);
    Cursor cursor(icon, kDirectoryAt);
    QByteArrayView directory;
    // This fails when count * 16 bytes of directory do not fit after the header.
    if (!cursor.take(count * kEntryBytes, directory))
        return { Outcome::Malformed, {} };
    IconPicture best;
    for (qint64 i = 0; i < count; ++i) {
        const IconPicture picture = describe(icon, reinterpret_cast<const uchar*>(directory.data()) + i * kEntryBytes);
        // The area >= 0 test keeps an unsized entry from replacing the initial best, which also
        // has an area of -1, through its depth.
        if (picture.area > best.area || (picture.area == best.area && picture.area >= 0 && picture.depth > best.depth))
            best = picture;
    }
    if (best.area < 0)
        return { Outcome::Malformed, {} };
    if (best.png)
        return decodeStream(best.bytes, "png", limits);
    Result result = decodeDib(best.bytes, { 0, -1, true }, limits);
    // The image is converted only on success, so TooLarge and Malformed pass through unchanged.
    if (result.outcome == Outcome::Decoded)
        result.image = result.image.convertToFormat(QImage::Format_ARGB32);
    return result;
}

Result readIconWithPng(QByteArrayView icon, const Limits& limits)
{
    // An icon file without a PNG picture gets an empty Result here.
    return holdsPng(icon) ? readIcon(icon, limits) : Result {};
}

Result decodeLargestIcon(QByteArrayView icon, const Limits& limits)
{
    const Result result = decodeLargestIconWithQt(icon, limits.budget);
    // Pictures Qt's reader refuses (odd depths, masks, sizes the directory gets wrong) are read by our own.
    return result.outcome == Outcome::Malformed ? readIcon(icon, limits) : result;
}

} // namespace forms::readers
