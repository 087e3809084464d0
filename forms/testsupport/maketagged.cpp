// SPDX-License-Identifier: MIT
// Writes pictures tagged with colour profiles and the profiles themselves,
// for the end-to-end checks and for looking at them by hand:
//   forms_maketagged PICTURES_FOLDER PROFILES_FOLDER
// gives a-p3.png (Display P3), b-adobe.jpg (Adobe RGB) and c-cmyk.jpg (CMYK
// with a press profile), and p3.icc, adobe.icc, cmyk.icc and srgb.icc.
#include <cstdio>

#include <QDir>
#include <QFile>

#include "taggedpictures.h"

namespace tagged = forms::fixtures::tagged;

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/** Inks across and down: cyan and magenta ramps over yellow bands, black growing downwards. */
QImage inks(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype x = 0; x < width; ++x) {
            row[x * 4] = uchar(x * 255 / (width - 1));
            row[x * 4 + 1] = uchar(y * 255 / (height - 1));
            row[x * 4 + 2] = uchar((x / 20) % 2 ? 200 : 0);
            row[x * 4 + 3] = uchar(y > height / 2 ? (y - height / 2) * 255 / height : 0);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURES_FOLDER PROFILES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir profiles(QString::fromLocal8Bit(argv[2]));
    const QImage picture = tagged::sample(160, 120, false);
    const bool written
        = write(pictures.filePath(QStringLiteral("a-p3.png")), tagged::pngOf(picture, tagged::displayP3(), false))
        && write(pictures.filePath(QStringLiteral("b-adobe.jpg")), tagged::jpegOf(picture, tagged::adobeRgb(), false))
        && write(
            pictures.filePath(QStringLiteral("c-cmyk.jpg")), tagged::cmykJpegOf(inks(160, 120), tagged::cmykProfile()))
        && write(profiles.filePath(QStringLiteral("p3.icc")), tagged::displayP3())
        && write(profiles.filePath(QStringLiteral("adobe.icc")), tagged::adobeRgb())
        && write(profiles.filePath(QStringLiteral("cmyk.icc")), tagged::cmykProfile())
        && write(profiles.filePath(QStringLiteral("srgb.icc")), tagged::srgbProfile());
    return written ? 0 : 1;
}
