// SPDX-License-Identifier: MIT
// BMP files that Qt's reader refuses (see dib.cpp for the kinds): the file
// header, then the bitmap where it says.
#include "pictures/colourconversion.h"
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

/** The colour spaces a version 4 or 5 header names. */
constexpr uint32_t kCalibratedRgb = 0;
constexpr uint32_t kEmbeddedProfile = 0x4d424544; // 'MBED'

/** A fixed-point 2.30 number of the header's end points. */
double fixed2Dot30(const uchar* p)
{
    return double(le32At(p)) / double(1U << 30);
}

/** The profile made of a calibrated header's end points (the primaries in CIE XYZ) and 16.16 gammas. */
QByteArray calibratedProfile(const uchar* info)
{
    double xy[3][2] = {};
    double white[3] = {};
    for (qsizetype primary = 0; primary < 3; ++primary) {
        const uchar* at = info + 60 + primary * 12;
        const double x = fixed2Dot30(at);
        const double y = fixed2Dot30(at + 4);
        const double z = fixed2Dot30(at + 8);
        if (x + y + z <= 0.0)
            return {}; // no end points: nothing is said of the space
        xy[primary][0] = x / (x + y + z);
        xy[primary][1] = y / (x + y + z);
        white[0] += x;
        white[1] += y;
        white[2] += z;
    }
    const double sum = white[0] + white[1] + white[2];
    const colour::Primaries primaries { white[0] / sum, white[1] / sum, xy[0][0], xy[0][1], xy[1][0], xy[1][1],
        xy[2][0], xy[2][1] };
    const auto gamma = [info](qsizetype channel) { return double(le32At(info + 96 + channel * 4)) / 65536.0; };
    return colour::rgbProfile(primaries, gamma(0), gamma(1), gamma(2));
}

} // namespace

QByteArray bmpProfile(QByteArrayView head, const std::function<QByteArray(qint64, qint64)>& bytesAt)
{
    constexpr qsizetype kVersion4Bytes = 108;
    constexpr qsizetype kVersion5Bytes = 124;
    if (head.size() < kFileHeaderBytes + kVersion4Bytes || !head.startsWith("BM"))
        return {};
    const auto* info = reinterpret_cast<const uchar*>(head.data()) + kFileHeaderBytes;
    const uint32_t size = le32At(info);
    if (size != kVersion4Bytes && size != kVersion5Bytes)
        return {};
    const uint32_t space = le32At(info + 56);
    if (space == kCalibratedRgb)
        return calibratedProfile(info);
    if (space != kEmbeddedProfile || size != kVersion5Bytes || head.size() < kFileHeaderBytes + kVersion5Bytes)
        return {};
    const qint64 at = kFileHeaderBytes + qint64(le32At(info + 112)); // counted from the info header
    const qint64 length = le32At(info + 116);
    if (length <= 0 || length > colour::kLargestProfile)
        return {};
    const QByteArray profile = bytesAt(at, length);
    return profile.size() == length ? profile : QByteArray();
}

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
    Result result = decodeDib(data, { kFileHeaderBytes, pixelsAt, false }, limits);
    result.profile = bmpProfile(data.first(std::min(data.size(), kHeadBytes)), [data](qint64 at, qint64 count) {
        return at + count <= data.size() ? data.sliced(at, count).toByteArray() : QByteArray();
    });
    return result;
}

} // namespace forms::readers
