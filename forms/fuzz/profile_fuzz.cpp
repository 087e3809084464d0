// SPDX-License-Identifier: MIT
// The colour profile path: the input's first byte chooses what the profile
// is put to, the rest is the profile. It converts a small picture of each
// kind of pixels (colour, grey, premultiplied, a palette, CMYK) to sRGB, or
// serves as the screen's profile for a picture in sRGB and one in Display
// P3. Any outcome is fine, a crash, a sanitizer report, a hang or an
// allocation beyond the fuzzer's memory limit is not. BMP headers' profiles
// (calibrated end points and gammas, embedded ones) go the same way.
#include <cstddef>
#include <cstdint>

#include <QImage>

#include "pictures/colourconversion.h"
#include "pictures/readers/readers.h"

namespace {

using forms::colour::Pixels;

QImage picture(QImage::Format format)
{
    QImage image(7, 5, format);
    if (format == QImage::Format_Indexed8) {
        image.setColorTable({ 0xff102030, 0xffa0b0c0, 0x80ffffff });
        image.fill(1);
        return image;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 36, y * 60, 255 - x * 36, 128 + y * 30));
    return image;
}

/** The same picture in every form the conversion meets, through profile; each must keep its size. */
void convertEveryKind(QByteArrayView profile)
{
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32,
             QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8, QImage::Format_Grayscale8 }) {
        for (const Pixels pixels : { Pixels::Rgb, Pixels::InvertedCmyk }) {
            QImage image = picture(format);
            forms::colour::toScreenColours(image, profile, pixels);
            if (image.size() != QSize(7, 5))
                __builtin_trap();
        }
    }
    QImage grey = picture(QImage::Format_RGB32)
                      .convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_RGB32);
    forms::colour::toScreenColours(grey, profile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView profile(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        convertEveryKind(profile);
        break;
    case 1: {
        forms::colour::setScreenProfile(profile.toByteArray());
        convertEveryKind({});
        static const QByteArray p3
            = forms::colour::rgbProfile({ 0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060 }, 2.2, 2.2, 2.2);
        convertEveryKind(p3);
        forms::colour::setScreenProfile({});
        break;
    }
    default: {
        // A BMP's version-5 header naming the profile that follows it, or its calibrated fields.
        QByteArray bmp = QByteArray("BM") + QByteArray(12, '\0') + profile.toByteArray();
        const QByteArray found = forms::readers::bmpProfile(bmp, [&bmp](qint64 at, qint64 count) {
            return at >= 0 && count >= 0 && at + count <= bmp.size() ? bmp.mid(at, count) : QByteArray();
        });
        convertEveryKind(found);
        break;
    }
    }
    return 0;
}
