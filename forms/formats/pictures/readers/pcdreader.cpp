// SPDX-License-Identifier: MIT
// Photo CD image pacs: the base picture, 768 x 512, stored from sector 96 as
// pairs of luma rows followed by one row of each chroma half at half
// resolution (PhotoYCC 4:2:0), turned to RGB with Kodak's conversion and
// rotated as the pac's header says.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <QTransform>

#include "pictures/readers/keptrows.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr qsizetype kSignatureAt = 0x800;
constexpr qsizetype kOrientationAt = 0xe02;
constexpr qsizetype kBaseAt = qsizetype(96) * 2048;
constexpr int kWidth = 768;
constexpr int kHeight = 512;
constexpr qsizetype kPairBytes = kWidth * 2 + kWidth; // two luma rows, two chroma half rows

inline int clamped(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

/** PhotoYCC (8-bit luma, chroma offset by 156 and 137) to RGB, clipped to the displayable range. */
inline QRgb fromPhotoYcc(int luma, int c1, int c2)
{
    const double l = 1.3584 * luma;
    const double blue = 2.2179 * (c1 - 156);
    const double red = 1.8215 * (c2 - 137);
    return qRgb(clamped(l + red), clamped(l - 0.194 * blue - 0.509 * red), clamped(l + blue));
}

} // namespace

bool isPcd(QByteArrayView head)
{
    return head.size() >= kSignatureAt + 7 && std::memcmp(head.data() + kSignatureAt, "PCD_IPI", 7) == 0;
}

Result readPcd(QByteArrayView data, const Limits& limits)
{
    if (!isPcd(data))
        return {};
    if (data.size() < kBaseAt + kPairBytes * (kHeight / 2))
        return { Outcome::Malformed, {} };
    // The base picture is small and of a fixed size: it is turned whole, then its kept region taken.
    if (decodedBytes(kWidth, kHeight) * 2 > limits.budget)
        return { Outcome::TooLarge, {} };
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    if (image.isNull())
        return { Outcome::TooLarge, {} };
    const auto* base = reinterpret_cast<const uchar*>(data.data()) + kBaseAt;
    for (int pair = 0; pair < kHeight / 2; ++pair) {
        const uchar* p = base + qsizetype(pair) * kPairBytes;
        const uchar* c1 = p + qsizetype(2) * kWidth;
        const uchar* c2 = c1 + kWidth / 2;
        for (int half = 0; half < 2; ++half) {
            const uchar* luma = p + qsizetype(half) * kWidth;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(2 * pair + half));
            for (int x = 0; x < kWidth; ++x)
                out[x] = fromPhotoYcc(luma[x], c1[x / 2], c2[x / 2]);
        }
    }
    // The pac stores a portrait picture lying on its side; the header says which way to turn it.
    static constexpr int kTurns[] = { 0, -90, 180, 90 };
    const int turn = kTurns[uchar(data[kOrientationAt]) & 3];
    if (turn != 0)
        image = image.transformed(QTransform().rotate(turn));
    const QSize upright = image.size();
    return { Outcome::Decoded, image.copy(keptRect(upright, limits)), upright };
}

} // namespace forms::readers
