// SPDX-License-Identifier: MIT
// BMP files that Qt's reader refuses (see dib.cpp for the kinds): the file
// header, then the bitmap where it says.
#include "pictures/readers/bytes.h"
#include "pictures/readers/dib.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr qsizetype kFileHeaderBytes = 14;

/** The masks Qt's reader widens correctly: 5-5-5 and 5-6-5 in 16 bits, 8-8-8 (and 8 of alpha) in 32. */
bool standardMasks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    if (bits == 16)
        return alpha == 0 && blue == 0x1f && ((red == 0x7c00 && green == 0x3e0) || (red == 0xf800 && green == 0x7e0));
    return red == 0xff0000 && green == 0xff00 && blue == 0xff && (alpha == 0 || alpha == 0xff000000);
}

} // namespace

bool hasOddBitFields(QByteArrayView head)
{
    if (head.size() < kFileHeaderBytes + 56 || !head.startsWith("BM"))
        return false;
    const auto* info = reinterpret_cast<const uchar*>(head.data()) + kFileHeaderBytes;
    const uint32_t size = le32At(info);
    const uint32_t bits = le16At(info + 14);
    const uint32_t compression = le32At(info + 16);
    if ((size != 40 && size < 52) || size > 124 || (bits != 16 && bits != 32) || (compression != 3 && compression != 6))
        return false;
    // After a 40-byte header the masks follow it; larger headers hold them (and alpha from 56 bytes on).
    const uint32_t alpha = size >= 56 || compression == 6 ? le32At(info + 52) : 0;
    return !standardMasks(bits, le32At(info + 40), le32At(info + 44), le32At(info + 48), alpha);
}

Result readOddBitFieldBmp(QByteArrayView data, const Limits& limits)
{
    return hasOddBitFields(data) ? readBmp(data, limits) : Result {};
}

bool isBmp(QByteArrayView head)
{
    if (head.size() < kFileHeaderBytes + 4 || !head.startsWith("BM"))
        return false;
    return isDibHeaderSize(le32At(reinterpret_cast<const uchar*>(head.data()) + kFileHeaderBytes));
}

Result readBmp(QByteArrayView data, const Limits& limits)
{
    if (!isBmp(data))
        return {};
    const qint64 pixelsAt = le32At(reinterpret_cast<const uchar*>(data.data()) + 10);
    return decodeDib(data, { kFileHeaderBytes, pixelsAt, false }, limits);
}

} // namespace forms::readers
